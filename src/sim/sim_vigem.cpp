// Stand-in for ViGEmClient: a simulated bus with four XInput slots. It exports the
// same C functions (typed from vigem_client_api.h) and records every call.
//
// Environment, read at each call:
//   CORVANE_SIM_DRIVER=missing           vigem_connect answers "bus not found"
//   CORVANE_SIM_CONNECT_CODE=<hex>       vigem_connect answers this code instead
//   CORVANE_SIM_NULL=<export>,…          these allocating exports return null
//   CORVANE_SIM_USER_INDEX_DELAY_MS=<n>  a target's user index appears n ms after
//                                        it was added (default 300)
//   CORVANE_SIM_SLOT_ORDER=<s>,…         slots (0-3) tried in this order when a
//                                        target is added (default 0,1,2,3: the
//                                        lowest free slot)
//   CORVANE_SIM_TRACE=<file>             append one JSON line per call
//
// Tests fire a target's X360 notification through the stand-in's own export
// corvane_sim_fire_x360_notification (sim_vigem.h), from another thread, as the library
// does when a game sets the motors.
//
// Built twice: the variant with CORVANE_SIM_NO_USER_INDEX lacks
// "vigem_target_x360_get_user_index", like older libraries.
#include "sim_trace.h"
#include "hooks/sim_vigem_hooks.h"
#include "vigem_client_api.h"

#include <array>
#include <chrono>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <type_traits>
#include <vector>

using corvane::win32::VigemError;
using corvane::win32::XusbReport;
namespace sim = corvane::sim;

// The header only declares this type, so the program holds pointers it can't look into. A client
// is created unconnected, and vigem_target_add refuses it until vigem_connect succeeds.
struct corvane::win32::VigemClient {
    std::uint64_t id = 0;
    bool connected = false;
};

// One simulated pad. client and slot are set together by vigem_target_add and cleared together by
// unplug, so a target is either in the bus's table with both set or out of it with neither.
struct corvane::win32::VigemTarget {
    std::uint64_t id = 0;
    VigemClient *client = nullptr; // set while plugged in
    int slot = -1;
    // Taken anew at each successful add; the wait for the user index counts from here.
    std::chrono::steady_clock::time_point addedAt;
    // Read and written under notificationLock, together with userData, so a delivery can't see one
    // without the other.
    corvane::win32::X360Notification notification = nullptr;
    void *userData = nullptr;
};

using corvane::win32::VigemClient;
using corvane::win32::VigemTarget;

namespace {

// Codes of the stand-in for its own refusals; the real library has its own.
constexpr VigemError simNotConnected = 0xE0000002u;
constexpr VigemError simNoFreeSlot = 0xE0000003u;
constexpr VigemError simInvalidTarget = 0xE0000004u;
constexpr VigemError simIndexPending = 0xE0000005u;

constexpr int slotCount = 4;
constexpr long defaultIndexDelayMs = 300;

struct Bus {
    std::array<VigemTarget *, slotCount> slots{};
    // Numbers start at 1 because idOf gives 0 for null, which keeps a null pointer distinct from a
    // real object in the trace.
    std::uint64_t nextClient = 1;
    std::uint64_t nextTarget = 1;
};

Bus &bus()
{
    static Bus instance;
    return instance;
}

// Held while a notification is delivered, so that unregistering waits for a call under
// way, as the library's does.
std::mutex &notificationLock()
{
    // The mutex isn't recursive, and unplug, register and unregister take it. A notification that
    // calls one of them on the delivering thread would wait for itself.
    static std::mutex lock;
    return lock;
}

// Eight digits with leading zeros, so kSimNoFreeSlot gives "0xe0000003": ten characters and the
// terminator, which fit the buffer.
std::string hexCode(VigemError code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
    return text;
}

// Names are compared whole and blanks aren't trimmed: in "vigem_alloc, vigem_target_x360_alloc"
// the second item starts with a space and matches nothing.
bool returnsNull(const char *exportName)
{
    std::stringstream list(sim::environment("CORVANE_SIM_NULL"));
    std::string item;
    while (std::getline(list, item, ','))
        if (item == exportName)
            return true;
    return false;
}

std::vector<int> slotOrder()
{
    std::vector<int> order;
    std::stringstream list(sim::environment("CORVANE_SIM_SLOT_ORDER"));
    std::string item;
    while (std::getline(list, item, ',')) {
        char *end = nullptr;
        const long slot = std::strtol(item.c_str(), &end, 10);
        if (end != item.c_str() && slot >= 0 && slot < slotCount)
            order.push_back(static_cast<int>(slot));
    }
    for (int slot = 0; slot < slotCount; ++slot) // slots not named come last, lowest first
        order.push_back(slot);
    return order;
}

#ifndef CORVANE_SIM_NO_USER_INDEX
std::chrono::milliseconds indexDelay()
{
    const std::string text = sim::environment("CORVANE_SIM_USER_INDEX_DELAY_MS");
    char *end = nullptr;
    const long ms = std::strtol(text.c_str(), &end, 10);
    return std::chrono::milliseconds(text.empty() || end == text.c_str() || ms < 0 ? defaultIndexDelayMs : ms);
}
#endif

// Takes a target off the bus without deleting it. It also works on a target that was never added
// or is already out: slot is then -1 and the table is left alone.
void unplug(VigemTarget *target)
{
    if (target->slot >= 0)
        bus().slots[static_cast<std::size_t>(target->slot)] = nullptr;
    target->slot = -1;
    target->client = nullptr;
    // Waits for a delivery under way, so when unplug returns no notification is still running with
    // this target. vigem_target_free relies on that before it deletes.
    const std::lock_guard lock(notificationLock());
    target->notification = nullptr;
    target->userData = nullptr;
}

std::uint64_t idOf(const VigemClient *client) { return client ? client->id : 0; }
std::uint64_t idOf(const VigemTarget *target) { return target ? target->id : 0; }

} // namespace

// A forced null uses up no client number, so the next successful call still gets the next one. The
// caller owns the client and gives it back through vigem_free.
CORVANE_SIM_EXPORT VigemClient *CORVANE_CDECL vigem_alloc()
{
    VigemClient *client = nullptr;
    if (!returnsNull("vigem_alloc"))
        client = new VigemClient{bus().nextClient++, false};
    sim::TraceLine("vigem_alloc").number("client", idOf(client)).write();
    return client;
}

CORVANE_SIM_EXPORT VigemError CORVANE_CDECL vigem_connect(VigemClient *client)
{
    VigemError code = corvane::win32::vigemSuccess;
    const std::string forced = sim::environment("CORVANE_SIM_CONNECT_CODE");
    if (!client)
        code = simNotConnected;
    else if (sim::environment("CORVANE_SIM_DRIVER") == "missing")
        code = corvane::win32::vigemBusNotFound;
    else if (!forced.empty())
        code = static_cast<VigemError>(std::strtoul(forced.c_str(), nullptr, 16));
    if (client && code == corvane::win32::vigemSuccess)
        client->connected = true;
    sim::TraceLine("vigem_connect").number("client", idOf(client)).text("result", hexCode(code)).write();
    return code;
}

CORVANE_SIM_EXPORT VigemTarget *CORVANE_CDECL vigem_target_x360_alloc()
{
    VigemTarget *target = nullptr;
    if (!returnsNull("vigem_target_x360_alloc")) {
        target = new VigemTarget();
        target->id = bus().nextTarget++;
    }
    sim::TraceLine("vigem_target_x360_alloc").number("target", idOf(target)).write();
    return target;
}

CORVANE_SIM_EXPORT VigemError CORVANE_CDECL vigem_target_add(VigemClient *client, VigemTarget *target)
{
    VigemError code = simNoFreeSlot;
    int slot = -1;
    if (!client || !client->connected) {
        code = simNotConnected;
    } else if (!target || target->client) {
        code = simInvalidTarget;
    } else {
        for (int candidate : slotOrder()) {
            if (!bus().slots[static_cast<std::size_t>(candidate)]) {
                slot = candidate;
                break;
            }
        }
        if (slot >= 0) {
            bus().slots[static_cast<std::size_t>(slot)] = target;
            target->client = client;
            target->slot = slot;
            target->addedAt = std::chrono::steady_clock::now();
            code = corvane::win32::vigemSuccess;
        }
    }
    sim::TraceLine line("vigem_target_add");
    line.number("client", idOf(client)).number("target", idOf(target)).text("result", hexCode(code));
    if (slot >= 0)
        line.number("slot", static_cast<std::uint64_t>(slot));
    line.write();
    return code;
}

CORVANE_SIM_EXPORT VigemError CORVANE_CDECL vigem_target_x360_update(VigemClient *client, VigemTarget *target,
                                                                   XusbReport report)
{
    const VigemError code = target && client && target->client == client ? corvane::win32::vigemSuccess
                                                                         : simInvalidTarget;
    sim::TraceLine line("vigem_target_x360_update");
    if (!line.enabled())
        return code;
    line.number("client", idOf(client))
        .number("target", idOf(target))
        .text("report", sim::toHex(&report, sizeof report))
        .text("result", hexCode(code))
        .write();
    return code;
}

// A target that isn't plugged into this client is left as it is, though the call is still traced.
// A removed target stays allocated and can be added again, but its notification is gone and must
// be registered anew.
CORVANE_SIM_EXPORT void CORVANE_CDECL vigem_target_remove(VigemClient *client, VigemTarget *target)
{
    if (target && client && target->client == client)
        unplug(target);
    sim::TraceLine("vigem_target_remove").number("client", idOf(client)).number("target", idOf(target)).write();
}

CORVANE_SIM_EXPORT void CORVANE_CDECL vigem_target_free(VigemTarget *target)
{
    // Written before the delete, because the number is read from the target.
    sim::TraceLine("vigem_target_free").number("target", idOf(target)).write();
    if (!target)
        return;
    // Needed even if the caller skipped vigem_target_remove; otherwise the bus's table would keep
    // a pointer to deleted memory.
    unplug(target);
    delete target;
}

CORVANE_SIM_EXPORT void CORVANE_CDECL vigem_disconnect(VigemClient *client)
{
    if (client) {
        // unplug empties table entries during the loop, which is fine: the array keeps its size
        // and each pointer is copied before its entry is cleared.
        for (VigemTarget *target : bus().slots)
            if (target && target->client == client)
                unplug(target);
        // The client stays allocated and may connect again, but its targets must be added again.
        client->connected = false;
    }
    sim::TraceLine("vigem_disconnect").number("client", idOf(client)).write();
}

CORVANE_SIM_EXPORT void CORVANE_CDECL vigem_free(VigemClient *client)
{
    sim::TraceLine("vigem_free").number("client", idOf(client)).write();
    if (!client)
        return;
    for (VigemTarget *target : bus().slots)
        if (target && target->client == client)
            unplug(target);
    delete client;
}

#ifndef CORVANE_SIM_NO_USER_INDEX
CORVANE_SIM_EXPORT VigemError CORVANE_CDECL vigem_target_x360_get_user_index(VigemClient *client,
                                                                           VigemTarget *target,
                                                                           std::uint32_t *index)
{
    VigemError code = simInvalidTarget;
    if (client && target && index && target->client == client) {
        if (std::chrono::steady_clock::now() - target->addedAt >= indexDelay()) {
            *index = static_cast<std::uint32_t>(target->slot);
            code = corvane::win32::vigemSuccess;
        } else {
            code = simIndexPending;
        }
    }
    sim::TraceLine line("vigem_target_x360_get_user_index");
    line.number("client", idOf(client)).number("target", idOf(target)).text("result", hexCode(code));
    if (code == corvane::win32::vigemSuccess)
        line.number("index", *index);
    line.write();
    return code;
}
#endif

CORVANE_SIM_EXPORT VigemError CORVANE_CDECL vigem_target_x360_register_notification(
    VigemClient *client, VigemTarget *target, corvane::win32::X360Notification notification, void *userData)
{
    VigemError code = simInvalidTarget;
    if (client && target && target->client == client && notification) {
        const std::lock_guard lock(notificationLock());
        target->notification = notification;
        target->userData = userData;
        code = corvane::win32::vigemSuccess;
    }
    sim::TraceLine("vigem_target_x360_register_notification")
        .number("client", idOf(client))
        .number("target", idOf(target))
        .text("result", hexCode(code))
        .write();
    return code;
}

// Returns only once a delivery under way has ended, so the caller may then destroy what userData
// points to. The target needn't be plugged in.
CORVANE_SIM_EXPORT void CORVANE_CDECL vigem_target_x360_unregister_notification(VigemTarget *target)
{
    if (target) {
        const std::lock_guard lock(notificationLock());
        target->notification = nullptr;
        target->userData = nullptr;
    }
    sim::TraceLine("vigem_target_x360_unregister_notification").number("target", idOf(target)).write();
}

// A game set the motors of the target with this number: its notification is called on
// a thread of the bus, as the library calls it.
CORVANE_SIM_EXPORT int CORVANE_CDECL corvane_sim_fire_x360_notification(std::uint64_t targetId, std::uint8_t large,
                                                                        std::uint8_t small, std::uint8_t led)
{
    // Only plugged-in targets are searched, so the number of a removed one delivers nothing and
    // the call returns 0.
    VigemTarget *target = nullptr;
    for (VigemTarget *plugged : bus().slots)
        if (plugged && plugged->id == targetId)
            target = plugged;
    sim::TraceLine line("x360_notification"); // stamped now, before the program hears of it
    int delivered = 0;
    // The join makes the call synchronous: the locals captured by reference outlive the thread,
    // and delivered can be read afterwards without a lock.
    std::thread([&] {
        const std::lock_guard lock(notificationLock());
        // Checked under the lock, so an unregister that finished earlier is respected.
        if (target && target->notification) {
            target->notification(target->client, target, large, small, led, target->userData);
            delivered = 1;
        }
    }).join();
    line.number("target", targetId)
        .number("large", large)
        .number("small", small)
        .number("led", led)
        .number("delivered", static_cast<std::uint64_t>(delivered))
        .write();
    return delivered;
}

// The stand-in implements exactly the declarations the program binds.
namespace vx = corvane::win32::vigem_export;
// A function whose signature drifts from the type the program binds by name stops the build here,
// instead of being called with wrong arguments at run time.
static_assert(std::is_same_v<decltype(&vigem_alloc), vx::Alloc::Fn>);
static_assert(std::is_same_v<decltype(&vigem_connect), vx::Connect::Fn>);
static_assert(std::is_same_v<decltype(&vigem_target_x360_alloc), vx::TargetX360Alloc::Fn>);
static_assert(std::is_same_v<decltype(&vigem_target_add), vx::TargetAdd::Fn>);
static_assert(std::is_same_v<decltype(&vigem_target_x360_update), vx::TargetX360Update::Fn>);
static_assert(std::is_same_v<decltype(&vigem_target_remove), vx::TargetRemove::Fn>);
static_assert(std::is_same_v<decltype(&vigem_target_free), vx::TargetFree::Fn>);
static_assert(std::is_same_v<decltype(&vigem_disconnect), vx::Disconnect::Fn>);
static_assert(std::is_same_v<decltype(&vigem_free), vx::Free::Fn>);
static_assert(std::is_same_v<decltype(&vigem_target_x360_register_notification), vx::TargetX360RegisterNotification::Fn>);
static_assert(std::is_same_v<decltype(&vigem_target_x360_unregister_notification),
                             vx::TargetX360UnregisterNotification::Fn>);
// The same check for the export that only the tests call, against its declaration in sim_vigem.h.
static_assert(std::is_same_v<decltype(&corvane_sim_fire_x360_notification), sim::FireX360Notification::Fn>);
#ifndef CORVANE_SIM_NO_USER_INDEX
// Guarded like the function itself, which doesn't exist in the other variant.
static_assert(std::is_same_v<decltype(&vigem_target_x360_get_user_index), vx::TargetX360GetUserIndex::Fn>);
#endif
