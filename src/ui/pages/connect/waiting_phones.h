#pragma once

#include "phone_approval.h"

#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace corvane {

class DeskButton;
class WsServer;

// "Phone in a browser" or "Corvane app".
QString phoneKindLabel(PhoneKind kind);

// One phone waiting for the owner: what it is and where it comes from, Deny and Allow.
class WaitingPhoneRow : public QWidget {
    Q_OBJECT
public:
    WaitingPhoneRow(const WaitingPhone &phone, std::function<void()> onAllow, std::function<void()> onDeny,
                    QWidget *parent = nullptr);

    DeskButton *allowButton() const { return m_allow; }
    DeskButton *denyButton() const { return m_deny; }

private:
    DeskButton *m_allow;
    DeskButton *m_deny;
};

// An address the owner said no to: nobody from there is asked about until the No runs
// out; Take back lets it ask again at once.
class SaidNoRow : public QWidget {
    Q_OBJECT
public:
    SaidNoRow(const SaidNo &no, std::function<void()> onTakeBack, QWidget *parent = nullptr);

    DeskButton *takeBackButton() const { return m_takeBack; }

private:
    DeskButton *m_takeBack;
};

// The phones waiting to join, each with Allow and Deny, then the addresses under a No,
// each with Take back, in a card under the caption "WAITING TO JOIN"; hidden while
// there is neither. Follows the server itself.
class WaitingPhonesPanel : public QWidget {
    Q_OBJECT
public:
    explicit WaitingPhonesPanel(WsServer &server, QWidget *parent = nullptr);

    void refresh();
    std::vector<WaitingPhoneRow *> rows() const;
    std::vector<SaidNoRow *> noRows() const;

private:
    WsServer &m_server;
    QVBoxLayout *m_rows;
    std::vector<WaitingPhone> m_shown;
    std::vector<SaidNo> m_shownNo;
};

} // namespace corvane
