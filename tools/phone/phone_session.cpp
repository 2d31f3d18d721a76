/*
 * Works through a queue of text commands and turns them into controller and mouse messages on one
 * WsClient, driven by callbacks from the event loop. A new line, the end of input, the end of a
 * hold and the start of the session all lead to _runQueue, which goes on until a hold, a finish or
 * an empty queue stops it. Controller commands change m_state and send it whole, so one send
 * restores it after a reconnection; mouse messages carry single changes and are not repeated.
 * _finish is the one way out, and finished follows the client's closed signal.
 */
#include "phone_session.h"

#include <QTimer>

#include <ostream>

namespace corvane::phone {

using Kind = PhoneCommand::Kind;

PhoneSession::PhoneSession(std::ostream &out, std::ostream &err, QObject *parent)
    : QObject(parent), m_out(out), m_err(err), m_client(this)
{
    connect(&m_client, &WsClient::changed, this, &PhoneSession::_onClientChanged);
    connect(&m_client, &WsClient::rumbled, this, [this](const Rumble &rumble) {
        if (!m_finishing)
            m_out << "rumble large " << QString::number(rumble.large, 'g', 4).toStdString() << " small "
                  << QString::number(rumble.small, 'g', 4).toStdString() << std::endl;
    });
    m_numberGrace.setSingleShot(true);
    m_numberGrace.setInterval(std::chrono::seconds(1));
    connect(&m_numberGrace, &QTimer::timeout, this, &PhoneSession::_begin);
}

void PhoneSession::start(const QString &host, quint16 port)
{
    m_client.connectTo(host, port);
    m_out << "connecting to " << m_client.url().toString().toStdString() << std::endl;
}

void PhoneSession::addLine(const QString &line)
{
    m_queue.push_back(line);
    _runQueue();
}

void PhoneSession::endOfInput()
{
    m_inputEnded = true;
    _runQueue();
}

void PhoneSession::_onClientChanged()
{
    // Once the session hangs up, going offline is expected and must not be printed as "offline,
    // reconnecting".
    if (m_finishing)
        return;
    if (m_client.online() != m_shownOnline) {
        m_shownOnline = m_client.online();
        if (m_shownOnline) {
            m_out << "online" << std::endl;
            // A phone's first word is its whole controller; after a reconnection that
            // also puts back whatever was held.
            m_client.sendState(m_state);
        } else {
            m_out << "offline, reconnecting" << std::endl;
        }
    }
    // A lost number is stored too, though nothing is printed, so going from 2 to none and back to
    // 2 prints "player 2" twice.
    if (m_client.number() != m_shownNumber) {
        m_shownNumber = m_client.number();
        if (m_shownNumber)
            m_out << "player " << *m_shownNumber << std::endl;
    }
    // The isActive test keeps further changes from restarting the second; a number that arrives in
    // the meantime starts the queue at once.
    if (!m_started && m_client.online()) {
        if (m_client.number())
            _begin();
        else if (!m_numberGrace.isActive())
            m_numberGrace.start();
    }
}

void PhoneSession::_begin()
{
    m_numberGrace.stop();
    if (m_started)
        return;
    m_started = true;
    _runQueue();
}

void PhoneSession::_runQueue()
{
    // The flags are tested again after each command because _execute can change them: with "press
    // a", "hold 500ms", "release a" the loop leaves after the hold, and the timer's call releases
    // a 500 ms later.
    while (m_started && !m_holding && !m_finishing && !m_queue.empty()) {
        const QString line = m_queue.front();
        m_queue.pop_front();
        _execute(parsePhoneCommand(line));
    }
    // m_started is not asked for here: input that ends without a single line finishes the session
    // even before a connection.
    if (m_queue.empty() && m_inputEnded && !m_stay && !m_holding && !m_finishing)
        _finish();
}

void PhoneSession::_execute(const PhoneCommand &command)
{
    MouseDelta mouse;
    switch (command.kind) {
    case Kind::nothing:
        break;
    case Kind::invalid:
        m_err << "corvane-phone: " << command.error.toStdString() << std::endl;
        break;
    case Kind::press:
    case Kind::release:
    case Kind::stick:
    case Kind::trigger:
    case Kind::neutral:
        applyToState(command, m_state);
        m_client.sendState(m_state); // offline: kept, and sent on reconnection
        break;
    case Kind::mouse:
        mouse.dx = command.x;
        mouse.dy = command.y;
        _sendMouse(mouse);
        break;
    case Kind::click:
    case Kind::mouseDown:
    case Kind::mouseUp: {
        const bool left = command.name == QLatin1String("left");
        auto &field = left ? mouse.ld : mouse.rd;
        // A click sends two messages, down then up; mouseDown sends just the first and mouseUp
        // just the second.
        if (command.kind != Kind::mouseUp) {
            field = true;
            _sendMouse(mouse);
        }
        if (command.kind != Kind::mouseDown) {
            field = false;
            _sendMouse(mouse);
        }
        (left ? m_leftDown : m_rightDown) = command.kind == Kind::mouseDown;
        break;
    }
    case Kind::scroll:
        mouse.sc = command.x;
        _sendMouse(mouse);
        break;
    case Kind::hold:
        m_holding = true;
        // With this as context the callback is dropped if the session is destroyed first; after
        // _finish it may still run, but _runQueue then does nothing.
        QTimer::singleShot(command.duration, this, [this] {
            m_holding = false;
            _runQueue();
        });
        break;
    case Kind::raw:
        if (!m_client.online())
            m_err << "corvane-phone: offline, frame not sent" << std::endl;
        m_client.sendText(command.text);
        break;
    case Kind::help:
        m_out << commandHelp().toStdString() << std::flush;
        break;
    case Kind::quit:
        _finish();
        break;
    }
}

void PhoneSession::_sendMouse(const MouseDelta &delta)
{
    if (!m_client.online())
        m_err << "corvane-phone: offline, mouse message not sent" << std::endl;
    m_client.sendMouse(delta);
}

// Lets go of everything this phone holds, then closes the connection politely.
void PhoneSession::_finish()
{
    if (m_finishing)
        return;
    m_finishing = true;
    m_queue.clear();
    MouseDelta release;
    if (m_leftDown)
        release.ld = false;
    if (m_rightDown)
        release.rd = false;
    if (release.ld || release.rd)
        m_client.sendMouse(release);
    m_client.sendState(CorvaneState{});
    // Connected only now, so an earlier closed signal does not end the program, and before the
    // disconnect, so one emitted during that call is not missed.
    connect(&m_client, &WsClient::closed, this, &PhoneSession::finished);
    m_client.disconnectFromServer();
}

} // namespace corvane::phone
