/*
 * Checks how KeyMappingService keeps the output mode and an ordered list of input-to-key bindings,
 * and how both are saved as output_mode_v1 and key_bindings_v1. The fixture builds a settings
 * store and a service on top of it for each test. Tests change the service through its methods,
 * count its changed() signals and then read the store, so memory, notification and saved text are
 * checked separately. Loading is a coroutine, so the tests wait for it to finish before looking at
 * the result.
 */
#include "key_mapping_service.h"
#include "test_settings.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane;

namespace {

// The exact text expected in the store after a reset. It is compared as a string, so order and
// spacing count. The keys stand in binding order, which a QJsonObject would lose because it sorts
// them.
constexpr auto defaultsJson =
    R"({"lsUp":"w","lsDown":"s","lsLeft":"a","lsRight":"d","ls":"shiftLeft","a":"space","b":"c",)"
    R"("x":"r","y":"f","lb":"q","rb":"e","du":"up","dd":"down","dl":"left","dr":"right",)"
    R"("start":"esc","select":"tab"})";

// "input:id" for every binding, in order.
std::vector<std::string> describe(const KeyMappingService::Bindings &bindings)
{
    std::vector<std::string> out;
    // Pairs are written in the order they are held, so comparing two results also compares their
    // order.
    for (const auto &[input, key] : bindings)
        out.push_back(std::string(padInputName(input)) + ":" + std::string(key->id));
    return out;
}

class KeyMapping : public testing::Test {
protected:
    test::TempSettings store;
    // Has to stay below store: members are built in declaration order, and this one takes its
    // factory from store.
    KeyMappingService service{store.factory()};

    QString stored(const char *key) const { return store.open()->value(key).toString(); }
    void storeValue(const char *key, const QVariant &value) const
    {
        auto s = store.open();
        s->setValue(key, value);
        s->sync();
    }
    void load() { QCoro::waitFor(service.load()); }
};

TEST_F(KeyMapping, emptyStoreKeepsDefaultsAndLoadNotifiesOnce)
{
    // Attached before load(), which has to notify even when the store holds nothing.
    QSignalSpy spy(&service, &KeyMappingService::changed);
    load();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(service.mode(), OutputMode::controller);
    EXPECT_EQ(describe(service.bindings()),
              (std::vector<std::string>{"lsUp:w", "lsDown:s", "lsLeft:a", "lsRight:d", "ls:shiftLeft",
                                        "a:space", "b:c", "x:r", "y:f", "lb:q", "rb:e", "du:up", "dd:down",
                                        "dl:left", "dr:right", "start:esc", "select:tab"}));
    EXPECT_FALSE(store.open()->contains("key_bindings_v1")); // load writes nothing back
}

TEST_F(KeyMapping, loadAppliesOrIgnoresStoredValues)
{
    // Taken before any load, so the defaults are in place from construction.
    const std::vector<std::string> defaults = describe(service.bindings());
    // An empty QVariant leaves that setting out of the store. An unknown key id drops just its own
    // binding, so "b":"notAKey" still leaves a:space. An unknown input or a value that is not a
    // string rejects the whole object and keeps the defaults.
    const struct {
        const char *name;
        QVariant mode;
        QVariant bindings;
        OutputMode expectedMode;
        std::vector<std::string> expectedBindings; // empty vector + useDefaults
        // Needed because an empty expectedBindings is also a real result: a stored "{}" means no
        // bindings at all.
        bool useDefaults;
    } cases[] = {
        {"bothMode", "both", {}, OutputMode::both, {}, true},
        {"keyboardMode", "keyboard", {}, OutputMode::keyboard, {}, true},
        {"capitalisedMode", "Both", {}, OutputMode::controller, {}, true},
        {"unknownMode", "gamepad", {}, OutputMode::controller, {}, true},
        {"storedReplacesDefaults", {}, R"({"a":"space","b":"notAKey"})", OutputMode::controller, {"a:space"}, false},
        {"storedOrderKept", {}, R"({"rs":"f12","a":"numEnter"})", OutputMode::controller, {"rs:f12", "a:numEnter"}, false},
        {"emptyObject", {}, "{}", OutputMode::controller, {}, false},
        {"unknownInputRejectsAll", {}, R"({"a":"space","turbo":"w"})", OutputMode::controller, {}, true},
        {"numberValueRejectsAll", {}, R"({"a":5})", OutputMode::controller, {}, true},
        {"notJson", {}, "{a:space", OutputMode::controller, {}, true},
        {"notAnObject", {}, R"(["a","space"])", OutputMode::controller, {}, true},
        {"caseMatters", {}, R"({"LsUp":"w"})", OutputMode::controller, {}, true},
    };
    for (const auto &c : cases) {
        // A store for each row, so one row's values cannot reach the next.
        test::TempSettings caseStore;
        {
            // The inner block ends the life of s, and with it any unwritten values are flushed,
            // before the service reads the store.
            auto s = caseStore.open();
            if (c.mode.isValid())
                s->setValue("output_mode_v1", c.mode);
            if (c.bindings.isValid())
                s->setValue("key_bindings_v1", c.bindings);
        }
        KeyMappingService fresh(caseStore.factory());
        QCoro::waitFor(fresh.load());
        EXPECT_EQ(fresh.mode(), c.expectedMode) << c.name;
        EXPECT_EQ(describe(fresh.bindings()), c.useDefaults ? defaults : c.expectedBindings) << c.name;
    }
}

TEST_F(KeyMapping, bindKeepsPlaceOnRebindAndAppendsNewOnes)
{
    QSignalSpy spy(&service, &KeyMappingService::changed);

    // Binding to nullptr removes the input, and this counts as a change of its own: the four calls
    // here give four signals.
    service.bind(PadInput::lb, nullptr);
    EXPECT_EQ(service.keyFor(PadInput::lb), nullptr);
    service.bind(PadInput::a, keysById("enter")); // re-bound: same place
    service.bind(PadInput::lb, keysById("q"));    // bound again: at the end
    service.bind(PadInput::lt, keysById("numEnter"));
    EXPECT_EQ(spy.count(), 4);

    const auto d = describe(service.bindings());
    // Removing lb does not move a, which stands before it at place 5. The 17 defaults lose lb and
    // gain lb and lt, so lb ends at 16 and lt at 17.
    EXPECT_EQ(d[5], "a:enter");
    EXPECT_EQ(d[d.size() - 2], "lb:q");
    EXPECT_EQ(d.back(), "lt:numEnter");
    EXPECT_EQ(stored("key_bindings_v1"),
              R"({"lsUp":"w","lsDown":"s","lsLeft":"a","lsRight":"d","ls":"shiftLeft","a":"enter","b":"c",)"
              R"("x":"r","y":"f","rb":"e","du":"up","dd":"down","dl":"left","dr":"right",)"
              R"("start":"esc","select":"tab","lb":"q","lt":"numEnter"})");
    // No call here set the mode, so saving a binding writes the mode as well.
    EXPECT_EQ(stored("output_mode_v1"), "controller");
}

TEST_F(KeyMapping, clearResetAndModeAreSavedAndNotifiedOnce)
{
    QSignalSpy spy(&service, &KeyMappingService::changed);

    service.clearAll();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(service.bindings().empty());
    // An empty object is saved rather than the setting removed. A missing setting would bring the
    // defaults back on the next load, whereas "{}" keeps the list cleared.
    EXPECT_EQ(stored("key_bindings_v1"), "{}");

    service.setMode(OutputMode::both);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(stored("output_mode_v1"), "both");

    service.resetDefaults();
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(stored("key_bindings_v1"), defaultsJson);

    // What was saved is what the next start loads.
    service.bind(PadInput::home, keysById("f5"));
    KeyMappingService next(store.factory());
    QCoro::waitFor(next.load());
    // The mode was set before resetDefaults(), so this also shows that a reset restores the
    // bindings and leaves the mode alone.
    EXPECT_EQ(next.mode(), OutputMode::both);
    EXPECT_EQ(describe(next.bindings()), describe(service.bindings()));
}

TEST_F(KeyMapping, listenersSeeTheNewStateBeforeItIsWritten)
{
    QString seen;
    // Runs inside setMode(), as a direct connection, and so reads the store as it is at the moment
    // of the signal.
    QObject::connect(&service, &KeyMappingService::changed, [&] { seen = stored("output_mode_v1"); });
    service.setMode(OutputMode::keyboard);
    EXPECT_EQ(service.mode(), OutputMode::keyboard);
    EXPECT_EQ(seen, ""); // notified first, then saved
    EXPECT_EQ(stored("output_mode_v1"), "keyboard");
}

TEST(KeyMappingStore, unwritableStoreKeepsChangesInMemory)
{
    KeyMappingService service([] {
        // No directory can be created under /proc, so writing these settings fails while the
        // service goes on working.
        return std::make_unique<QSettings>("/proc/corvane-no-such-dir/settings.ini", QSettings::IniFormat);
    });
    QSignalSpy spy(&service, &KeyMappingService::changed);
    QCoro::waitFor(service.load());
    service.setMode(OutputMode::both);
    service.bind(PadInput::rt, keysById("f"));
    // One signal each for load(), setMode() and bind(): a failed write does not hold back the
    // notification.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(service.mode(), OutputMode::both);
    EXPECT_EQ(service.keyFor(PadInput::rt), keysById("f"));
}

TEST_F(KeyMapping, keysForFollowsBindingOrderWithoutDuplicates)
{
    // Without this the default bindings would add keys of their own and fix the order.
    service.clearAll();
    service.bind(PadInput::b, keysById("space"));
    service.bind(PadInput::lsUp, keysById("w"));
    service.bind(PadInput::a, keysById("space"));
    service.bind(PadInput::lt, keysById("t"));

    CorvaneState s;
    s.a = s.b = true;
    s.ly = -0.9;
    s.lt = 0.5; // not beyond the threshold
    // b and a both give space, which appears once, at the place of b, the first bound. lsUp adds
    // w, and lt at 0.5 adds nothing, which leaves two keys.
    const auto keys = service.keysFor(s);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], keysById("space"));
    EXPECT_EQ(keys[1], keysById("w"));
    EXPECT_TRUE(service.keysFor(CorvaneState{}).empty());

    service.setMode(OutputMode::controller); // keysFor ignores the mode
    EXPECT_EQ(service.keysFor(s).size(), 2u);
}

} // namespace
