#include "outputs_vigem.h"

#include "input_records.h"
#include "library_binding.h"
#include "vigem_client_api.h"
#include "xusb_report.h"

#include <QLibrary>
#include <QObject>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvane {

namespace {

namespace vx = win32::vigem_export;
using win32::InputRecord;
using win32::vigemBusNotFound;
using win32::vigemSuccess;
using win32::VigemError;
using SendInputExport = win32::user32_export::SendInput;

std::string hexCode(VigemError code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(code));
    return text;
}

struct InitFailure {
    std::string description;
};

class ClientPad final : public VirtualPad {
public:
    explicit ClientPad(win32::VigemTarget *target) : target(target) {}
    win32::VigemTarget *target;
    bool notified = false; // its X360 notification is registered
};

class VigemClientOutput final : public PadOutput {
public:
    explicit VigemClientOutput(const QString &libraryName) { m_library.setFileName(libraryName); }

    OutputSystem system() const override { return OutputSystem::vigem; }
    std::string_view logTag() const override { return "[ViGEm]"; }
    bool hasSlots() const override { return true; }

    Connection connect() override
    {
        Connection result;
        try {
            _bindAll();
            m_client = m_fn.alloc();
            if (!m_client)
                throw InitFailure{"vigem_alloc returned null"};
            const VigemError code = m_fn.connect(m_client);
            if (code == vigemSuccess) {
                result.ok = true;
                return result;
            }
            // A client whose connection failed is freed at once, so that retries do
            // not leak handles.
            m_fn.free(m_client);
            m_client = nullptr;
            if (code == vigemBusNotFound) {
                result.need = SetupNeed::driver;
                throw InitFailure{"ViGEmBus driver not installed"};
            }
            throw InitFailure{"vigem_connect: 0x" + hexCode(code)};
        } catch (const InitFailure &failure) {
            result.failure = failure.description;
            return result;
        }
    }

    bool connected() const override { return m_client != nullptr; }

    void disconnect() override
    {
        m_fn.disconnect(m_client);
        m_fn.free(m_client);
        m_client = nullptr;
    }

    std::shared_ptr<VirtualPad> plug(const PadKind &kind, std::string &failure) override
    {
        win32::VigemTarget *target = nullptr;
        switch (kind.vigemTarget) {
        case VigemTargetType::x360: // fed with the XUSB report
            target = m_fn.targetAlloc();
            if (!target)
                failure = "vigem_target_x360_alloc returned null";
            break;
        }
        if (!target)
            return nullptr;
        const VigemError code = m_fn.targetAdd(m_client, target);
        if (code != vigemSuccess) {
            m_fn.targetFree(target); // refused by the bus: never becomes a pad
            failure = "vigem_target_add: 0x" + hexCode(code);
            return nullptr;
        }
        auto pad = std::make_shared<ClientPad>(target);
        // Rumble is a bonus: a library without the notification, or a bus that refuses
        // it, still gives a pad that plays. Only libraries with the user index register
        // with user data (older ones call back without it): on those we do not register.
        if (kind.rumble && m_fn.registerNotification && m_fn.unregisterNotification && m_fn.getUserIndex)
            pad->notified = m_fn.registerNotification(m_client, target, &VigemClientOutput::_onNotification, this) ==
                            vigemSuccess;
        m_pads.push_back(pad.get());
        return pad;
    }

    std::string feed(VirtualPad &pad, const CorvaneState &state) override
    {
        XusbReport report;
        try {
            report = xusbReportFrom(state);
        } catch (const ReportValueError &error) {
            return error.what();
        }
        m_fn.targetUpdate(m_client, static_cast<ClientPad &>(pad).target, report);
        return {};
    }

    std::optional<unsigned> userIndex(VirtualPad &pad) override
    {
        if (!m_fn.getUserIndex)
            return std::nullopt;
        std::uint32_t index = 0;
        if (m_fn.getUserIndex(m_client, static_cast<ClientPad &>(pad).target, &index) != vigemSuccess)
            return std::nullopt;
        return index;
    }

    void unplug(VirtualPad &base) override
    {
        auto &pad = static_cast<ClientPad &>(base);
        std::erase(m_pads, &pad);
        if (pad.notified && m_fn.unregisterNotification)
            m_fn.unregisterNotification(pad.target);
        pad.notified = false;
        if (!m_fn.targetRemove || !m_fn.targetFree)
            return;
        m_fn.targetRemove(m_client, pad.target);
        m_fn.targetFree(pad.target);
    }

    void setRumbleSink(RumbleSink sink) override { m_rumble = std::move(sink); }

private:
    // Called by the library on a thread of its own: only hands the motors to the event
    // loop, where the pad is looked up (it may have gone meanwhile).
    static void CORVANE_WINAPI _onNotification(win32::VigemClient *, win32::VigemTarget *target, std::uint8_t large,
                                               std::uint8_t small, std::uint8_t, void *userData)
    {
        auto *self = static_cast<VigemClientOutput *>(userData);
        QMetaObject::invokeMethod(
            &self->m_loop, [self, target, large, small] { self->_deliver(target, large, small); },
            Qt::QueuedConnection);
    }

    void _deliver(win32::VigemTarget *target, std::uint8_t large, std::uint8_t small)
    {
        const auto it = std::find_if(m_pads.begin(), m_pads.end(), [&](ClientPad *p) { return p->target == target; });
        if (it != m_pads.end() && m_rumble)
            m_rumble(**it, Rumble{large / 255.0, small / 255.0});
    }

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
        vx::TargetX360RegisterNotification::Fn registerNotification = nullptr; // optional, with the next
        vx::TargetX360UnregisterNotification::Fn unregisterNotification = nullptr;
    };

    template <class Export>
    void _bindRequired(typename Export::Fn &entry)
    {
        entry = bindExport<Export>(m_library);
        if (!entry)
            throw InitFailure{std::string("missing export ") + Export::name};
    }

    void _bindAll()
    {
        m_fn = {};
        if (!m_library.load())
            throw InitFailure{m_library.errorString().toStdString()};
        _bindRequired<vx::Alloc>(m_fn.alloc);
        _bindRequired<vx::Connect>(m_fn.connect);
        _bindRequired<vx::TargetX360Alloc>(m_fn.targetAlloc);
        _bindRequired<vx::TargetAdd>(m_fn.targetAdd);
        _bindRequired<vx::TargetX360Update>(m_fn.targetUpdate);
        _bindRequired<vx::TargetRemove>(m_fn.targetRemove);
        _bindRequired<vx::TargetFree>(m_fn.targetFree);
        _bindRequired<vx::Disconnect>(m_fn.disconnect);
        _bindRequired<vx::Free>(m_fn.free);
        m_fn.getUserIndex = bindExport<vx::TargetX360GetUserIndex>(m_library);
        m_fn.registerNotification = bindExport<vx::TargetX360RegisterNotification>(m_library);
        m_fn.unregisterNotification = bindExport<vx::TargetX360UnregisterNotification>(m_library);
    }

    QLibrary m_library; // never unloaded: it stays for the life of the process
    Entries m_fn;
    win32::VigemClient *m_client = nullptr;
    std::vector<ClientPad *> m_pads; // plugged in, for the notifications
    RumbleSink m_rumble;
    QObject m_loop; // the event loop's thread, where notifications are delivered
};

// SendInput bound from user32 (or its stand-in).
class SendInputBinding {
protected:
    explicit SendInputBinding(const QString &libraryName) { m_library.setFileName(libraryName); }

    bool bind()
    {
        m_send = m_library.load() ? bindExport<SendInputExport>(m_library) : nullptr;
        return m_send != nullptr;
    }

    QLibrary m_library;
    SendInputExport::Fn m_send = nullptr;
};

class SendInputKeys final : public KeyOutput, SendInputBinding {
public:
    explicit SendInputKeys(const QString &libraryName) : SendInputBinding(libraryName) {}

    bool open() override { return bind(); }

    // One call for all events, so that the system sees releases before presses.
    void send(const std::vector<const KeyDef *> &releases, const std::vector<const KeyDef *> &presses) override
    {
        if (!m_send)
            return;
        std::vector<InputRecord> records;
        records.reserve(releases.size() + presses.size());
        for (const KeyDef *key : releases)
            records.push_back(win32::keyboardInput(key->scanCode, key->extended, true));
        for (const KeyDef *key : presses)
            records.push_back(win32::keyboardInput(key->scanCode, key->extended, false));
        m_send(static_cast<std::uint32_t>(records.size()), records.data(), sizeof(InputRecord));
    }

    void close() override { m_send = nullptr; }
};

class SendInputMouse final : public MouseOutput, SendInputBinding {
public:
    explicit SendInputMouse(const QString &libraryName) : SendInputBinding(libraryName) {}

    bool open() override { return bind(); }

    void move(std::int32_t dx, std::int32_t dy) override
    {
        _sendOne(win32::mouse_flag::move | win32::mouse_flag::moveNoCoalesce, dx, dy);
    }

    void button(MouseButton button, bool down) override
    {
        namespace flag = win32::mouse_flag;
        if (button == MouseButton::left)
            _sendOne(down ? flag::leftDown : flag::leftUp);
        else
            _sendOne(down ? flag::rightDown : flag::rightUp);
    }

    void wheel(std::int32_t units) override { _sendOne(win32::mouse_flag::wheel, 0, 0, units); }

    void close() override { m_send = nullptr; }

private:
    void _sendOne(std::uint32_t flags, std::int32_t dx = 0, std::int32_t dy = 0, std::int32_t mouseData = 0)
    {
        if (!m_send)
            return;
        InputRecord record = win32::mouseInput(flags, dx, dy, mouseData);
        m_send(1, &record, sizeof(InputRecord));
    }
};

} // namespace

std::unique_ptr<PadOutput> makeVigemClientOutput(const QString &libraryName)
{
    return std::make_unique<VigemClientOutput>(libraryName);
}

std::unique_ptr<KeyOutput> makeSendInputKeys(const QString &libraryName)
{
    return std::make_unique<SendInputKeys>(libraryName);
}

std::unique_ptr<MouseOutput> makeSendInputMouse(const QString &libraryName)
{
    return std::make_unique<SendInputMouse>(libraryName);
}

} // namespace corvane
