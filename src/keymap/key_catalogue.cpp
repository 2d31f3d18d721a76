/*
 * Turns the key position rows into catalogue entries once and answers lookups by id or physical
 * key with pointers into that one table. Rows with an empty id are left out, so
 * keysByPhysical(0x53), Num Lock, gives nullptr although the position table has a row for it.
 */
#include "key_catalogue.h"

#include <deque>
#include <unordered_map>
#include <vector>

namespace corvane {

namespace {

struct Catalogue {
    // A deque keeps every entry where it was first built, so pointers stay valid.
    std::deque<KeyDef> keys;
    std::vector<const KeyDef *> ordered;
    std::unordered_map<std::string_view, const KeyDef *> byId;
    std::unordered_map<std::uint16_t, const KeyDef *> byPhysical;

    Catalogue()
    {
        for (const KeyPosition &position : keyPositions())
            if (!position.id.empty())
                keys.emplace_back(position);
        for (const KeyDef &key : keys) {
            ordered.push_back(&key);
            byId.emplace(key.id, &key);
            byPhysical.emplace(key.physicalKey, &key);
        }
    }
};

const Catalogue &catalogue()
{
    // Built on the first call and not changed afterwards, so callers may keep and compare entry
    // pointers until static destruction at exit.
    static const Catalogue instance;
    return instance;
}

} // namespace

std::span<const KeyDef *const> supportedKeys()
{
    return catalogue().ordered;
}

const KeyDef *keysById(std::string_view id)
{
    const auto &map = catalogue().byId;
    const auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

const KeyDef *keysByPhysical(std::uint16_t hidUsage)
{
    const auto &map = catalogue().byPhysical;
    const auto it = map.find(hidUsage);
    return it == map.end() ? nullptr : it->second;
}

} // namespace corvane
