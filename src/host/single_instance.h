#pragma once
// One window per user: the first program listens on a local socket named for the user; a
// second one finds it there, asks it to come to the front and ends.
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace corvane {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the local socket's name; empty: the one of this user's window.
    explicit SingleInstance(QString name = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        first,   // no other window: this program listens for later ones
        shown,   // another window runs and was asked to come to the front
        failed,  // neither (the socket could not be made): run on, alone
    };
    // Waits at most timeoutMs for a running window to answer. beforeAsking runs once a
    // running window is found, before it is asked (Windows: let it take the foreground).
    Claim claim(int timeoutMs = 2000, const std::function<void()> &beforeAsking = {});

    QString name() const { return m_name; }
    static QString userName();

signals:
    // A later program asked for the window.
    void showRequested();

private:
    void _onConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace corvane
