#pragma once

#include <QString>
#include <QWidget>

namespace corvane {

class AddressBox;
class MotionPairing;
class PairingRenew;
class AdmissionView;
class QrTile;
class SetupView;

// The Connect page's second way to pair, for phones without the app: a QR code of the
// controller page's address for the phone's camera, and the address to type, with a copy
// button. While new phones must be allowed, the address carries the pairing key, so a
// phone that scans the code joins by itself; a button renews the key. Shown while the
// server runs on a known address; follows the set-up (running, address) and admission
// (approval, key, secure lane) views itself.
class BrowserPlaySection : public QWidget {
    Q_OBJECT
public:
    BrowserPlaySection(const SetupView &setup, AdmissionView &admission, QWidget *parent = nullptr);

    void refresh();
    QrTile *qrTile() const { return m_qrTile; }
    AddressBox *addressBox() const { return m_address; }
    MotionPairing *motionPairing() const { return m_motion; }

private:
    const SetupView &m_setup;
    AdmissionView &m_admission;
    QrTile *m_qrTile = nullptr;
    AddressBox *m_address = nullptr;
    PairingRenew *m_renew = nullptr;
    MotionPairing *m_motion = nullptr;
};

} // namespace corvane
