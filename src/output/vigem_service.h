#pragma once

#include "corvane_state.h"
#include "vigem_client_api.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class VigemService;

// One virtual Xbox 360 controller, owned by the service. A removed pad is never fed,
// queried or removed again; ask the service for a new one instead.
class VigemPad {
public:
    bool removed() const { return m_removed; }

private:
    friend class VigemService;
    explicit VigemPad(win32::VigemTarget *target) : m_target(target) {}

    win32::VigemTarget *m_target;
    bool m_removed = false;
};

// Virtual Xbox 360 controllers through ViGEmClient, loaded at run time by file name.
// Every failure is caught here, logged as one "[ViGEm] …" line and turned into a
// result or a flag; nothing is thrown to callers.
class VigemService {
public:
    using LogSink = std::function<void(const std::string &line)>;

    // log defaults to one line on standard output.
    explicit VigemService(QString libraryName = QStringLiteral("ViGEmClient.dll"), LogSink log = {});
    ~VigemService();
    VigemService(const VigemService &) = delete;
    VigemService &operator=(const VigemService &) = delete;

    bool initialize();
    std::shared_ptr<VigemPad> addPad();
    void update(const std::shared_ptr<VigemPad> &pad, const CorvaneState &state);
    std::optional<unsigned> userIndex(const std::shared_ptr<VigemPad> &pad);
    void removePad(const std::shared_ptr<VigemPad> &pad); // safe to call twice
    void dispose();
    bool reinitialize();

    bool available() const;
    bool driverMissing() const;
    std::size_t padCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace corvane
