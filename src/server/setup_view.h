#pragma once
// The server's set-up as the window and the headless runner show it: whether it runs,
// where (addresses, port), what the set-up checks found (firewall rule, driver installer,
// virtual controllers), the advice built from that, and why the last start failed.
// WsServer hands it out (WsServer::setup()).
#include "output_interfaces.h"
#include "setup_advice.h"
#include "system_tools.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

class SetupView : public QObject {
    Q_OBJECT
public:
    virtual bool running() const = 0;
    // The PC's addresses, best first, and the one shown for pairing.
    virtual QStringList allIps() const = 0;
    virtual QString ip() const = 0;
    // The port actually bound; while stopped, the one the last start bound (or, before
    // any, the one asked for). Every text, the beacon and the firewall rule use it.
    virtual quint16 port() const = 0;
    // The port the next start asks for (the window's choice when 7777 is taken); while
    // stopped, port() says it from now on. Ignored while running.
    virtual void setPort(quint16 port) = 0;
    virtual quint16 requestedPort() const = 0;
    virtual FirewallStatus firewallStatus() const = 0;
    virtual std::optional<QString> installerPath() const = 0;
    // The bridge: up (virtual controllers can be made), or down for want of the driver.
    virtual bool vigemAvailable() const = 0;
    virtual bool driverMissing() const = 0;
    virtual OutputSystem outputSystem() const = 0; // which system carries the outputs: texts differ
    // What the set-up advice is built from (setup_advice.h), and that advice.
    virtual SetupFacts facts() const = 0;
    virtual const SetupAdvice &advice() const = 0;
    virtual QString startError() const = 0; // why the last start failed, e.g. "port 7777 is already in use"
    // The last start failed because another program holds its port.
    virtual bool startPortTaken() const = 0;
    // How many starts have failed so far: each failed Start is told, even with the same reason.
    virtual int startFailures() const = 0;

signals:
    // During a start (the firewall rule found missing, the checks done, running), at the
    // end of a stop, after a failed start, a driver installation and a port chosen.
    void changed();

protected:
    using QObject::QObject;
};

} // namespace corvane
