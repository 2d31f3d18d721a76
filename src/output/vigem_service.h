#pragma once

#include "corvane_state.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class VigemPad; // one virtual Xbox 360 controller, owned by the service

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
