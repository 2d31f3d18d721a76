#pragma once

#include "key_catalogue.h"
#include "output_interfaces.h"

#include <QString>

#include <memory>
#include <vector>

namespace corvane {

// Presses and releases keys (SendInput scan codes on Windows, a uinput keyboard on
// Linux: the KeyOutput), sending only the difference between the keys held now and
// the keys wanted.
class KeyboardService {
public:
    // SendInput from the library of this file name.
    explicit KeyboardService(QString libraryName = QStringLiteral("user32.dll"));
    explicit KeyboardService(std::unique_ptr<KeyOutput> output);
    ~KeyboardService();
    KeyboardService(const KeyboardService &) = delete;
    KeyboardService &operator=(const KeyboardService &) = delete;

    bool initialize();
    // wanted is an ordered set (no duplicates) of catalogue entries.
    void sync(const std::vector<const KeyDef *> &wanted);
    void releaseAll();
    void dispose();

    // In the order the keys were pressed; kept even when nothing could be sent.
    const std::vector<const KeyDef *> &held() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace corvane
