#pragma once

#include "corvane_state.h"
#include "output_interfaces.h"
#include "output_log.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// Virtual Xbox 360 controllers: through ViGEmClient on Windows, uinput on Linux (the
// PadOutput). Every failure is caught here, logged as one "[ViGEm] …" or "[uinput] …"
// line and turned into a result or a flag; nothing is thrown to callers.
class VigemService {
public:
    using LogSink = corvane::LogSink;

    // ViGEmClient loaded by this file name; log defaults to one line on standard output.
    explicit VigemService(QString libraryName = QStringLiteral("ViGEmClient.dll"), LogSink log = {});
    explicit VigemService(std::unique_ptr<PadOutput> output, LogSink log = {});
    ~VigemService();
    VigemService(const VigemService &) = delete;
    VigemService &operator=(const VigemService &) = delete;

    bool initialize();
    std::shared_ptr<VirtualPad> addPad();
    void update(const std::shared_ptr<VirtualPad> &pad, const CorvaneState &state);
    std::optional<unsigned> userIndex(const std::shared_ptr<VirtualPad> &pad);
    void removePad(const std::shared_ptr<VirtualPad> &pad); // safe to call twice
    void dispose();
    bool reinitialize();

    bool available() const;
    // ViGEmBus: the bus was not found. uinput: /dev/uinput is absent or not
    // accessible. Either way the user has a one-time set-up step to do.
    bool driverMissing() const;
    // Which one-time step that is (none when something else stopped the pads).
    SetupNeed setupNeed() const;
    // Whether one more pad could be made now (all four may be taken).
    bool hasRoom() const;
    std::size_t padCount() const;

    // A game changed the rumble of one of our pads (ViGEmBus's notification, or the force
    // feedback of a uinput pad); told only of changes. A pad removed while it rumbled is
    // told a stop first.
    using RumbleHandler = std::function<void(const std::shared_ptr<VirtualPad> &pad, const Rumble &rumble)>;
    void setRumbleHandler(RumbleHandler handler);
    OutputSystem system() const;
    // Whether the system gives pads a controller slot (userIndex) that player
    // numbers follow; uinput has no such thing.
    bool hasSlots() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace corvane
