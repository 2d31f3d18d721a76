/*
 * Keeps the table from controller inputs to keys, and the output mode, in memory and mirrors both
 * to the settings store. Each change edits the members first and then goes through _save(), which
 * emits changed() before it writes. load() works the other way round: it replaces the members from
 * the store and emits at the end. Bindings are stored as names and ids, which resolve() turns back
 * into catalogue pointers.
 */
#include "key_mapping_service.h"

#include "settings_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace corvane {

const std::vector<std::pair<PadInput, std::string_view>> &defaultBindings()
{
    static const std::vector<std::pair<PadInput, std::string_view>> bindings = {
        {PadInput::lsUp, "w"},      {PadInput::lsDown, "s"},   {PadInput::lsLeft, "a"},
        {PadInput::lsRight, "d"},   {PadInput::ls, "shiftLeft"}, {PadInput::a, "space"},
        {PadInput::b, "c"},         {PadInput::x, "r"},        {PadInput::y, "f"},
        {PadInput::lb, "q"},        {PadInput::rb, "e"},       {PadInput::du, "up"},
        {PadInput::dd, "down"},     {PadInput::dl, "left"},    {PadInput::dr, "right"},
        {PadInput::start, "esc"},   {PadInput::select, "tab"},
    };
    return bindings;
}

namespace {

constexpr auto modeKey = "output_mode_v1";
constexpr auto bindingsKey = "key_bindings_v1";

// Looks every id up in the catalogue; an unknown id drops only its own entry.
template <typename Pairs>
KeyMappingService::Bindings resolve(const Pairs &pairs)
{
    KeyMappingService::Bindings result;
    for (const auto &[input, id] : pairs)
        if (const KeyDef *key = keysById(id))
            result.emplace_back(input, key);
    return result;
}

// The stored bindings object: member names must be input names, values texts.
// Anything else rejects the object as a whole.
std::optional<std::vector<std::pair<PadInput, std::string>>> parseStoredBindings(const std::string &text)
{
    // ordered_json keeps the members in stored order.
    const auto object = nlohmann::ordered_json::parse(text, nullptr, false);
    // Malformed JSON ends here too: parse() is told not to throw and returns a discarded value,
    // which is no object.
    if (!object.is_object())
        return std::nullopt;
    std::vector<std::pair<PadInput, std::string>> pairs;
    for (const auto &[name, value] : object.items()) {
        const auto input = padInputFromName(name);
        // {"a":5} or an unknown input name rejects everything, and load() then keeps the bindings
        // it had; an unknown key id passes here and is dropped by resolve().
        if (!input || !value.is_string())
            return std::nullopt;
        pairs.emplace_back(*input, value.get<std::string>());
    }
    return pairs;
}

} // namespace

KeyMappingService::KeyMappingService(StoreFactory openStore, QObject *parent)
    : QObject(parent)
    , m_openStore(std::move(openStore))
    , m_bindings(resolve(defaultBindings()))
{
}

std::unique_ptr<QSettings> KeyMappingService::_openStore() const
{
    if (m_openStore)
        return m_openStore();
    return openUserSettings();
}

const KeyDef *KeyMappingService::keyFor(PadInput input) const
{
    const auto it = std::find_if(m_bindings.begin(), m_bindings.end(),
                                 [input](const auto &b) { return b.first == input; });
    return it == m_bindings.end() ? nullptr : it->second;
}

std::vector<const KeyDef *> KeyMappingService::keysFor(const CorvaneState &state) const
{
    std::vector<const KeyDef *> keys;
    for (const auto &[input, key] : m_bindings) {
        // Two inputs may share a key: with lsUp and du both bound to w, holding both gives w once,
        // and letting go of one still leaves it in the list.
        if (isActive(input, state) && std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    return keys;
}

void KeyMappingService::bind(PadInput input, const KeyDef *key)
{
    const auto it = std::find_if(m_bindings.begin(), m_bindings.end(),
                                 [input](const auto &b) { return b.first == input; });
    if (!key) {
        if (it != m_bindings.end())
            m_bindings.erase(it);
    } else if (it != m_bindings.end()) {
        it->second = key; // a re-bound input keeps its place
    } else {
        m_bindings.emplace_back(input, key);
    }
    _save();
}

void KeyMappingService::setMode(OutputMode mode)
{
    m_mode = mode;
    _save();
}

void KeyMappingService::clearAll()
{
    // The store then holds an empty object, which load() reads back as no bindings rather than as
    // the defaults.
    m_bindings.clear();
    _save();
}

void KeyMappingService::setBindings(const Bindings &bindings)
{
    // The argument must be a copy, not the reference bindings() returns, which this would empty
    // before the loop. For an input listed twice the first entry stays.
    m_bindings.clear();
    for (const auto &[input, key] : bindings)
        if (key && !keyFor(input))
            m_bindings.emplace_back(input, key);
    _save();
}

void KeyMappingService::resetDefaults()
{
    m_bindings = resolve(defaultBindings());
    _save();
}

void KeyMappingService::_save()
{
    // Listeners first; the store is written afterwards with the state current now.
    emit changed();

    // Built after the signal: a listener that calls bind() runs a complete save inside the emit,
    // and this one then writes that newer state again.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto &[input, key] : m_bindings)
        object[std::string(padInputName(input))] = std::string(key->id);

    const auto store = _openStore();
    if (!store || !store->isWritable())
        return; // the change stays in memory; there is no retry
    store->setValue(modeKey, QString::fromUtf8(outputModeName(m_mode)));
    store->setValue(bindingsKey, QString::fromStdString(object.dump()));
    store->sync();
}

QCoro::Task<> KeyMappingService::load()
{
    // There is no co_await, so the body runs straight through and changed() is emitted before the
    // call returns.
    const auto store = _openStore();
    if (!store || store->status() != QSettings::NoError)
        co_return; // defaults stay, nobody is told

    const QVariant storedMode = store->value(modeKey);
    // A missing entry gives an invalid variant and the current value stays. Mode and bindings are
    // checked separately, so a bad one does not hold back the other.
    if (storedMode.typeId() == QMetaType::QString) {
        if (const auto mode = outputModeFromName(storedMode.toString().toStdString()))
            m_mode = *mode;
    }

    const QVariant storedBindings = store->value(bindingsKey);
    if (storedBindings.typeId() == QMetaType::QString) {
        if (const auto pairs = parseStoredBindings(storedBindings.toString().toStdString()))
            m_bindings = resolve(*pairs);
    }

    emit changed();
}

} // namespace corvane
