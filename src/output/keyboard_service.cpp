#include "keyboard_service.h"

#include "input_records.h"
#include "library_binding.h"

#include <QLibrary>

#include <algorithm>

namespace corvane {

using win32::InputRecord;
using SendInputExport = win32::user32_export::SendInput;

struct KeyboardService::Impl {
    QLibrary library;
    SendInputExport::Fn send = nullptr;
    std::vector<const KeyDef *> held;

    // One call for all events, so that the system sees releases before presses.
    void sendEvents(const std::vector<const KeyDef *> &releases, const std::vector<const KeyDef *> &presses)
    {
        if (!send)
            return;
        std::vector<InputRecord> records;
        records.reserve(releases.size() + presses.size());
        for (const KeyDef *key : releases)
            records.push_back(win32::keyboardInput(key->scanCode, key->extended, true));
        for (const KeyDef *key : presses)
            records.push_back(win32::keyboardInput(key->scanCode, key->extended, false));
        send(static_cast<std::uint32_t>(records.size()), records.data(), sizeof(InputRecord));
    }
};

KeyboardService::KeyboardService(QString libraryName) : d(std::make_unique<Impl>())
{
    d->library.setFileName(libraryName);
}

KeyboardService::~KeyboardService()
{
    dispose();
}

bool KeyboardService::initialize()
{
    d->send = d->library.load() ? bindExport<SendInputExport>(d->library) : nullptr;
    return d->send != nullptr;
}

void KeyboardService::sync(const std::vector<const KeyDef *> &wanted)
{
    const auto contains = [](const std::vector<const KeyDef *> &set, const KeyDef *key) {
        return std::find(set.begin(), set.end(), key) != set.end();
    };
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

    d->sendEvents(toRelease, toPress);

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
    releaseAll();
    d->send = nullptr;
}

const std::vector<const KeyDef *> &KeyboardService::held() const
{
    return d->held;
}

} // namespace corvane
