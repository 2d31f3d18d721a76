/*
 * Plays the kernel's part of uinput inside the process, so virtual devices can be created, written
 * to and given force feedback without /dev/uinput. A descriptor gathers capability bits, axes and
 * an identity until creation gives it a device number; creation, event writes and destruction each
 * leave a trace line. Feedback runs the other way: the game functions store a numbered request and
 * queue an event, the program reads the event, fetches the request with a BEGIN call and answers
 * it with the matching END call, and gameAnswer then shows the result. Both sides share the global
 * maps without a lock, so their calls must not overlap.
 */
#include "sim_uinput.h"

#include "sim_trace.h"

#include <linux/input.h>
#include <linux/uinput.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace corvane::sim {

namespace {

// Device numbers are unique in the process, so the lines of several devices (pads,
// keyboard, mouse) can be told apart in one trace.
std::atomic<int> g_nextDevice{1};

// Gives JSON text for TraceLine::json: {1, 30, 1} becomes [1,30,1], and an empty list becomes [].
std::string numberList(const std::vector<int> &values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        out += std::to_string(values[i]);
    }
    out.push_back(']');
    return out;
}

// The kernel's side of one device's force feedback: what games uploaded, and what waits
// to be read by the program. Reached by the device's number from the game functions.
struct FeedbackQueue {
    int device = 0;
    // Sized at creation from ff_effects_max. A slot turns true when the program accepts an upload,
    // not when the game asks for one.
    std::vector<bool> uploaded; // one per effect slot
    // Runs parallel to uploaded. An entry counts only while its slot is marked there, since an
    // erase clears the mark and leaves the effect behind.
    std::vector<ff_effect> effects;
    std::deque<input_event> waiting;
    int wakeRead = -1; // readable while something waits
    int wakeWrite = -1;

    // Queues the event first and then puts a byte in the pipe, so whoever is woken by the pipe
    // finds something to read.
    void post(std::uint16_t type, std::uint16_t code, std::int32_t value)
    {
        input_event event;
        std::memset(&event, 0, sizeof event);
        event.type = type;
        event.code = code;
        event.value = value;
        waiting.push_back(event);
        const char byte = 1;
        // The result can be ignored: if the pipe is full it is readable already, which is all the
        // byte is for.
        [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
    }
};

// One upload or erase asked for by a game. It is open while answer is empty and gets its answer
// from the END call, or from withdraw when the device goes first.
struct GameRequest {
    int device = 0;
    bool upload = true;
    ff_effect effect{};
    // The effect being replaced; stays zeroed when the upload takes a new slot.
    ff_effect old{};
    int effectId = -1;
    std::optional<int> answer;
};

// The pointers don't own: each queue belongs to its Pending, so an entry must be gone before that
// Pending is erased.
std::map<int, FeedbackQueue *> g_queues;  // by device number, while the device exists
// Answered requests stay here, so a game can ask for the result at any later time.
std::map<int, GameRequest> g_requests;     // by request number
int g_nextRequest = 1;

// What one descriptor has gathered. Bits, axes and identity must be set before UI_DEV_CREATE,
// which traces them as they stand at that moment.
struct Pending {
    std::vector<int> types;
    std::vector<int> keys;
    std::vector<int> relative;
    std::vector<int> feedback;
    std::vector<std::vector<int>> axes; // code, min, max, fuzz, flat
    uinput_setup identity{};
    bool hasIdentity = false;
    int device = 0; // once created
    std::unique_ptr<FeedbackQueue> queue;
};

// The requests of a device that is going away fail, as the kernel fails them.
void withdraw(int device)
{
    // From here on queueOf finds nothing, so new game calls on this device fail. Requests already
    // answered keep their answer.
    g_queues.erase(device);
    for (auto &[number, request] : g_requests)
        if (request.device == device && !request.answer)
            request.answer = -ENODEV;
}

// Finds a request only if device, kind and number all fit and it is still open. A second END for
// the same number therefore gets -EINVAL instead of changing the first answer.
GameRequest *waitingRequest(int device, std::uint32_t number, bool upload)
{
    const auto it = g_requests.find(static_cast<int>(number));
    if (it == g_requests.end() || it->second.device != device || it->second.upload != upload || it->second.answer)
        return nullptr;
    return &it->second;
}

// TraceLine::number takes an unsigned value, so a result such as -22 would come out as a huge
// number; this text goes through json instead.
std::string signedNumber(int value) { return std::to_string(value); }

// Environment knob CORVANE_SIM_UINPUT: "missing" (no /dev/uinput), "denied" (no
// permission), "broken" (devices are created, every write fails as after removal).
class SimulatedUinput final : public uinput::UinputSystem {
public:
    int open() override
    {
        // Read at every open, so a test can change the mode between two opens.
        const std::string mode = environment("CORVANE_SIM_UINPUT");
        if (mode == "missing")
            return -ENOENT;
        if (mode == "denied")
            return -EACCES;
        // Not a descriptor of the system, just a key into m_open: it works with this object's
        // methods and must not be handed to poll or ::read.
        const int fd = m_nextFd++;
        Pending &p = m_open[fd];
        p.queue = std::make_unique<FeedbackQueue>();
        int pipe[2];
        // Must not block, because read empties the pipe until nothing is left. If no pipe can be
        // made, opening still succeeds and both ends stay -1.
        if (::pipe2(pipe, O_NONBLOCK | O_CLOEXEC) == 0) {
            p.queue->wakeRead = pipe[0];
            p.queue->wakeWrite = pipe[1];
        }
        return fd;
    }

    int control(int fd, unsigned long request, int value) override
    {
        const auto it = m_open.find(fd);
        if (it == m_open.end())
            return -EBADF;
        Pending &p = it->second;
        switch (request) {
        case UI_SET_EVBIT: p.types.push_back(value); return 0;
        case UI_SET_KEYBIT: p.keys.push_back(value); return 0;
        case UI_SET_RELBIT: p.relative.push_back(value); return 0;
        case UI_SET_FFBIT: p.feedback.push_back(value); return 0;
        // Accepted without a record; the axes in the trace come from UI_ABS_SETUP.
        case UI_SET_ABSBIT: return 0;
        case UI_DEV_CREATE: return _create(p);
        case UI_DEV_DESTROY:
            if (p.device == 0)
                return -EINVAL;
            TraceLine("uinput_destroy").number("device", static_cast<std::uint64_t>(p.device)).write();
            // Needs the number, so it comes before the reset to 0, which marks the descriptor as
            // having no device.
            withdraw(p.device);
            p.device = 0;
            return 0;
        default: return -EINVAL;
        }
    }

    int control(int fd, unsigned long request, const void *record) override
    {
        const auto it = m_open.find(fd);
        if (it == m_open.end())
            return -EBADF;
        Pending &p = it->second;
        if (request == UI_DEV_SETUP) {
            std::memcpy(&p.identity, record, sizeof p.identity);
            p.hasIdentity = true;
            return 0;
        }
        if (request == UI_ABS_SETUP) {
            uinput_abs_setup abs;
            std::memcpy(&abs, record, sizeof abs);
            p.axes.push_back({abs.code, abs.absinfo.minimum, abs.absinfo.maximum, abs.absinfo.fuzz, abs.absinfo.flat});
            return 0;
        }
        return -EINVAL;
    }

    long write(int fd, const void *data, std::size_t size) override
    {
        const auto it = m_open.find(fd);
        if (it == m_open.end())
            return -EBADF;
        // Events are taken only after creation and only as whole input_event records.
        if (it->second.device == 0 || size % sizeof(input_event) != 0)
            return -EINVAL;
        // Looked up at each write, so a device that worked so far can start to fail in the middle
        // of a run.
        if (environment("CORVANE_SIM_UINPUT") == "broken")
            return -ENODEV;
        std::string events = "[";
        const auto *records = static_cast<const input_event *>(data);
        for (std::size_t i = 0; i < size / sizeof(input_event); ++i) {
            if (i > 0)
                events.push_back(',');
            // The time stamp is left out: a key press shows as [1,30,1], that is type, code and
            // value.
            events += numberList({records[i].type, records[i].code, records[i].value});
        }
        events.push_back(']');
        TraceLine("uinput_write")
            .number("device", static_cast<std::uint64_t>(it->second.device))
            .json("events", events)
            .write();
        return static_cast<long>(size);
    }

    // BEGIN copies the stored request into the caller's record and leaves it open; END takes
    // retval from the record and closes it. Both find the request by the request_id that the
    // caller filled in.
    int exchange(int fd, unsigned long request, void *record) override
    {
        const auto it = m_open.find(fd);
        if (it == m_open.end())
            return -EBADF;
        const int device = it->second.device;
        switch (request) {
        case UI_BEGIN_FF_UPLOAD: {
            auto *upload = static_cast<uinput_ff_upload *>(record);
            const GameRequest *r = waitingRequest(device, upload->request_id, true);
            if (!r)
                return -EINVAL;
            upload->effect = r->effect;
            upload->old = r->old;
            return 0;
        }
        case UI_END_FF_UPLOAD: {
            const auto *upload = static_cast<const uinput_ff_upload *>(record);
            GameRequest *r = waitingRequest(device, upload->request_id, true);
            if (!r)
                return -EINVAL;
            r->answer = upload->retval;
            FeedbackQueue &queue = *it->second.queue;
            // A refused upload leaves the slot as it was: free for a new effect, or still holding
            // the earlier one for an update.
            if (upload->retval == 0) {
                queue.uploaded[static_cast<std::size_t>(r->effectId)] = true;
                queue.effects[static_cast<std::size_t>(r->effectId)] = r->effect;
            }
            TraceLine("uinput_ff_upload")
                .number("device", static_cast<std::uint64_t>(device))
                .number("request", upload->request_id)
                .number("id", static_cast<std::uint64_t>(r->effectId))
                .number("type", r->effect.type)
                .json("retval", signedNumber(upload->retval))
                .write();
            return 0;
        }
        case UI_BEGIN_FF_ERASE: {
            auto *erase = static_cast<uinput_ff_erase *>(record);
            const GameRequest *r = waitingRequest(device, erase->request_id, false);
            if (!r)
                return -EINVAL;
            erase->effect_id = static_cast<std::uint32_t>(r->effectId);
            return 0;
        }
        case UI_END_FF_ERASE: {
            const auto *erase = static_cast<const uinput_ff_erase *>(record);
            GameRequest *r = waitingRequest(device, erase->request_id, false);
            if (!r)
                return -EINVAL;
            r->answer = erase->retval;
            if (erase->retval == 0)
                it->second.queue->uploaded[static_cast<std::size_t>(r->effectId)] = false;
            TraceLine("uinput_ff_erase")
                .number("device", static_cast<std::uint64_t>(device))
                .number("request", erase->request_id)
                .number("id", static_cast<std::uint64_t>(r->effectId))
                .json("retval", signedNumber(erase->retval))
                .write();
            return 0;
        }
        default: return -EINVAL;
        }
    }

    long read(int fd, void *data, std::size_t size) override
    {
        const auto it = m_open.find(fd);
        if (it == m_open.end())
            return -EBADF;
        FeedbackQueue &queue = *it->second.queue;
        char drain[64];
        // Empties the pipe before the events are taken, so that it doesn't stay readable once the
        // queue is empty.
        while (queue.wakeRead >= 0 && ::read(queue.wakeRead, drain, sizeof drain) > 0) {
        }
        if (queue.waiting.empty())
            return -EAGAIN;
        auto *out = static_cast<input_event *>(data);
        std::size_t n = 0;
        while (n < size / sizeof(input_event) && !queue.waiting.empty()) {
            out[n++] = queue.waiting.front();
            queue.waiting.pop_front();
        }
        // With three events waiting and room for two, the call returns two and writes a byte back;
        // without it the third would sit unnoticed until the next post.
        if (!queue.waiting.empty()) { // the rest keeps the descriptor readable
            const char byte = 1;
            [[maybe_unused]] const ssize_t w = ::write(queue.wakeWrite, &byte, 1);
        }
        return static_cast<long>(n * sizeof(input_event));
    }

    // Gives the pipe's read end to wait on, as fd itself means nothing to the system.
    int readableWhen(int fd) override
    {
        const auto it = m_open.find(fd);
        return it == m_open.end() ? -1 : it->second.queue->wakeRead;
    }

    void close(int fd) override
    {
        const auto it = m_open.find(fd);
        if (it == m_open.end())
            return;
        // Takes the queue out of g_queues before the erase below destroys it. Closing without
        // UI_DEV_DESTROY leaves no uinput_destroy line.
        if (it->second.device != 0)
            withdraw(it->second.device);
        ::close(it->second.queue->wakeRead);
        ::close(it->second.queue->wakeWrite);
        m_open.erase(it);
    }

    std::string path() const override { return "/dev/uinput"; }

private:
    int _create(Pending &p)
    {
        if (!p.hasIdentity || p.device != 0)
            return -EINVAL;
        p.device = g_nextDevice++;
        const uinput_setup &id = p.identity;
        // A device without feedback bits is not registered, so the game functions treat it as
        // absent.
        if (!p.feedback.empty()) {
            p.queue->device = p.device;
            p.queue->uploaded.assign(id.ff_effects_max, false);
            p.queue->effects.assign(id.ff_effects_max, ff_effect{});
            g_queues[p.device] = p.queue.get();
        }
        std::string axes = "[";
        for (std::size_t i = 0; i < p.axes.size(); ++i) {
            if (i > 0)
                axes.push_back(',');
            axes += numberList(p.axes[i]);
        }
        axes.push_back(']');
        // The name may fill its array without a closing zero, so the length is bounded by the
        // array.
        const std::string name(id.name, strnlen(id.name, sizeof id.name));
        TraceLine("uinput_create")
            .number("device", static_cast<std::uint64_t>(p.device))
            .text("name", name)
            .number("bus", id.id.bustype)
            .number("vendor", id.id.vendor)
            .number("product", id.id.product)
            .number("version", id.id.version)
            .json("types", numberList(p.types))
            .json("keys", numberList(p.keys))
            .json("abs", axes)
            .json("rel", numberList(p.relative))
            .json("ff", numberList(p.feedback))
            .number("effects", id.ff_effects_max)
            .write();
        return 0;
    }

    int m_nextFd = 1000;
    std::map<int, Pending> m_open;
};

} // namespace

// Each call gives a system with its own descriptors, while device numbers, queues and requests are
// shared by all of them.
std::shared_ptr<uinput::UinputSystem> simulatedUinput()
{
    return std::make_shared<SimulatedUinput>();
}

namespace {
FeedbackQueue *queueOf(int device)
{
    const auto it = g_queues.find(device);
    return it == g_queues.end() ? nullptr : it->second;
}

bool uploadedAt(const FeedbackQueue &queue, int id)
{
    // The sign is checked before the cast, which would turn -1 into a huge index.
    return id >= 0 && static_cast<std::size_t>(id) < queue.uploaded.size() && queue.uploaded[static_cast<std::size_t>(id)];
}
} // namespace

// Returns at once with a positive request number to pass to gameAnswer, or a negative errno when
// nothing was queued.
int gameUpload(int device, const ff_effect &effect)
{
    FeedbackQueue *queue = queueOf(device);
    if (!queue)
        return -ENODEV;
    GameRequest request;
    request.device = device;
    request.effect = effect;
    if (effect.id == -1) {
        // Takes the lowest free slot: with 0 and 1 of four in use, the new effect gets 2.
        for (std::size_t slot = 0; slot < queue->uploaded.size() && request.effectId < 0; ++slot)
            if (!queue->uploaded[slot])
                request.effectId = static_cast<int>(slot);
        if (request.effectId < 0)
            return -ENOSPC;
    } else if (uploadedAt(*queue, effect.id)) {
        request.effectId = effect.id;
        request.old = queue->effects[static_cast<std::size_t>(effect.id)];
    } else {
        return -EINVAL;
    }
    // The program must see the slot chosen here, not the -1 that asked for a new one.
    request.effect.id = static_cast<std::int16_t>(request.effectId);
    const int number = g_nextRequest++;
    g_requests[number] = request;
    // The event's value carries the request number, which the program hands back as request_id.
    queue->post(EV_UINPUT, UI_FF_UPLOAD, number);
    return number;
}

int gameErase(int device, int effectId)
{
    FeedbackQueue *queue = queueOf(device);
    if (!queue)
        return -ENODEV;
    if (!uploadedAt(*queue, effectId))
        return -EINVAL;
    GameRequest request;
    request.device = device;
    request.upload = false;
    request.effectId = effectId;
    const int number = g_nextRequest++;
    g_requests[number] = request;
    // The stop (a play count of 0) is queued ahead of the erase, so the program reads it first.
    queue->post(EV_FF, static_cast<std::uint16_t>(effectId), 0);
    queue->post(EV_UINPUT, UI_FF_ERASE, number);
    return number;
}

// A count of 0 stops the effect. Refused until the program has accepted the upload.
bool gamePlay(int device, int effectId, int count)
{
    FeedbackQueue *queue = queueOf(device);
    if (!queue || !uploadedAt(*queue, effectId))
        return false;
    TraceLine("game_ff_play")
        .number("device", static_cast<std::uint64_t>(device))
        .number("id", static_cast<std::uint64_t>(effectId))
        .number("count", static_cast<std::uint64_t>(count))
        .write();
    queue->post(EV_FF, static_cast<std::uint16_t>(effectId), count);
    return true;
}

bool gameSetGain(int device, int gain)
{
    FeedbackQueue *queue = queueOf(device);
    if (!queue || gain < 0 || gain > 0xffff)
        return false;
    queue->post(EV_FF, FF_GAIN, gain);
    return true;
}

// Empty both for an unknown number and for a request still open; otherwise the program's retval,
// or -ENODEV if the device went away first.
std::optional<int> gameAnswer(int request)
{
    const auto it = g_requests.find(request);
    return it == g_requests.end() ? std::nullopt : it->second.answer;
}

std::optional<int> gameEffectId(int request)
{
    const auto it = g_requests.find(request);
    if (it == g_requests.end())
        return std::nullopt;
    // Known as soon as the request is made, and given even if the program later refuses it.
    return it->second.effectId;
}

int gameWaiting(int device)
{
    // Counts unread events and open requests: a fresh upload counts 2, then 1 once its event is
    // read and 0 after END. A test can wait for 0 to know that the program has caught up.
    const FeedbackQueue *queue = queueOf(device);
    int n = queue ? static_cast<int>(queue->waiting.size()) : 0;
    for (const auto &[number, request] : g_requests)
        if (request.device == device && !request.answer)
            ++n;
    return n;
}

} // namespace corvane::sim
