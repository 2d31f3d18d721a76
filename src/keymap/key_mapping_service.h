#pragma once

#include "corvane_state.h"
#include "key_catalogue.h"
#include "pad_input.h"

#include <QObject>
#include <QSettings>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// Input → key id, in order: the built-in bindings.
const std::vector<std::pair<PadInput, std::string_view>> &defaultBindings();

// The user's output mode and key bindings, kept in the preferences store under
// "output_mode_v1" and "key_bindings_v1". Emits changed() exactly once per operation.
class KeyMappingService : public QObject {
    Q_OBJECT
public:
    using Bindings = std::vector<std::pair<PadInput, const KeyDef *>>;
    using StoreFactory = std::function<std::unique_ptr<QSettings>()>;

    // The store defaults to QSettings("Corvane", "Corvane Server"); tests hand in a
    // factory for a temporary file.
    explicit KeyMappingService(StoreFactory openStore = {}, QObject *parent = nullptr);

    OutputMode mode() const { return m_mode; }
    // Insertion-ordered: a re-bound input keeps its place, a new one is appended.
    const Bindings &bindings() const { return m_bindings; }
    const KeyDef *keyFor(PadInput input) const;

    // The keys bound to the inputs active in the state, without duplicates, in
    // binding order. Does not look at the mode.
    std::vector<const KeyDef *> keysFor(const CorvaneState &state) const;

    void bind(PadInput input, const KeyDef *key); // nullptr unbinds
    void setMode(OutputMode mode);
    void clearAll();
    // Puts back bindings taken earlier from bindings() (Clear all's undo); notifies once.
    void setBindings(const Bindings &bindings);
    void resetDefaults();

    // Reads the stored settings (malformed values are ignored) and notifies once.
    QCoro::Task<> load();

signals:
    void changed();

private:
    void _save();
    std::unique_ptr<QSettings> _openStore() const;

    StoreFactory m_openStore;
    OutputMode m_mode = OutputMode::controller;
    Bindings m_bindings;
};

} // namespace corvane
