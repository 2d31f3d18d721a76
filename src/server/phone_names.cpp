/*
 * Keeps a map from phone id to name in memory and mirrors each change to the settings store when
 * there is one. The constructor fills the map from the store; after that, lookups use the map
 * alone, and setName changes the map, writes the one entry and emits changed(). Names pass through
 * cleaned() whether they come from the store or from a caller, and empty results are not kept.
 */
#include "phone_names.h"

namespace corvane {

namespace {
// Ids are addresses (with dots and colons) or hex fingerprints; hex keeps any id a plain key.
QString keyOf(const QString &trustId) { return QString::fromLatin1(trustId.toUtf8().toHex()); }
QString idOf(const QString &key) { return QString::fromUtf8(QByteArray::fromHex(key.toLatin1())); }
} // namespace

PhoneNames::PhoneNames(StoreFactory openStore, QObject *parent) : QObject(parent), m_openStore(std::move(openStore))
{
    if (!m_openStore)
        return;
    const auto store = m_openStore();
    store->beginGroup(group);
    for (const QString &key : store->childKeys()) {
        const QString id = idOf(key);
        const QString name = cleaned(store->value(key).toString());
        if (!id.isEmpty() && !name.isEmpty())
            m_names[id] = name;
    }
}

QString PhoneNames::nameOf(const QString &trustId) const
{
    const auto found = m_names.find(trustId);
    return found != m_names.end() ? found->second : QString();
}

QString PhoneNames::cleaned(const QString &typed)
{
    QString out;
    for (const QChar c : typed) {
        if (c.isSpace())
            out += QChar(u' ');
        else if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            out += c;
    }
    out = out.simplified();
    if (out.size() > maxLength) {
        out.truncate(maxLength);
        // The cut counts UTF-16 units, so it can fall inside a surrogate pair; a leading half left
        // at the end is removed, giving 31 units.
        if (out.back().isHighSurrogate())
            out.chop(1);
        out = out.trimmed();
    }
    return out;
}

void PhoneNames::setName(const QString &trustId, const QString &name)
{
    if (trustId.isEmpty())
        return;
    const QString clean = cleaned(name);
    // An absent name reads as empty, so clearing a phone that has none stops here, with no write
    // and no signal.
    if (clean == nameOf(trustId))
        return;
    if (clean.isEmpty())
        m_names.erase(trustId);
    else
        m_names[trustId] = clean;
    if (m_openStore) {
        const auto store = m_openStore();
        store->beginGroup(group);
        if (clean.isEmpty())
            store->remove(keyOf(trustId));
        else
            store->setValue(keyOf(trustId), clean);
        store->endGroup();
        store->sync();
    }
    emit changed();
}

void PhoneNames::rename(const QString &from, const QString &to)
{
    const QString name = nameOf(from);
    if (name.isEmpty() || from == to)
        return;
    // A name already stored under the new id is replaced.
    setName(from, {});
    setName(to, name);
}

} // namespace corvane
