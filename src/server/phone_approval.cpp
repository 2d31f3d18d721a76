#include "phone_approval.h"

#include "attempt_limiter.h"
#include "phone_proof.h"
#include "wire_messages.h"
#include "ws_connection.h"

#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {

// After this long without a No, an address starts again from the shortest hold.
constexpr qint64 strikeMemoryMs = 60 * 60 * 1000;
// What a phone that does not play yet may hand in at one turn: any phone message whole,
// with its frame header, and not more. Whatever a stranger floods then waits in the
// system and holds the stranger back, and the players' turns stay short.
constexpr qint64 heldReadShare = maxPhoneMessageBytes + 64;
// And in a second: a waiting app's states, and more than any page says while it waits.
constexpr qint64 heldReadRate = 32 * 1024;

// A hello as the checks take it: the chain's values as bytes, the id and the proofs as
// hex text, as the page wrote them. Each is empty when the page gave none of its form.
struct HelloValues {
    QByteArray id;
    QByteArray anchor, link, next;
    QByteArray proof;
    QByteArray pair;
};

HelloValues valuesOf(const Hello &hello)
{
    const auto text = [](const std::string &value) { return QByteArray::fromStdString(value); };
    const auto bytes = [&](const std::string &value) { return QByteArray::fromHex(text(value)); };
    return {text(hello.id), bytes(hello.anchor), bytes(hello.link), bytes(hello.next), text(hello.proof), text(hello.pair)};
}

} // namespace

struct PhoneApproval::Held {
    quint64 id = 0;
    QPointer<WsConnection> socket;
    PhoneIdentity who;
    QHostAddress peer;
    bool shown = false; // waiting for the owner; before that a page is still saying who it is
    QByteArray nonce;   // a page's, for this connection only
    // A stranger page's chain, to be remembered by if the owner allows it: its anchor,
    // the link it showed on this connection, and the anchor of its new chain, if any.
    QByteArray anchor, link, next;
    qint64 readShare = 0; // the connection's own, given back when it joins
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
    : QObject(parent), m_trust(trust), m_limiter(limiter), m_limits(limits), m_noEnds(new QTimer(this))
{
    m_clock.start();
    m_noEnds->setSingleShot(true);
    connect(m_noEnds, &QTimer::timeout, this, [this] {
        _scheduleNoEnd();
        emit changed();
    });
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
        if (Held *held = _find(id))
            join(*held);
    emit changed();
}

void PhoneApproval::arrive(WsConnection *socket, PhoneKind kind)
{
    const QHostAddress peer = socket->peerAddress();
    PhoneIdentity who{kind, peer.isNull() ? QStringLiteral("unknown") : peer.toString(), {}};
    if (kind == PhoneKind::app && !m_asking) {
        emit joined(socket, who, {});
        return;
    }
    if (kind == PhoneKind::browser)
        _makeRoom(peer, false);

    auto held = std::make_unique<Held>();
    held->id = m_nextId++;
    held->socket = socket;
    held->who = who;
    held->peer = peer;
    held->readShare = socket->readShare();
    socket->setReadShare(heldReadShare);
    socket->setReadRate(heldReadRate);
    held->timer = new QTimer;
    held->timer->setSingleShot(true);
    const quint64 id = held->id;
    held->links.push_back(connect(socket, &WsConnection::textMessage, this, [this, id](std::string_view text) {
        dispatchPhoneFrame<PhoneStage::admission>(
            text, PhoneHandlers{[&](const Hello &hello) { _onHello(id, hello); },
                                [&](const FirstFrame &frame) { _onFirstFrame(id, frame.text); }});
    }));
    held->links.push_back(connect(socket, &WsConnection::disconnected, this, [this, id] {
        if (Held *h = _find(id)) {
            const bool shown = h->shown;
            drop(*h);
            if (shown)
                emit changed();
        }
    }));
    held->links.push_back(connect(held->timer, &QTimer::timeout, this, [this, id] {
        Held *h = _find(id);
        if (!h)
            return;
        if (h->shown) {
            // Nobody answered: let go. It may ask again.
            drop(*h, ws::close_code::normal, "not allowed in time");
            emit changed();
        } else if (!m_asking) {
            join(*h); // a page that says nothing plays as before
        } else {
            _asStranger(*h);
        }
    }));
    Held &ref = *held;
    m_held.push_back(std::move(held));

    if (kind == PhoneKind::app) {
        // Known by its address: remembered, it plays; otherwise it is a stranger.
        if (!m_sentAway.count(_holdKey(who)) && m_trust.knows(PhoneKind::app, who.address))
            _admit(ref);
        else
            _asStranger(ref);
    } else {
        ref.nonce = newProofNonce();
        socket->sendText(challengeMessage(ref.nonce.toStdString()));
        ref.timer->start(m_limits.helloWait);
    }
    if (_find(id))
        socket->start();
}

PhoneApproval::Held *PhoneApproval::_find(quint64 id) const
{
    const auto found = std::find_if(m_held.begin(), m_held.end(), [id](const auto &h) { return h->id == id; });
    return found == m_held.end() ? nullptr : found->get();
}

void PhoneApproval::_onHello(quint64 id, const Hello &hello)
{
    Held *held = _find(id);
    if (!held || held->shown)
        return; // a waiting phone's input reaches nothing
    _settleHello(*held, hello);
}

void PhoneApproval::_onFirstFrame(quint64 id, std::string_view text)
{
    Held *held = _find(id);
    if (!held || held->shown)
        return;
    // A page that gave no hello.
    if (!m_asking)
        join(*held, std::string(text));
    else
        _asStranger(*held);
}

void PhoneApproval::_settleHello(Held &held, const Hello &message)
{
    const HelloValues hello = valuesOf(message);
    // Known by the id it says, or else by its chain's own: a page keeps the id of its
    // first chain, and a phone first remembered after it moved on is kept by the other.
    const QByteArray chainId = hello.anchor.size() == 32 ? deviceId(hello.anchor) : QByteArray();
    QString id = QString::fromLatin1(hello.id);
    const RememberedPhone *known = hello.id.isEmpty() ? nullptr : m_trust.browser(id);
    if (!known && !chainId.isEmpty()) {
        id = QString::fromLatin1(chainId);
        known = m_trust.browser(id);
    }
    const bool tip = known != nullptr;
    // A remembered phone's link, on this connection: it holds within the window below
    // the tip, and is the tip from then on; a new chain's anchor it brings is the tip
    // after that, and until the page shows a link of the new chain, one of the old one
    // (below the link shown now) holds too: the page may not have heard that it was taken.
    bool linkHolds = false;
    if (known && deviceProofHolds(hello.link, held.nonce, hello.proof)) {
        const QByteArray next = hello.next.size() == 32 ? hello.next : QByteArray();
        if (chainSteps(hello.link, known->tip, chainWindow) > 0) {
            linkHolds = true;
            if (next.isEmpty())
                m_trust.advance(id, hello.link);
            else
                m_trust.advance(id, next, hello.link);
        } else if (known->before.size() == 32 && chainSteps(hello.link, known->before, chainWindow) > 0) {
            linkHolds = true;
            m_trust.advance(id, next.isEmpty() ? known->tip : next, hello.link);
        }
    }
    if (!m_asking) {
        join(held);
        return;
    }
    // One answer per connection, each checked at once: a wrong one ends the connection
    // and costs its address, so no key can be guessed faster than a few times a minute.
    bool paired = false;
    if (!hello.pair.isEmpty()) {
        if (!pairProofHolds(m_trust.pairingKey(), held.nonce, chainId, hello.pair)) {
            _failedProof(held);
            return;
        }
        paired = true;
    }
    if (tip) {
        if (!linkHolds) {
            _failedProof(held);
            return;
        }
        held.who.device = id;
    } else if (hello.anchor.size() == 32) {
        // A stranger: known by its chain's id (the id a page says is checked against
        // nothing here; the page takes its chain's when told to wait).
        held.who.device = QString::fromLatin1(chainId);
        held.anchor = hello.anchor;
        held.link = hello.link;
        held.next = hello.next.size() == 32 ? hello.next : QByteArray();
    }
    if (m_sentAway.count(_holdKey(held.who))) {
        _asStranger(held);
        return;
    }
    if (tip) {
        _admit(held);
    } else if (paired) {
        if (!_rememberStranger(held)) {
            _failedProof(held); // a link that is not of its chain
            return;
        }
        _admit(held);
    } else {
        _asStranger(held);
    }
}

bool PhoneApproval::_rememberStranger(Held &held)
{
    if (held.who.kind != PhoneKind::browser)
        return true;
    if (held.anchor.isEmpty() || chainSteps(held.link, held.anchor, chainLength) == 0) {
        held.who.device.clear(); // it may play now, but cannot be known again
        return false;
    }
    m_trust.remember(PhoneKind::browser, held.who.device, held.who.address, held.next.isEmpty() ? held.link : held.next);
    return true;
}

void PhoneApproval::_failedProof(Held &held)
{
    m_limiter.penalise(held.peer);
    drop(held, ws::close_code::policyViolation, "wrong proof");
}

bool PhoneApproval::_claimedElsewhere(Held &held)
{
    if (!m_playing || held.who.trustId().isEmpty())
        return false;
    const int number = m_playing(held.who);
    if (number <= 0)
        return false;
    const PhoneIdentity who = held.who;
    const bool shown = held.shown;
    drop(held, ws::close_code::policyViolation, "in use");
    if (shown)
        emit changed();
    emit claimed(number, who);
    return true;
}

void PhoneApproval::_admit(Held &held)
{
    if (_claimedElsewhere(held))
        return;
    m_trust.remember(held.who.kind, held.who.trustId(), held.who.address); // notes where it is now
    const bool shown = held.shown;
    join(held);
    if (shown)
        emit changed();
}

void PhoneApproval::_asStranger(Held &held)
{
    if (const qint64 left = _noLeft(held.who.address); left > 0) {
        _turnAwayUnderNo(held, left);
        return;
    }
    _startWaiting(held);
}

void PhoneApproval::_turnAwayUnderNo(Held &held, qint64 leftMs)
{
    const bool shown = held.shown;
    if (held.socket)
        held.socket->sendText(deniedMessage(std::chrono::milliseconds(leftMs)));
    drop(held, ws::close_code::policyViolation, "not allowed");
    if (shown)
        emit changed();
}

void PhoneApproval::_startWaiting(Held &held)
{
    if (held.shown)
        return;
    const quint64 id = held.id;
    _makeRoom(held.peer, true);
    Held *still = _find(id);
    if (!still)
        return;
    still->shown = true;
    if (still->socket)
        still->socket->sendText(waitingMessage);
    still->timer->start(m_limits.answerWait);
    emit changed();
}

void PhoneApproval::_makeRoom(const QHostAddress &peer, bool waitingPlaces)
{
    const int inAll = waitingPlaces ? m_limits.maxWaiting : m_limits.maxSaying;
    const int perAddress = waitingPlaces ? m_limits.maxWaitingPerAddress : m_limits.maxSayingPerAddress;
    std::map<QString, int> counts;
    int total = 0;
    for (const auto &held : m_held)
        if (held->shown == waitingPlaces) {
            ++counts[held->peer.toString()];
            ++total;
        }
    // The newcomer's own address gives way first when it has its share; when all places
    // are taken, the oldest of the address holding most goes (of those holding most, the
    // one that came first): two addresses coming back again and again cannot keep a
    // third one out.
    QString from;
    if (counts[peer.toString()] >= perAddress) {
        from = peer.toString();
    } else if (total >= inAll) {
        int most = 0;
        for (const auto &[address, count] : counts)
            most = std::max(most, count);
        for (const auto &held : m_held)
            if (held->shown == waitingPlaces && counts[held->peer.toString()] == most) {
                from = held->peer.toString();
                break;
            }
    } else {
        return;
    }
    const auto oldest = std::find_if(m_held.begin(), m_held.end(), [&](const auto &held) {
        return held->shown == waitingPlaces && held->peer.toString() == from;
    });
    if (oldest == m_held.end())
        return;
    drop(**oldest, ws::close_code::normal, "gave way");
    if (waitingPlaces)
        emit changed();
}

void PhoneApproval::join(Held &held, const std::string &firstMessage)
{
    WsConnection *socket = held.socket;
    const PhoneIdentity who = held.who;
    const auto found = std::find_if(m_held.begin(), m_held.end(), [&](const auto &h) { return h.get() == &held; });
    const qint64 readShare = held.readShare;
    m_held.erase(found); // the links go with it
    if (!socket)
        return;
    socket->setReadShare(readShare);
    socket->setReadRate(0);
    emit joined(socket, who, firstMessage);
}

// Erasing the entry first cuts its disconnected link, so closing the socket does not come back
// through that handler. Code 0 skips the close frame, as when the peer has already gone.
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
    Held *held = _find(id);
    if (!held || !held->shown)
        return false;
    m_sentAway.erase(_holdKey(held->who));
    if (_claimedElsewhere(*held))
        return true;
    if (held->who.kind == PhoneKind::app)
        m_trust.remember(held->who.kind, held->who.trustId(), held->who.address);
    else
        _rememberStranger(*held);
    join(*held);
    emit changed();
    return true;
}

bool PhoneApproval::deny(quint64 id)
{
    Held *held = _find(id);
    if (!held || !held->shown)
        return false;
    const QString address = held->who.address;
    const qint64 now = m_clock.elapsed();
    if (m_saidNo.size() > 256)
        std::erase_if(m_saidNo, [now](const auto &entry) { return now - entry.second.at > strikeMemoryMs; });
    NoRecord &record = m_saidNo[address];
    record.strikes = record.strikes > 0 && now - record.at <= strikeMemoryMs ? record.strikes + 1 : 1;
    record.at = now;
    const qint64 hold = std::min<qint64>(m_limits.maxDenyHold.count(),
                                         m_limits.denyHold.count() << std::min(record.strikes - 1, 20));
    record.until = now + hold;
    // The No is about the address: whoever else waits from there goes with it.
    std::vector<quint64> fromThere;
    for (const auto &h : m_held)
        if (h->shown && h->who.address == address)
            fromThere.push_back(h->id);
    for (quint64 other : fromThere)
        if (Held *h = _find(other))
            _turnAwayUnderNo(*h, hold);
    _scheduleNoEnd();
    emit changed();
    return true;
}

qint64 PhoneApproval::_noLeft(const QString &address)
{
    const auto found = m_saidNo.find(address);
    if (found == m_saidNo.end())
        return 0;
    return std::max<qint64>(0, found->second.until - m_clock.elapsed());
}

std::vector<SaidNo> PhoneApproval::saidNo() const
{
    std::vector<SaidNo> list;
    const qint64 now = m_clock.elapsed();
    for (const auto &[address, record] : m_saidNo)
        if (record.until > now)
            list.push_back({address, std::chrono::milliseconds(record.until - now)});
    return list;
}

bool PhoneApproval::takeBackNo(const QString &address)
{
    const auto found = m_saidNo.find(address);
    if (found == m_saidNo.end() || found->second.until <= m_clock.elapsed())
        return false;
    m_saidNo.erase(found); // and its repeats: a mistake is not counted against it
    _scheduleNoEnd();
    emit changed();
    return true;
}

void PhoneApproval::_scheduleNoEnd()
{
    const qint64 now = m_clock.elapsed();
    qint64 next = -1;
    for (const auto &entry : m_saidNo)
        if (entry.second.until > now && (next < 0 || entry.second.until < next))
            next = entry.second.until;
    if (next < 0)
        m_noEnds->stop();
    else
        m_noEnds->start(std::chrono::milliseconds(next - now + 1));
}

void PhoneApproval::sendAway(const PhoneIdentity &who)
{
    m_sentAway.insert(_holdKey(who));
    m_trust.forget(who.kind, who.trustId());
}

void PhoneApproval::clear()
{
    const bool anyShown = std::any_of(m_held.begin(), m_held.end(), [](const auto &h) { return h->shown; });
    // Emptying m_held before closing anything means handlers that run meanwhile find no entry and
    // cannot change the list being walked. Denials and sent-away marks are kept.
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

// A browser that has shown no device key can only be told apart by its address.
QString PhoneApproval::_holdKey(const PhoneIdentity &who) const
{
    if (who.kind == PhoneKind::app)
        return QStringLiteral("app ") + who.address;
    return who.device.isEmpty() ? QStringLiteral("browser at ") + who.address : QStringLiteral("browser ") + who.device;
}

} // namespace corvane
