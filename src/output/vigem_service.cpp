#include "vigem_service.h"

#include "library_binding.h"
#include "xusb_report.h"

#include <QLibrary>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvane {

namespace vx = win32::vigem_export;
using win32::kVigemBusNotFound;
using win32::kVigemSuccess;
using win32::VigemError;

namespace {

constexpr std::size_t kMaxPads = 4;

std::string hexCode(VigemError code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(code));
    return text;
}

struct InitFailure {
    std::string description;
};

struct Entries {
    vx::Alloc::Fn alloc = nullptr;
    vx::Connect::Fn connect = nullptr;
    vx::TargetX360Alloc::Fn targetAlloc = nullptr;
    vx::TargetAdd::Fn targetAdd = nullptr;
    vx::TargetX360Update::Fn targetUpdate = nullptr;
    vx::TargetRemove::Fn targetRemove = nullptr;
    vx::TargetFree::Fn targetFree = nullptr;
    vx::Disconnect::Fn disconnect = nullptr;
    vx::Free::Fn free = nullptr;
    vx::TargetX360GetUserIndex::Fn getUserIndex = nullptr; // optional
};

void printLine(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

struct VigemService::Impl {
    LogSink log;
    QLibrary library; // never unloaded: it stays for the life of the process
    Entries fn;

    win32::VigemClient *client = nullptr;
    std::vector<std::shared_ptr<VigemPad>> pads; // in insertion order
    bool available = false;
    bool driverMissing = false;

    template <class Export>
    void bindRequired(typename Export::Fn &entry)
    {
        entry = bindExport<Export>(library);
        if (!entry)
            throw InitFailure{std::string("missing export ") + Export::name};
    }

    void bindAll()
    {
        fn = {};
        if (!library.load())
            throw InitFailure{library.errorString().toStdString()};
        bindRequired<vx::Alloc>(fn.alloc);
        bindRequired<vx::Connect>(fn.connect);
        bindRequired<vx::TargetX360Alloc>(fn.targetAlloc);
        bindRequired<vx::TargetAdd>(fn.targetAdd);
        bindRequired<vx::TargetX360Update>(fn.targetUpdate);
        bindRequired<vx::TargetRemove>(fn.targetRemove);
        bindRequired<vx::TargetFree>(fn.targetFree);
        bindRequired<vx::Disconnect>(fn.disconnect);
        bindRequired<vx::Free>(fn.free);
        fn.getUserIndex = bindExport<vx::TargetX360GetUserIndex>(library);
    }

    // A client whose connection failed is freed at once, so that retries do not
    // leak handles.
    void freeUnconnectedClient()
    {
        if (client && fn.free)
            fn.free(client);
        client = nullptr;
    }

    void connect()
    {
        bindAll();
        client = fn.alloc();
        if (!client)
            throw InitFailure{"vigem_alloc returned null"};
        const VigemError code = fn.connect(client);
        if (code == kVigemSuccess) {
            available = true;
            return;
        }
        freeUnconnectedClient();
        if (code == kVigemBusNotFound) {
            driverMissing = true;
            throw InitFailure{"ViGEmBus driver not installed"};
        }
        throw InitFailure{"vigem_connect: 0x" + hexCode(code)};
    }
};

VigemService::VigemService(QString libraryName, LogSink log) : d(std::make_unique<Impl>())
{
    d->library.setFileName(libraryName);
    d->log = log ? std::move(log) : LogSink(printLine);
}

VigemService::~VigemService()
{
    dispose();
}

bool VigemService::initialize()
{
    try {
        d->connect();
        return true;
    } catch (const InitFailure &failure) {
        d->available = false;
        d->log("[ViGEm] init failed: " + failure.description);
        return false;
    }
}

std::shared_ptr<VigemPad> VigemService::addPad()
{
    if (!d->available || !d->client || d->pads.size() >= kMaxPads)
        return {};
    win32::VigemTarget *target = d->fn.targetAlloc();
    if (!target) {
        d->log("[ViGEm] addPad failed: vigem_target_x360_alloc returned null");
        return {};
    }
    const VigemError code = d->fn.targetAdd(d->client, target);
    if (code != kVigemSuccess) {
        d->fn.targetFree(target); // refused by the bus: never becomes a pad
        d->log("[ViGEm] addPad failed: vigem_target_add: 0x" + hexCode(code));
        return {};
    }
    std::shared_ptr<VigemPad> pad(new VigemPad(target));
    d->pads.push_back(pad);
    return pad;
}

void VigemService::update(const std::shared_ptr<VigemPad> &pad, const CorvaneState &state)
{
    if (!pad || pad->m_removed || !d->available || !d->client)
        return;
    XusbReport report;
    try {
        report = xusbReportFrom(state);
    } catch (const ReportValueError &error) {
        d->log(std::string("[ViGEm] update error: ") + error.what());
        return;
    }
    d->fn.targetUpdate(d->client, pad->m_target, report);
}

std::optional<unsigned> VigemService::userIndex(const std::shared_ptr<VigemPad> &pad)
{
    if (!d->fn.getUserIndex || !pad || pad->m_removed || !d->client)
        return std::nullopt;
    std::uint32_t index = 0;
    if (d->fn.getUserIndex(d->client, pad->m_target, &index) != kVigemSuccess)
        return std::nullopt;
    return index;
}

void VigemService::removePad(const std::shared_ptr<VigemPad> &pad)
{
    if (!pad || pad->m_removed)
        return;
    pad->m_removed = true;
    std::erase(d->pads, pad);
    if (!d->client || !d->fn.targetRemove || !d->fn.targetFree)
        return;
    d->fn.targetRemove(d->client, pad->m_target);
    d->fn.targetFree(pad->m_target);
}

void VigemService::dispose()
{
    const auto snapshot = d->pads;
    for (const auto &pad : snapshot)
        removePad(pad);
    if (d->available && d->client) {
        d->fn.disconnect(d->client);
        d->fn.free(d->client);
        d->available = false;
        d->client = nullptr;
    }
}

bool VigemService::reinitialize()
{
    dispose();
    d->driverMissing = false;
    return initialize();
}

bool VigemService::available() const
{
    return d->available;
}

bool VigemService::driverMissing() const
{
    return d->driverMissing;
}

std::size_t VigemService::padCount() const
{
    return d->pads.size();
}

} // namespace corvane
