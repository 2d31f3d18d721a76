#include "phone_approval.h"

#include "attempt_limiter.h"
#include "ws_connection.h"

#include <QDateTime>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace corvane {

namespace {

// What a page says when it connects: {"type":"hello","device":KEY[,"pair":KEY]}. Keys of
// the wrong form are taken as not given.
struct Hello {
    QByteArray device;
    QByteArray pair;
};

std::optional<Hello> parseHello(std::string_view text)
{
    // Cheap refusal first: most messages are states and mouse motion.
    if (text.find("hello") == std::string_view::npos)
        return std::nullopt;
    const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object())
        return std::nullopt;
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string() || type->get<std::string>() != "hello")
        return std::nullopt;
    Hello hello;
    const auto key = [&](const char *name) {
        const auto found = message.find(name);
        if (found == message.end() || !found->is_string())
            return QByteArray();
        const QByteArray value = QByteArray::fromStdString(found->get<std::string>());
        return isPhoneKey(value) ? value : QByteArray();
    };
    hello.device = key("device");
    hello.pair = key("pair");
    return hello;
}

} // namespace

struct PhoneApproval::Held {
    quint64 id = 0;
    QPointer<WsConnection> socket;
    PhoneIdentity who;
    QHostAddress peer;
    bool shown = false; // waiting for the owner; before that it is still saying who it is
    QTimer *timer = nullptr;
    std::vector<QMetaObject::Connection> links;

    ~Held()
    {
        for (const auto &link : links)
            QObject::disconnect(link);
        // Possibly from inside its own timeout.
        timer->deleteLater();
    }
};

PhoneApproval::PhoneApproval(PhoneTrust &trust, AttemptLimiter &limiter, Limits limits, QObject *parent)
    : QObject(parent), m_trust(trust), m_limiter(limiter), m_limits(limits)
{
}

PhoneApproval::~PhoneApproval()
{
    for (const auto &held : m_held)
        if (held->socket)
            held->socket->dispose();
}

void PhoneApproval::setAsking(bool ask)
{
    if (ask == m_asking)
        return;
    m_asking = ask;
    if (ask)
        return;
    // Nobody is asked any more: whoever waits plays.
    std::vector<quint64> ids;
    for (const auto &held : m_held)
        ids.push_back(held->id);
    for (quint64 id : ids)
        if (Held *held = find(id))
            join(*held);
    emit changed();
}

bool PhoneApproval::hasRoomFor(const QHostAddress &peer, bool browser) const
{
    if (!m_asking)
        return true;
    // A remembered app joins at once and never waits.
    const QString address = peer.toString();
    if (!browser && m_trust.knows(PhoneKind::app, address) && !m_sentAway.count(holdKey({PhoneKind::app, address, {}})))
        return true;
    const auto fromThere = std::count_if(m_held.begin(), m_held.end(),
                                         [&](const auto &held) { return held->peer == peer; });
    return int(m_held.size()) < m_limits.maxWaiting && fromThere < m_limits.maxWaitingPerAddress;
}

void PhoneApproval::arrive(WsConnection *socket, PhoneKind kind)
{
    const QHostAddress peer = socket->peerAddress();
    PhoneIdentity who{kind, peer.isNull() ? QStringLiteral("unknown") : peer.toString(), {}};
    if (kind == PhoneKind::app && (!m_asking || (m_trust.knows(PhoneKind::app, who.address) && !m_sentAway.count(holdKey(who))))) {
        emit joined(socket, who, {});
        return;
    }

    auto held = std::make_unique<Held>();
    held->id = m_nextId++;
    held->socket = socket;
    held->who = who;
    held->peer = peer;
    held->timer = new QTimer;
    held->timer->setSingleShot(true);
    const quint64 id = held->id;
    held->links.push_back(connect(socket, &WsConnection::textMessage, this,
                                  [this, id](std::string_view text) { onMessage(id, text); }));
    held->links.push_back(connect(socket, &WsConnection::disconnected, this, [this, id] {
        if (Held *h = find(id)) {
            const bool shown = h->shown;
            drop(*h);
            if (shown)
                emit changed();
        }
    }));
    held->links.push_back(connect(held->timer, &QTimer::timeout, this, [this, id] {
        Held *h = find(id);
        if (!h)
            return;
        if (h->shown) {
            // Nobody answered: let go. It may ask again.
            drop(*h, ws::close_code::normal, "not allowed in time");
            emit changed();
        } else if (!m_asking) {
            join(*h); // a page that says nothing plays as before
        } else {
            decide(*h, false);
        }
    }));
    Held &ref = *held;
    m_held.push_back(std::move(held));

    if (kind == PhoneKind::app) {
        decide(ref, false);
    } else {
        ref.timer->start(m_limits.helloWait);
    }
    socket->start();
}

PhoneApproval::Held *PhoneApproval::find(quint64 id) const
{
    const auto found = std::find_if(m_held.begin(), m_held.end(), [id](const auto &h) { return h->id == id; });
    return found == m_held.end() ? nullptr : found->get();
}

void PhoneApproval::onMessage(quint64 id, std::string_view text)
{
    Held *held = find(id);
    if (!held)
        return;
    if (const std::optional<Hello> hello = parseHello(text)) {
        if (!hello->device.isEmpty())
            held->who.device = deviceFingerprint(hello->device);
        bool paired = false;
        if (!hello->pair.isEmpty()) {
            paired = m_trust.pairingKeyMatches(hello->pair);
            if (!paired)
                m_limiter.penalise(held->peer);
        }
        decide(*held, paired);
        return;
    }
    if (held->shown)
        return; // a waiting phone's input reaches nothing
    // A page that gave no hello.
    if (!m_asking)
        join(*held, std::string(text));
    else
        decide(*held, false);
}

void PhoneApproval::decide(Held &held, bool pairedByKey)
{
    if (!m_asking) {
        join(held);
        return;
    }
    if (onHold(held.who)) {
        const bool shown = held.shown;
        drop(held, ws::close_code::policyViolation, "not allowed");
        if (shown)
            emit changed();
        return;
    }
    const bool sentAway = m_sentAway.count(holdKey(held.who)) > 0;
    const QString trustId = held.who.trustId();
    if (!sentAway && (pairedByKey || m_trust.knows(held.who.kind, trustId))) {
        m_trust.remember(held.who.kind, trustId, held.who.address);
        const bool shown = held.shown;
        join(held);
        if (shown)
            emit changed();
        return;
    }
    startWaiting(held);
}

void PhoneApproval::startWaiting(Held &held)
{
    if (held.shown)
        return;
    held.shown = true;
    if (held.socket)
        held.socket->sendText(waitingMessage);
    held.timer->start(m_limits.answerWait);
    emit changed();
}

void PhoneApproval::join(Held &held, const std::string &firstMessage)
{
    WsConnection *socket = held.socket;
    const PhoneIdentity who = held.who;
    const auto found = std::find_if(m_held.begin(), m_held.end(), [&](const auto &h) { return h.get() == &held; });
    m_held.erase(found); // the links go with it
    if (socket)
        emit joined(socket, who, firstMessage);
}

void PhoneApproval::drop(Held &held, std::uint16_t code, std::string_view reason)
{
    QPointer<WsConnection> socket = held.socket;
    const auto found = std::find_if(m_held.begin(), m_held.end(), [&](const auto &h) { return h.get() == &held; });
    m_held.erase(found);
    if (!socket)
        return;
    if (code) {
        socket->close(code, reason);
        socket->flush();
    }
    socket->dispose();
}

std::vector<WaitingPhone> PhoneApproval::waiting() const
{
    std::vector<WaitingPhone> list;
    for (const auto &held : m_held)
        if (held->shown)
            list.push_back({held->id, held->who.kind, held->who.address, held->who.trustId()});
    return list;
}

bool PhoneApproval::allow(quint64 id)
{
    Held *held = find(id);
    if (!held || !held->shown)
        return false;
    m_sentAway.erase(holdKey(held->who));
    m_trust.remember(held->who.kind, held->who.trustId(), held->who.address);
    join(*held);
    emit changed();
    return true;
}

bool PhoneApproval::deny(quint64 id)
{
    Held *held = find(id);
    if (!held || !held->shown)
        return false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_deniedUntil.size() > 256)
        std::erase_if(m_deniedUntil, [now](const auto &entry) { return entry.second <= now; });
    m_deniedUntil[holdKey(held->who)] = now + m_limits.denyHold.count();
    drop(*held, ws::close_code::policyViolation, "not allowed");
    emit changed();
    return true;
}

void PhoneApproval::sendAway(const PhoneIdentity &who)
{
    m_sentAway.insert(holdKey(who));
    m_trust.forget(who.kind, who.trustId());
}

void PhoneApproval::clear()
{
    const bool anyShown = std::any_of(m_held.begin(), m_held.end(), [](const auto &h) { return h->shown; });
    for (const auto &held : std::exchange(m_held, {})) {
        if (WsConnection *socket = held->socket) {
            socket->close(ws::close_code::goingAway);
            socket->flush();
            socket->dispose();
        }
    }
    if (anyShown)
        emit changed();
}

// A browser that gave no device key can only be told apart by its address.
QString PhoneApproval::holdKey(const PhoneIdentity &who) const
{
    if (who.kind == PhoneKind::app)
        return QStringLiteral("app ") + who.address;
    return who.device.isEmpty() ? QStringLiteral("browser at ") + who.address : QStringLiteral("browser ") + who.device;
}

bool PhoneApproval::onHold(const PhoneIdentity &who)
{
    const auto found = m_deniedUntil.find(holdKey(who));
    if (found == m_deniedUntil.end())
        return false;
    if (found->second > QDateTime::currentMSecsSinceEpoch())
        return true;
    m_deniedUntil.erase(found);
    return false;
}

} // namespace corvane
