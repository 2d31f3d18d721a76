#pragma once

#include "phone_approval.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <vector>

class QTimer;
class QVBoxLayout;

namespace corvane {

class DeskButton;
class DeskLabel;
class AdmissionView;

// "Phone in a browser" or "Corvane app".
QString phoneKindLabel(PhoneKind kind);

// How long a phone has waited, for its card: "just now", "waiting 40 s", "waiting 3 min".
QString waitedText(qint64 seconds);

// One phone waiting for the owner: what it is, where it comes from and how long it has
// waited, Deny and Allow. Deny asks once more before the phone is turned away.
class WaitingPhoneRow : public QWidget {
    Q_OBJECT
public:
    WaitingPhoneRow(const WaitingPhone &phone, QDateTime since, QWidget *parent = nullptr);

    DeskButton *allowButton() const { return m_allow; }
    DeskButton *denyButton() const { return m_deny; }
    // While Deny is being confirmed: turn it away, or let it keep waiting.
    DeskButton *confirmDenyButton() const { return m_confirmDeny; }
    DeskButton *keepWaitingButton() const { return m_keepWaiting; }
    bool confirming() const { return m_confirming; }
    // Brings the waited time up to date.
    void tick();
    // The name the owner gave this phone before, if any: the card is titled with it.
    void setKnownName(const QString &name);

signals:
    void allowRequested();
    // Once Turn away confirmed the Deny.
    void denyRequested();

private:
    void _confirm(bool on);

    WaitingPhone m_phone;
    QDateTime m_since;
    QString m_name;
    DeskLabel *m_detail;
    DeskLabel *m_title;
    DeskButton *m_allow;
    DeskButton *m_deny;
    DeskButton *m_confirmDeny;
    DeskButton *m_keepWaiting;
    bool m_confirming = false;
};

// An address the owner said no to: nobody from there is asked about until the No runs
// out; Take back lets it ask again at once.
class SaidNoRow : public QWidget {
    Q_OBJECT
public:
    explicit SaidNoRow(const SaidNo &no, QWidget *parent = nullptr);

    DeskButton *takeBackButton() const { return m_takeBack; }

signals:
    void takeBackRequested();

private:
    DeskButton *m_takeBack;
};

// The phones waiting to join, each with Allow and Deny, then the addresses under a No,
// each with Take back, in a card under the caption "WAITING TO JOIN"; hidden while
// there is neither. Follows the admission view itself.
class WaitingPhonesPanel : public QWidget {
    Q_OBJECT
public:
    // since: when the window first saw a phone wait (invalid: from now).
    explicit WaitingPhonesPanel(AdmissionView &admission, std::function<QDateTime(quint64)> since = {},
                                QWidget *parent = nullptr);

    void refresh();
    std::vector<WaitingPhoneRow *> rows() const;
    std::vector<SaidNoRow *> noRows() const;

private:
    AdmissionView &m_admission;
    std::function<QDateTime(quint64)> m_since;
    QVBoxLayout *m_rows;
    QTimer *m_ticker;
    std::vector<WaitingPhone> m_shown;
    std::vector<SaidNo> m_shownNo;
};

} // namespace corvane
