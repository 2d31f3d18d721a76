/*
 * Turns a wanted set of keys into the releases and presses that lead there from the held set,
 * which sync() keeps between calls. Releasing everything is a sync() to the empty set, so it
 * follows the same path.
 */
#include "keyboard_service.h"

#include "outputs_vigem.h"

#include <algorithm>

namespace corvane {

struct KeyboardService::Impl {
    std::unique_ptr<KeyOutput> output;
    bool open = false;
    std::vector<const KeyDef *> held;
};

KeyboardService::KeyboardService(QString libraryName) : KeyboardService(makeSendInputKeys(libraryName)) {}

KeyboardService::KeyboardService(std::unique_ptr<KeyOutput> output) : d(std::make_unique<Impl>())
{
    d->output = std::move(output);
}

KeyboardService::~KeyboardService()
{
    dispose();
}

bool KeyboardService::initialize()
{
    d->open = d->output->open();
    return d->open;
}

void KeyboardService::sync(const std::vector<const KeyDef *> &wanted)
{
    const auto contains = [](const std::vector<const KeyDef *> &set, const KeyDef *key) {
        return std::find(set.begin(), set.end(), key) != set.end();
    };
    // With w and a held and a and d wanted, w is released, d is pressed and a is left alone; held
    // becomes a, d. Null entries in wanted are skipped.
    std::vector<const KeyDef *> toRelease;
    for (const KeyDef *key : d->held)
        if (!contains(wanted, key))
            toRelease.push_back(key);
    std::vector<const KeyDef *> toPress;
    for (const KeyDef *key : wanted)
        if (key && !contains(d->held, key) && !contains(toPress, key))
            toPress.push_back(key);
    if (toRelease.empty() && toPress.empty())
        return;

    if (d->open)
        d->output->send(toRelease, toPress);

    // Kept up to date even when nothing could be sent, so a later release still
    // covers every key we meant to hold.
    std::erase_if(d->held, [&](const KeyDef *key) { return contains(toRelease, key); });
    d->held.insert(d->held.end(), toPress.begin(), toPress.end());
}

void KeyboardService::releaseAll()
{
    sync({});
}

void KeyboardService::dispose()
{
    // Must come before the close, as sync() sends only while open is true. A second call, such as
    // the destructor's, finds nothing held and nothing open.
    releaseAll();
    if (d->open)
        d->output->close();
    d->open = false;
}

const std::vector<const KeyDef *> &KeyboardService::held() const
{
    return d->held;
}

} // namespace corvane
