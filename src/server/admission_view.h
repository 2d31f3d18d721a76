#pragma once
// Who may play, as the window and the headless runner see it: whether new phones wait
// for the owner, the phones waiting and the addresses under a No, the phones remembered,
// the browser QR code's pairing key, and the secure lane that a phone checks this PC by.
// WsServer hands it out (WsServer::admission()).
#include "phone_approval.h"
#include "phone_names.h"
#include "phone_trust.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

namespace corvane {

class AdmissionView : public QObject {
    Q_OBJECT
public:
    // With approval on, a new phone waits (no number, no pad, nothing it sends reaches an
    // output) until the owner allows it; allowed phones are remembered.
    virtual bool askBeforeJoining() const = 0;
    // Kept in the settings, unless the program was told what to do (--ask, or tests).
    virtual void setAskBeforeJoining(bool ask) = 0;
    virtual std::vector<WaitingPhone> waitingPhones() const = 0;
    virtual bool allowPhone(quint64 id) = 0;
    // Nobody from that phone's address is asked about for a while (longer for repeats).
    virtual bool denyPhone(quint64 id) = 0;
    // The addresses under a No now; the owner may take one back while it holds.
    virtual std::vector<SaidNo> saidNo() const = 0;
    virtual bool takeBackNo(const QString &address) = 0;
    virtual std::vector<RememberedPhone> rememberedPhones() const = 0;
    virtual void forgetPhone(const RememberedPhone &phone) = 0;
    // The names the owner gave phones, shown with the waiting and remembered ones; a
    // change is a changed().
    virtual const PhoneNames &names() const = 0;
    // The browser QR code's key; a page that brings it joins without asking. Renewing
    // it makes codes shown before stop pairing.
    virtual QByteArray pairingKey() const = 0;
    virtual void renewPairingKey() = 0;

    // The secure lane (https:// and wss:// on the same port): whether it serves, and the
    // SHA-256 fingerprint of this PC's certificate ("AB:CD:…"), which a phone's
    // certificate warning shows.
    virtual bool secureLane() const = 0;
    virtual QString certificateFingerprint() const = 0;
    // Why the secure lane does not serve although it was wanted (no TLS backend, the
    // certificate could not be made or kept); empty otherwise.
    virtual QString secureLaneError() const = 0;

signals:
    // Anything above changed: a phone began or stopped waiting, an answer, the setting,
    // the key, a phone forgotten, a name, or the secure lane at a start.
    void changed();

protected:
    using QObject::QObject;
};

} // namespace corvane
