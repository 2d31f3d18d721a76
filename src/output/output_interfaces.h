#pragma once
// The platform part of each output service, one small interface per output: the
// services keep the bookkeeping (pads, held keys and buttons, rounding, flags), an
// implementation talks to the system (ViGEmClient and SendInput, or uinput).
#include "corvane_state.h"
#include "key_catalogue.h"
#include "pad_kind.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Which system carries the outputs; pages and the headless runner word their advice by it.
enum class OutputSystem { vigem, uinput };

// The one-time step a user has to take before virtual pads can be made, when one is
// what stops them.
enum class SetupNeed {
    none,
    driver, // the ViGEmBus driver is not installed
    access, // /dev/uinput is there, but this user may not open it
    module, // there is no working /dev/uinput: the uinput module is not loaded
};

// One virtual controller of the bridge (a ViGEmBus target on Windows, a uinput device on
// Linux), of the kind it was plugged as (pad_kind.h), owned by the service. A removed pad
// is never fed, queried or removed again; ask the service for a new one instead.
class VirtualPad {
public:
    virtual ~VirtualPad() = default;
    bool removed() const { return m_removed; }

protected:
    VirtualPad() = default;

private:
    friend class VigemService;
    bool m_removed = false;
    Rumble m_rumble; // what was last passed on from the game
};

// A game's rumble on one pad, as the system reports it.
using RumbleSink = std::function<void(VirtualPad &pad, const Rumble &rumble)>;

// Virtual pads: the bridge (connecting to it), plugging, feeding and unplugging.
class PadOutput {
public:
    struct Connection {
        bool ok = false;
        // The system piece the pads need is missing for us: the ViGEmBus driver, or
        // /dev/uinput (absent or not accessible).
        SetupNeed need = SetupNeed::none;
        // What failed, for the log; empty where the need says it all (the server's set-up
        // advice words it, with the fix).
        std::string failure;
    };

    virtual ~PadOutput() = default;
    virtual OutputSystem system() const = 0;
    virtual std::string_view logTag() const = 0; // "[ViGEm]", "[uinput]"
    // Whether userIndex can ever answer: the player numbering's slot step needs it.
    virtual bool hasSlots() const = 0;

    virtual Connection connect() = 0;
    virtual bool connected() const = 0;
    virtual void disconnect() = 0;
    // A new pad of the kind, or null with the reason in failure.
    virtual std::shared_ptr<VirtualPad> plug(const PadKind &kind, std::string &failure) = 0;
    // Sends a state; the reason when it could not be sent and should be logged.
    virtual std::string feed(VirtualPad &pad, const CorvaneState &state) = 0;
    virtual std::optional<unsigned> userIndex(VirtualPad &pad) = 0;
    virtual void unplug(VirtualPad &pad) = 0;
    // Where the games' rumble on the pads goes; it may come at any later turn of the
    // event loop, never from inside a call of ours.
    virtual void setRumbleSink(RumbleSink sink) = 0;
};

// Key presses and releases: all events of one change in one go, releases first.
class KeyOutput {
public:
    virtual ~KeyOutput() = default;
    virtual bool open() = 0;
    virtual void send(const std::vector<const KeyDef *> &releases, const std::vector<const KeyDef *> &presses) = 0;
    virtual void close() = 0;
};

enum class MouseButton { left, right };

// Mouse events, one injection each.
class MouseOutput {
public:
    virtual ~MouseOutput() = default;
    virtual bool open() = 0;
    virtual void move(std::int32_t dx, std::int32_t dy) = 0;
    virtual void button(MouseButton button, bool down) = 0;
    // units: 120 per wheel notch; positive turns the wheel away from the user.
    virtual void wheel(std::int32_t units) = 0;
    virtual void close() = 0;
};

} // namespace corvane
