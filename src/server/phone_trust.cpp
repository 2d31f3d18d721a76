/*
 * Holds the ask-first setting, the pairing key and the list of remembered phones in memory, and
 * writes all three back together after a change. load() replaces the defaults with what the store
 * holds and converts old browser entries on the way; the lookups then read memory only. The
 * changing methods end in _save(), which opens the store afresh and rewrites the three values, so
 * a change still counts for this run when nothing can be written. The free functions make, check
 * and compare keys and build the addresses shown to phones.
 */
#include "phone_trust.h"

#include "phone_proof.h"
#include "server_platform.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace corvane {

namespace {
const QString askKey = QStringLiteral("ask_new_phones_v1");
const QString pairingKeyName = QStringLiteral("pairing_key_v1");
const QString rememberedKey = QStringLiteral("remembered_phones_v1");

// Beyond this the oldest is dropped: a list the owner can still read and tidy.
constexpr std::size_t maxRemembered = 64;
constexpr qsizetype keyLength = 22; // 16 bytes in base64url, unpadded

const char *kindName(PhoneKind kind) { return kind == PhoneKind::browser ? "browser" : "app"; }

std::optional<PhoneKind> kindFromName(const std::string &name)
{
    if (name == "browser")
        return PhoneKind::browser;
    if (name == "app")
        return PhoneKind::app;
    return std::nullopt;
}

// Reads the list leniently: an entry that is not an object, has an unknown kind or lacks an id is
// skipped, and the rest are kept. Each converted browser entry adds its old and new id to moved,
// so that data kept under the old id can follow.
std::vector<RememberedPhone> parseRemembered(const QString &text, std::vector<std::pair<QString, QString>> &moved)
{
    std::vector<RememberedPhone> phones;
    // With exceptions turned off, malformed text gives a discarded value, which is not an array,
    // so an empty or damaged setting yields an empty list.
    const nlohmann::json list = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!list.is_array())
        return phones;
    for (const nlohmann::json &entry : list) {
        if (!entry.is_object())
            continue;
        // A missing field and one of the wrong type both read as an empty string, so get() is
        // never called on a non-string.
        const auto string = [&](const char *key) {
            const auto found = entry.find(key);
            return found != entry.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                               : QString();
        };
        const std::optional<PhoneKind> kind = kindFromName(string("kind").toStdString());
        const QString id = string("id");
        if (!kind || id.isEmpty())
            continue;
        QByteArray tip = QByteArray::fromHex(string("tip").toLatin1());
        QString kept = id;
        if (*kind == PhoneKind::browser && tip.size() != 32) {
            // Kept by the secret of earlier versions: its page starts its first chain
            // from that secret, so the chain's anchor is the tip.
            const QByteArray secret = QByteArray::fromHex(id.toLatin1());
            // fromHex skips characters that are not hex digits, so the size alone would let
            // through an id with stray characters; the text must also be exactly 64 lower-case
            // digits.
            if (secret.size() != 32 || !isHexDigest(id.toLatin1()))
                continue;
            tip = chainAnchor(secret);
            kept = QString::fromLatin1(deviceId(tip));
            moved.emplace_back(id, kept);
        }
        // A previous tip of the wrong length is treated as none, and the phone itself is still
        // kept.
        QByteArray before = QByteArray::fromHex(string("before").toLatin1());
        if (*kind != PhoneKind::browser || before.size() != 32)
            before.clear();
        phones.push_back({*kind, kept, string("address"), QDateTime::fromString(string("allowed"), Qt::ISODate),
                          *kind == PhoneKind::browser ? tip : QByteArray(), before});
    }
    // New phones are appended, so the front holds the oldest: of 70 entries the first 6 go.
    if (phones.size() > maxRemembered)
        phones.erase(phones.begin(), phones.end() - maxRemembered);
    return phones;
}

// The phone that gives way when the list is full: the oldest from the address that
// holds most (of those, the one whose phone came first). Whoever has the pairing key
// can be remembered under any number of device keys; this way a flood from a few
// addresses pushes out its own, not the phones the owner allowed from elsewhere.
std::vector<RememberedPhone>::iterator oldestOfBusiestAddress(std::vector<RememberedPhone> &phones)
{
    std::map<QString, int> counts;
    int most = 0;
    for (const RememberedPhone &phone : phones)
        most = std::max(most, ++counts[phone.address]);
    // The list runs oldest first, so the first match is the oldest. With phones from A, B, B, A,
    // both addresses count 2 and the first A is picked.
    return std::find_if(phones.begin(), phones.end(),
                        [&](const RememberedPhone &phone) { return counts[phone.address] == most; });
}
} // namespace

QByteArray newPhoneKey()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    // Four 32-bit words are 16 bytes; at 6 bits a character, 128 bits need 22 characters, the
    // length isPhoneKey expects.
    return QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool isPhoneKey(QByteArrayView text)
{
    return text.size() == keyLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                      || c == '_';
           });
}

// The same hash as deviceSecret, written as hex. This is why parseRemembered can decode an old
// entry's id and use the bytes as the seed of a chain.
QString deviceFingerprint(QByteArrayView deviceKey)
{
    return QString::fromLatin1(QCryptographicHash::hash(deviceKey, QCryptographicHash::Sha256).toHex());
}

bool sameSecret(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length instead of returning at the first one, so the
    // time taken does not show how many leading bytes were right.
    unsigned char differ = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

QString pairingPageAddress(const QString &host, quint16 port, const QByteArrayView key)
{
    return QStringLiteral("http://%1:%2/#pair=%3").arg(host).arg(port).arg(QString::fromLatin1(key));
}

QString browserAddress(const QString &host, quint16 port, bool askBeforeJoining, const QByteArrayView key)
{
    return askBeforeJoining ? pairingPageAddress(host, port, key) : QStringLiteral("http://%1:%2/").arg(host).arg(port);
}

// A key exists from construction on, so pairing works, and pairingKeyMatches has a real key to
// compare with, even if load() finds no usable store.
PhoneTrust::PhoneTrust(StoreFactory openStore) : m_openStore(std::move(openStore)), m_pairingKey(newPhoneKey()) {}

void PhoneTrust::load()
{
    const auto store = m_openStore ? m_openStore() : nullptr;
    if (!store || store->status() != QSettings::NoError)
        return;
    const QString ask = store->value(askKey).toString();
    // Any other text, including a missing value, leaves the setting as it was, which is to ask
    // unless it has been changed.
    if (ask == QLatin1String("false") || ask == QLatin1String("true"))
        m_askFirst = ask == QLatin1String("true");
    const QByteArray key = store->value(pairingKeyName).toString().toLatin1();
    if (isPhoneKey(key))
        m_pairingKey = key;
    m_moved.clear();
    m_remembered = parseRemembered(store->value(rememberedKey).toString(), m_moved);
    // Converted entries are written back at once too, so the stored list holds the public chain
    // ids in place of the old secrets.
    if (!isPhoneKey(key) || !m_moved.empty())
        _save(); // the key made at construction is the one from now on
    else if (QFileInfo::exists(store->fileName()))
        keepOwnerOnly(store->fileName()); // a file written before it was kept private
}

void PhoneTrust::_save()
{
    const auto store = m_openStore ? m_openStore() : nullptr;
    if (!store)
        return;
    // Before anything is written (the store makes its folder as it looks): no moment in
    // which another user could read the key.
    keepOwnerOnly(store->fileName());
    if (!store->isWritable())
        return; // kept in memory for this run
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const RememberedPhone &phone : m_remembered)
        list.push_back({{"kind", kindName(phone.kind)},
                        {"id", phone.id.toStdString()},
                        {"address", phone.address.toStdString()},
                        {"allowed", phone.allowed.toUTC().toString(Qt::ISODate).toStdString()}});
    // Entries were pushed in the order of m_remembered, so index i names the same phone in both
    // lists. Only browsers get a tip, and "before" is left out when empty, which reads back as
    // empty.
    for (std::size_t i = 0; i < m_remembered.size(); ++i)
        if (m_remembered[i].kind == PhoneKind::browser)
        {
            list[i]["tip"] = m_remembered[i].tip.toHex().toStdString();
            if (!m_remembered[i].before.isEmpty())
                list[i]["before"] = m_remembered[i].before.toHex().toStdString();
        }
    store->setValue(askKey, m_askFirst ? QStringLiteral("true") : QStringLiteral("false"));
    store->setValue(pairingKeyName, QString::fromLatin1(m_pairingKey));
    store->setValue(rememberedKey, QString::fromStdString(list.dump()));
    store->sync();
}

void PhoneTrust::setAskFirst(bool ask)
{
    if (ask == m_askFirst)
        return;
    m_askFirst = ask;
    _save();
}

bool PhoneTrust::pairingKeyMatches(QByteArrayView candidate) const { return sameSecret(candidate, m_pairingKey); }

// Remembered phones are untouched: they are known by id, not by this key.
void PhoneTrust::renewPairingKey()
{
    m_pairingKey = newPhoneKey();
    _save();
}

std::vector<RememberedPhone>::iterator PhoneTrust::_find(PhoneKind kind, const QString &id)
{
    return std::find_if(m_remembered.begin(), m_remembered.end(),
                        [&](const RememberedPhone &p) { return p.kind == kind && p.id == id; });
}

// The pointer leads into m_remembered, so it must not be held across a call that adds or removes
// phones, such as remember() or forget().
const RememberedPhone *PhoneTrust::browser(const QString &id) const
{
    for (const RememberedPhone &phone : m_remembered)
        if (phone.kind == PhoneKind::browser && phone.id == id && phone.tip.size() == 32)
            return &phone;
    return nullptr;
}

void PhoneTrust::advance(const QString &id, const QByteArray &tip, const QByteArray &before)
{
    const auto found = _find(PhoneKind::browser, id);
    // An unknown id is ignored, not added. Leaving out before clears an old chain's tip kept
    // earlier, and that alone counts as a change to save.
    if (found == m_remembered.end() || (found->tip == tip && found->before == before))
        return;
    found->tip = tip;
    found->before = before;
    _save();
}

bool PhoneTrust::knows(PhoneKind kind, const QString &id) const
{
    return !id.isEmpty() && std::any_of(m_remembered.begin(), m_remembered.end(), [&](const RememberedPhone &p) {
        return p.kind == kind && p.id == id;
    });
}

void PhoneTrust::remember(PhoneKind kind, const QString &id, const QString &address, const QByteArray &tip)
{
    if (id.isEmpty())
        return;
    const auto found = _find(kind, id);
    if (found != m_remembered.end()) {
        // An empty tip means the caller has none to give, so the stored one stays. An update also
        // keeps the phone's place in the list and its allowed time, so coming back does not make
        // it newer when a place must be freed.
        const bool newTip = !tip.isEmpty() && found->tip != tip;
        if (found->address == address && !newTip)
            return;
        found->address = address;
        if (newTip)
            found->tip = tip;
    } else {
        m_remembered.push_back({kind, id, address, QDateTime::currentDateTimeUtc(), tip});
        // The newcomer is last in the list, so it is never the one dropped: with 65 entries, an
        // earlier phone always matches first.
        if (m_remembered.size() > maxRemembered)
            m_remembered.erase(oldestOfBusiestAddress(m_remembered));
    }
    _save();
}

bool PhoneTrust::forget(PhoneKind kind, const QString &id)
{
    const auto found = _find(kind, id);
    if (found == m_remembered.end())
        return false;
    // Erasing makes the iterator invalid, so found is not used after this.
    m_remembered.erase(found);
    _save();
    return true;
}

} // namespace corvane
