#include "vigem_service.h"

#include "phone_limits.h"
#include "outputs_vigem.h"

#include <algorithm>
#include <vector>

namespace corvane {

namespace {
constexpr std::size_t maxPads = maxPlayers; // one controller for each player
} // namespace

struct VigemService::Impl {
    std::unique_ptr<PadOutput> output;
    LogSink log;
    std::vector<std::shared_ptr<VirtualPad>> pads; // in insertion order
    bool available = false;
    SetupNeed need = SetupNeed::none; // of the last initialisation
    RumbleHandler rumbleHandler;

    // Stores the value even when no handler is set, so a handler set later first hears of the next
    // change.
    void passOn(const std::shared_ptr<VirtualPad> &pad, const Rumble &rumble)
    {
        if (pad->m_rumble == rumble)
            return;
        pad->m_rumble = rumble;
        if (rumbleHandler)
            rumbleHandler(pad, rumble);
    }

    void logLine(std::string_view what, const std::string &description)
    {
        log(std::string(output->logTag()) + " " + std::string(what) + description);
    }
};

VigemService::VigemService(QString libraryName, LogSink log)
    : VigemService(makeVigemClientOutput(libraryName), std::move(log))
{
}

VigemService::VigemService(std::unique_ptr<PadOutput> output, LogSink log) : d(std::make_unique<Impl>())
{
    d->output = std::move(output);
    d->log = log ? std::move(log) : LogSink(printLogLine);
    d->output->setRumbleSink([impl = d.get()](VirtualPad &pad, const Rumble &rumble) {
        // The sink gets a bare reference, while the handler takes a shared pointer, so that is
        // looked up in the list.
        const auto it = std::find_if(impl->pads.begin(), impl->pads.end(),
                                     [&](const std::shared_ptr<VirtualPad> &p) { return p.get() == &pad; });
        if (it != impl->pads.end() && !pad.m_removed) // a late word about a pad we let go is dropped
            impl->passOn(*it, rumble);
    });
}

VigemService::~VigemService()
{
    // Cleared before dispose, because removePad would pass a last rumble to it.
    d->rumbleHandler = {}; // whoever listened may be gone already
    dispose();
}

bool VigemService::initialize()
{
    const PadOutput::Connection connection = d->output->connect();
    d->need = connection.ok ? SetupNeed::none : connection.need;
    if (connection.ok) {
        d->available = true;
        return true;
    }
    d->available = false;
    if (!connection.failure.empty())
        d->logLine("init failed: ", connection.failure);
    return false;
}

std::shared_ptr<VirtualPad> VigemService::addPad()
{
    if (!d->available || !d->output->connected() || d->pads.size() >= maxPads)
        return {};
    std::string failure;
    std::shared_ptr<VirtualPad> pad = d->output->plug(xbox360Pad, failure); // the one kind of pad
    if (!pad) {
        d->logLine("addPad failed: ", failure);
        return {};
    }
    d->pads.push_back(pad);
    return pad;
}

void VigemService::update(const std::shared_ptr<VirtualPad> &pad, const CorvaneState &state)
{
    if (!pad || pad->m_removed || !d->available || !d->output->connected())
        return;
    const std::string failure = d->output->feed(*pad, state);
    if (!failure.empty())
        d->logLine("update error: ", failure);
}

std::optional<unsigned> VigemService::userIndex(const std::shared_ptr<VirtualPad> &pad)
{
    if (!pad || pad->m_removed || !d->output->connected())
        return std::nullopt;
    return d->output->userIndex(*pad);
}

void VigemService::removePad(const std::shared_ptr<VirtualPad> &pad)
{
    if (!pad || pad->m_removed)
        return;
    // Ends any rumble still on while the pad is in the list; if the last one was already Rumble{},
    // the handler hears nothing.
    d->passOn(pad, Rumble{});
    pad->m_removed = true;
    std::erase(d->pads, pad);
    if (d->output->connected())
        d->output->unplug(*pad);
}

void VigemService::dispose()
{
    // A copy, because removePad erases from the list while this loop walks it.
    const auto snapshot = d->pads;
    for (const auto &pad : snapshot)
        removePad(pad);
    // Comes after the removals, since removePad skips the unplug once the output is disconnected.
    if (d->available && d->output->connected()) {
        d->output->disconnect();
        d->available = false;
    }
}

bool VigemService::reinitialize()
{
    // Pads from before stay removed, so callers have to add new ones afterwards.
    dispose();
    return initialize();
}

void VigemService::setRumbleHandler(RumbleHandler handler) { d->rumbleHandler = std::move(handler); }

bool VigemService::available() const { return d->available; }
bool VigemService::driverMissing() const { return d->need != SetupNeed::none; }
SetupNeed VigemService::setupNeed() const { return d->need; }
bool VigemService::hasRoom() const
{
    return d->available && d->output->connected() && d->pads.size() < maxPads;
}
std::size_t VigemService::padCount() const { return d->pads.size(); }
OutputSystem VigemService::system() const { return d->output->system(); }
bool VigemService::hasSlots() const { return d->output->hasSlots(); }

} // namespace corvane
