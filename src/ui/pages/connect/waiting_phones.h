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

// The phones waiting to join, each with Allow and Deny, in a card under the caption
// "WAITING TO JOIN"; hidden while none waits. Follows the server itself.
class WaitingPhonesPanel : public QWidget {
    Q_OBJECT
public:
    explicit WaitingPhonesPanel(WsServer &server, QWidget *parent = nullptr);

    void refresh();
    std::vector<WaitingPhoneRow *> rows() const;

private:
    WsServer &m_server;
    QVBoxLayout *m_rows;
    std::vector<WaitingPhone> m_shown;
};

} // namespace corvane
