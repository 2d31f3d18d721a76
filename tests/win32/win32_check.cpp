// Runs under Wine: loads the MinGW-built stand-in libraries by file name and calls them
// through the program's own function-pointer declarations, the report passed by
// value, then checks the raw bytes the stand-ins recorded. Prints PASS or FAIL.
#include "corvane_sim_paths.h"
#include "input_records.h"
#include "sim_vigem_hooks.h"
#include "vigem_client_api.h"

#include <windows.h>
#include <xinput.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace corvane::win32;
namespace vx = vigem_export;

namespace {

int g_checks = 0;
int g_failures = 0;

// The do/while makes the macro one statement, so it can stand under an if without braces. A
// failure is counted and printed but does not leave the function, so callers return by themselves
// where going on would use a null pointer.
#define CHECK(condition)                                                                 \
    do {                                                                                 \
        ++g_checks;                                                                      \
        if (!(condition)) {                                                              \
            ++g_failures;                                                                \
            std::printf("FAIL %s:%d: %s\n", __FILE__, __LINE__, #condition);             \
        }                                                                                \
    } while (0)

// The Export type supplies both the name to look up and the type to call it with, so the two
// cannot be paired wrongly at the call. A missing export gives null, which checkWithoutUserIndex
// relies on.
template <class Export>
typename Export::Fn bind(HMODULE module)
{
    // Through the generic function-pointer type, so the compiler sees no mismatch.
    return reinterpret_cast<typename Export::Fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, Export::name)));
}

// Must stay the same name as in the CORVANE_SIM_TRACE setting in main, or the checks would read a
// file that is not being written.
const char traceFileName[] = "win32_check_trace.jsonl";

// Reads the file afresh on each call, so it returns what has been recorded so far in the whole
// run. The key includes the quotes around the name, so "vigem_free" does not also match
// "vigem_target_free".
std::vector<std::string> traceLines(const char *call)
{
    std::vector<std::string> lines;
    std::ifstream in(traceFileName);
    const std::string key = std::string("\"call\":\"") + call + "\"";
    for (std::string line; std::getline(in, line);)
        if (line.find(key) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// The text of a string member ("key":"value") of a trace line.
std::string textField(const std::string &line, const char *key)
{
    const std::string marker = std::string("\"") + key + "\":\"";
    const auto start = line.find(marker);
    if (start == std::string::npos)
        return {};
    const auto from = start + marker.size();
    // The value ends at the next quote; escaped quotes are not handled. Without a closing quote
    // the rest of the line is returned.
    return line.substr(from, line.find('"', from) - from);
}

// What the bus told our notification, and on which thread.
struct Heard {
    int calls = 0;
    std::uint8_t largeMotor = 0; // (windows.h may define "small")
    std::uint8_t smallMotor = 0;
    void *userData = nullptr;
    VigemTarget *target = nullptr;
    DWORD thread = 0;
};

// The user data pointer is the only link back to the Heard object, so that object must live as
// long as the registration does.
void CORVANE_WINAPI onNotification(VigemClient *, VigemTarget *target, std::uint8_t largeMotor,
                                   std::uint8_t smallMotor, std::uint8_t, void *userData)
{
    auto *heard = static_cast<Heard *>(userData);
    ++heard->calls;
    heard->largeMotor = largeMotor;
    heard->smallMotor = smallMotor;
    heard->userData = userData;
    heard->target = target;
    heard->thread = GetCurrentThreadId();
}

void checkVirtualController()
{
    HMODULE module = LoadLibraryA(corvane::sim::vigemLibraryName); // bare name: the program's folder first
    CHECK(module != nullptr);
    if (!module)
        return;
    const auto alloc = bind<vx::Alloc>(module);
    const auto connect = bind<vx::Connect>(module);
    const auto targetAlloc = bind<vx::TargetX360Alloc>(module);
    const auto targetAdd = bind<vx::TargetAdd>(module);
    const auto update = bind<vx::TargetX360Update>(module);
    const auto targetRemove = bind<vx::TargetRemove>(module);
    const auto targetFree = bind<vx::TargetFree>(module);
    const auto disconnect = bind<vx::Disconnect>(module);
    const auto freeClient = bind<vx::Free>(module);
    const auto userIndex = bind<vx::TargetX360GetUserIndex>(module);
    const auto registerNotification = bind<vx::TargetX360RegisterNotification>(module);
    const auto unregisterNotification = bind<vx::TargetX360UnregisterNotification>(module);
    const auto fire = bind<corvane::sim::FireX360Notification>(module);
    // Every pointer is tested before the first call, since calling through a null one would crash
    // the check instead of reporting a failure.
    const bool bound = alloc && connect && targetAlloc && targetAdd && update && targetRemove && targetFree &&
                       disconnect && freeClient && userIndex && registerNotification && unregisterNotification && fire;
    CHECK(bound);
    if (!bound)
        return;

    VigemClient *client = alloc();
    CHECK(client != nullptr);
    // The calls build on each other: a connected client, then a target added to it, and only then
    // its index, reports and notification.
    CHECK(connect(client) == vigemSuccess);
    VigemTarget *target = targetAlloc();
    CHECK(target != nullptr);
    CHECK(targetAdd(client, target) == vigemSuccess);
    // Starts at a value other than the expected 2, so a call that reports success without writing
    // the index is caught.
    std::uint32_t index = 99;
    CHECK(userIndex(client, target, &index) == vigemSuccess);
    CHECK(index == 2); // CORVANE_SIM_SLOT_ORDER=2

    XusbReport report;
    // The fields get differing values, with both signs and both ends of the stick range, so
    // swapped fields or a wrong byte order would show.
    report.buttons = 0xF3FF;
    report.leftTrigger = 0x80;
    report.rightTrigger = 0xFF;
    report.thumbLX = -32767;
    report.thumbLY = 32767;
    report.thumbRX = 1;
    report.thumbRY = -2;
    CHECK(update(client, target, report) == vigemSuccess);

    // The same bytes read as the XInput gamepad report.
    XINPUT_GAMEPAD gamepad;
    std::memcpy(&gamepad, &report, sizeof gamepad);
    CHECK(gamepad.wButtons == 0xF3FF && gamepad.bLeftTrigger == 0x80 && gamepad.bRightTrigger == 0xFF);
    CHECK(gamepad.sThumbLX == -32767 && gamepad.sThumbLY == 32767 && gamepad.sThumbRX == 1 &&
          gamepad.sThumbRY == -2);

    // The X360 notification: registered with user data, called on a thread of the bus
    // with the motors, and no more once unregistered.
    Heard heard;
    CHECK(registerNotification(client, target, &onNotification, &heard) == vigemSuccess);
    const auto adds = traceLines("vigem_target_add");
    CHECK(adds.size() == 1);
    // The hook takes the number the trace gave the target, not its pointer. The marker "target":
    // is 9 characters long, so parsing starts at the first digit and stops after the last; with no
    // line recorded the id is 0.
    const std::uint64_t id = adds.empty() ? 0 : std::strtoull(adds[0].substr(adds[0].find("\"target\":") + 9).c_str(), nullptr, 10);
    // The hook returns 1 while the notification is registered and 0 once it is not, as the second
    // call below shows.
    CHECK(fire(id, 200, 7, 1) == 1);
    CHECK(heard.calls == 1 && heard.largeMotor == 200 && heard.smallMotor == 7);
    CHECK(heard.userData == &heard && heard.target == target);
    CHECK(heard.thread != 0 && heard.thread != GetCurrentThreadId()); // the bus's own thread
    unregisterNotification(target);
    CHECK(fire(id, 1, 1, 1) == 0);
    CHECK(heard.calls == 1);

    // Taken down in reverse order: the target leaves the bus before it is freed, and the client
    // disconnects before it is freed.
    targetRemove(client, target);
    targetFree(target);
    disconnect(client);
    freeClient(client);

    const auto updates = traceLines("vigem_target_x360_update");
    CHECK(updates.size() == 1);
    // Fields in order, low byte first: F3FF is fff3, the triggers 80 and ff, -32767 (8001) is
    // 0180, 32767 is ff7f, 1 is 0100 and -2 (FFFE) is feff.
    if (!updates.empty())
        CHECK(textField(updates[0], "report") == "fff380ff0180ff7f0100feff");
    CHECK(traceLines("vigem_free").size() == 1);
}

// Only looks up exports in the library variant and calls none of them, so it adds no calls to
// those counted from the trace.
void checkWithoutUserIndex()
{
    HMODULE module = LoadLibraryA(corvane::sim::vigemNoIndexLibraryName);
    CHECK(module != nullptr);
    if (!module)
        return;
    CHECK(bind<vx::Alloc>(module) != nullptr);
    CHECK(bind<vx::TargetX360Update>(module) != nullptr);
    CHECK(bind<vx::TargetX360GetUserIndex>(module) == nullptr);
}

void checkSendInput()
{
    HMODULE module = LoadLibraryA(corvane::sim::inputLibraryName);
    CHECK(module != nullptr);
    if (!module)
        return;
    const auto send = bind<user32_export::SendInput>(module);
    CHECK(send != nullptr);
    if (!send)
        return;

    // One record of each kind: scan code 28 with the extended flag, a relative move, and a wheel
    // turn of -240, which is two notches of 120.
    InputRecord records[] = {keyboardInput(28, true, false),
                             mouseInput(mouse_flag::move | mouse_flag::moveNoCoalesce, -5, 7),
                             mouseInput(mouse_flag::wheel, 0, 0, -240)};
    CHECK(send(3, records, sizeof(InputRecord)) == 3);

    // The records read as the system's INPUT structures.
    INPUT inputs[3];
    // The copy takes its size from the system's structures, so InputRecord must match INPUT in
    // size and layout, or the second and third entries would be read from the wrong place.
    std::memcpy(inputs, records, sizeof inputs);
    CHECK(inputs[0].type == INPUT_KEYBOARD && inputs[0].ki.wVk == 0 && inputs[0].ki.wScan == 28);
    CHECK(inputs[0].ki.dwFlags == (KEYEVENTF_SCANCODE | KEYEVENTF_EXTENDEDKEY) && inputs[0].ki.dwExtraInfo == 0);
    CHECK(inputs[1].type == INPUT_MOUSE && inputs[1].mi.dx == -5 && inputs[1].mi.dy == 7);
    CHECK(inputs[1].mi.dwFlags == (MOUSEEVENTF_MOVE | MOUSEEVENTF_MOVE_NOCOALESCE));
    // mouseData is unsigned, so -240 is stored as FFFFFF10 and has to be cast back before
    // comparing.
    CHECK(static_cast<LONG>(inputs[2].mi.mouseData) == -2 * WHEEL_DELTA && inputs[2].mi.dwFlags == MOUSEEVENTF_WHEEL);

    const auto calls = traceLines("SendInput");
    CHECK(calls.size() == 1);
    if (!calls.empty()) {
        // On 64-bit Windows an INPUT is 40 bytes: 4 for the type, 4 of padding and 32 for the
        // union.
        CHECK(calls[0].find("\"size\":40") != std::string::npos);
        // The keyboard record as raw bytes: type 1, padding, virtual key 0, scan code 1c (28),
        // then flags 09, which is scan code (8) plus extended key (1). The rest is zero.
        CHECK(calls[0].find("\"010000000000000000001c0009000000000000000000000000000000000000000000000000000000\"") !=
              std::string::npos);
    }
}

} // namespace

int main()
{
    // The checks expect exact numbers of recorded calls, so lines left from an earlier run would
    // make them fail.
    std::remove(traceFileName);
    _putenv("CORVANE_SIM_TRACE=win32_check_trace.jsonl");
    _putenv("CORVANE_SIM_USER_INDEX_DELAY_MS=0");
    _putenv("CORVANE_SIM_SLOT_ORDER=2");

    checkVirtualController();
    checkWithoutUserIndex();
    checkSendInput();

    // The exit code follows the failure count, so a caller need not read the printed text.
    if (g_failures == 0) {
        std::printf("win32 check: PASS (%d checks)\n", g_checks);
        return 0;
    }
    std::printf("win32 check: FAIL (%d of %d checks failed)\n", g_failures, g_checks);
    return 1;
}
