// The Key Mapping page with real mouse and key events.
#include "key_mapping_panel.h"

#include "binding_layout.h"
#include "desk_button.h"
#include "desk_label.h"
#include "desk_theme.h"
#include "key_catalogue.h"
#include "key_mapping_service.h"
#include "key_cap.h"
#include "mode_tile.h"
#include "page_test_support.h"
#include "../fake_page_host.h"
#include "palette.h"
#include "physical_key.h"
#include "test_settings.h"
#include "transient_message.h"
#include "../pixel_count.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using corvane::test::pixelsOf;

namespace corvane {
namespace {

using test::sendKey;

// Records the key events that the panel lets through to its parent.
class KeyRecorder : public QWidget {
public:
    int presses = 0;
    int releases = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++presses; }
    void keyReleaseEvent(QKeyEvent *) override { ++releases; }
};

class KeyMappingPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyDeskTheme(*qApp);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        elsewhere = new QLabel(QStringLiteral("elsewhere"), &window);
        elsewhere->setFixedHeight(30);
        field = new QLineEdit(&window);
        recorder = new KeyRecorder;
        auto *inner = new QVBoxLayout(recorder);
        inner->setContentsMargins(0, 0, 0, 0);
        host.messagesIn = &window;
        host.messageMs = 30;
        panel = new KeyMappingPanel(service, host, recorder);
        inner->addWidget(panel);
        layout->addWidget(elsewhere);
        layout->addWidget(field);
        layout->addWidget(recorder, 1);
        test::showActive(window, {1000, 1400});
    }

    KeyCap *cap(PadInput input) { return panel->keyCap(input); }
    void clickCap(PadInput input) { QTest::mouseClick(cap(input), Qt::LeftButton); }

    // A key by position: the native code of the key at that HID usage, with the
    // character a French layout would give it.
    void press(std::uint16_t hid, int qtKey, const QString &text = {}, bool repeat = false)
    {
        sendKey(QEvent::KeyPress, qtKey, nativeScanCodeOf(hid).value_or(0), text, repeat);
    }
    void release(std::uint16_t hid, int qtKey, const QString &text = {}, bool repeat = false)
    {
        sendKey(QEvent::KeyRelease, qtKey, nativeScanCodeOf(hid).value_or(0), text, repeat);
    }

    QString message()
    {
        auto *m = TransientMessage::visibleIn(panel);
        return m ? m->text() : QString();
    }

    test::TempSettings settings;
    KeyMappingService service{settings.factory()};
    test::FakePageHost host;
    QWidget window;
    QLabel *elsewhere = nullptr;
    QLineEdit *field = nullptr;
    KeyRecorder *recorder = nullptr;
    KeyMappingPanel *panel = nullptr;
};

constexpr std::uint16_t hidQ = 0x14, hidA = 0x04, hidW = 0x1A, hidEsc = 0x29, hidNumLock = 0x53, hidF = 0x09;

TEST_F(KeyMappingPanelTest, CapturesByPhysicalKeyNotByLayout)
{
    ASSERT_EQ(service.keyFor(PadInput::lt), nullptr);
    EXPECT_EQ(cap(PadInput::lt)->text(), QStringLiteral("Not set"));
    EXPECT_FALSE(panel->clearButton(PadInput::lt)->isVisible());

    clickCap(PadInput::lt);
    EXPECT_EQ(panel->listening(), PadInput::lt);
    EXPECT_TRUE(panel->hasFocus());
    EXPECT_EQ(cap(PadInput::lt)->text(), QString::fromUtf8("Press a key…"));
    EXPECT_EQ(cap(PadInput::lt)->toolTip(), QString::fromUtf8("Press any key · click again to cancel"));

    // On an AZERTY keyboard the key in the Q position types "a".
    press(hidQ, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(service.keyFor(PadInput::lt), keysById("q"));
    EXPECT_EQ(panel->listening(), std::nullopt);
    EXPECT_EQ(cap(PadInput::lt)->text(), QStringLiteral("Q"));
    EXPECT_EQ(cap(PadInput::lt)->toolTip(), QStringLiteral("Click to change"));
    EXPECT_TRUE(panel->clearButton(PadInput::lt)->isVisible());

    // Its release is no longer the page's business.
    release(hidQ, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(recorder->releases, 1);
}

// From the keyboard alone: the mode tiles, the key caps and the clear buttons take the
// focus and act on Space or Enter as on a click. A capture started from a cap keeps the
// focus (and its ring) there, and takes any key, as one started with the mouse does.
TEST_F(KeyMappingPanelTest, TilesCapsAndClearButtonsWorkFromTheKeyboard)
{
    constexpr std::uint16_t hidTab = 0x2B, hidSpace = 0x2C;
    const auto tap = [&](QWidget *w, int key, const QString &text) {
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(w->hasFocus());
        sendKey(QEvent::KeyPress, key, 0, text);
        sendKey(QEvent::KeyRelease, key, 0, text);
    };
    tap(panel->modeTile(OutputMode::keyboard), Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(service.mode(), OutputMode::keyboard);
    tap(panel->modeTile(OutputMode::both), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(service.mode(), OutputMode::both);

    KeyCap *lt = cap(PadInput::lt);
    const int ringless = pixelsOf(lt, palette::accent);
    tap(lt, Qt::Key_Return, QStringLiteral("\r")); // its release is the capture's, and ignored
    EXPECT_EQ(panel->listening(), PadInput::lt);
    EXPECT_TRUE(lt->hasFocus());
    EXPECT_GT(pixelsOf(lt, palette::accent), ringless + 2 * lt->width()); // ring and capture look
    press(hidQ, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(service.keyFor(PadInput::lt), keysById("q"));
    EXPECT_EQ(panel->listening(), std::nullopt);
    EXPECT_TRUE(lt->hasFocus());
    release(hidQ, Qt::Key_A, QStringLiteral("a"));

    // Space starts it too; Tab is then bound, not a move of the focus.
    sendKey(QEvent::KeyPress, Qt::Key_Space, nativeScanCodeOf(hidSpace).value_or(0), QStringLiteral(" "));
    sendKey(QEvent::KeyRelease, Qt::Key_Space, nativeScanCodeOf(hidSpace).value_or(0), QStringLiteral(" "));
    ASSERT_EQ(panel->listening(), PadInput::lt);
    press(hidTab, Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(service.keyFor(PadInput::lt), keysById("tab"));
    EXPECT_TRUE(lt->hasFocus());
    release(hidTab, Qt::Key_Tab, QStringLiteral("\t"));

    // Focus leaving the page ends a capture without binding.
    tap(lt, Qt::Key_Space, QStringLiteral(" "));
    ASSERT_EQ(panel->listening(), PadInput::lt);
    field->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(panel->listening(), std::nullopt);
    EXPECT_EQ(service.keyFor(PadInput::lt), keysById("tab"));

    tap(panel->clearButton(PadInput::lt), Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(service.keyFor(PadInput::lt), nullptr);
}

TEST_F(KeyMappingPanelTest, KeysOutsideTheCatalogueAreRefusedAndTheCaptureGoesOn)
{
    clickCap(PadInput::a);
    const KeyDef *before = service.keyFor(PadInput::a);

    press(hidNumLock, Qt::Key_NumLock);
    EXPECT_EQ(message(), QString::fromUtf8("That key can’t be mapped — try another."));
    EXPECT_EQ(service.keyFor(PadInput::a), before);
    EXPECT_EQ(panel->listening(), PadInput::a);
    EXPECT_EQ(cap(PadInput::a)->text(), QString::fromUtf8("Press a key…"));

    // A key whose code is unknown altogether (a media key, say) is refused the same way.
    sendKey(QEvent::KeyPress, Qt::Key_VolumeUp, 0);
    EXPECT_EQ(panel->listening(), PadInput::a);

    // The message is asked for two seconds and goes; the next key is tried again.
    // Escape is a key like any other: it binds.
    EXPECT_EQ(host.messageDurations, std::vector<int>({2000, 2000}));
    QTRY_VERIFY_WITH_TIMEOUT(message().isEmpty(), 3000);
    press(hidEsc, Qt::Key_Escape);
    EXPECT_EQ(service.keyFor(PadInput::a), keysById("esc"));
    EXPECT_EQ(panel->listening(), std::nullopt);
    EXPECT_EQ(recorder->presses, 0);
}

TEST_F(KeyMappingPanelTest, RepeatsAndReleasesNeverBind)
{
    clickCap(PadInput::b);
    // A key held before the capture started: its repeats and its release are swallowed.
    press(hidW, Qt::Key_W, QStringLiteral("w"), true);
    release(hidW, Qt::Key_W, QStringLiteral("w"), true);
    release(hidW, Qt::Key_W, QStringLiteral("w"));
    EXPECT_EQ(panel->listening(), PadInput::b);
    EXPECT_EQ(service.keyFor(PadInput::b), keysById("c"));
    EXPECT_EQ(recorder->presses + recorder->releases, 0);

    // Tab too is captured instead of moving the focus.
    sendKey(QEvent::KeyPress, Qt::Key_Tab, nativeScanCodeOf(0x2B).value());
    EXPECT_EQ(service.keyFor(PadInput::b), keysById("tab"));
    EXPECT_TRUE(panel->hasFocus());

    // Once bound, the key's later repeats and its release go on to the rest of the window.
    clickCap(PadInput::y);
    press(hidW, Qt::Key_W, QStringLiteral("w"));
    EXPECT_EQ(service.keyFor(PadInput::y), keysById("w"));
    press(hidW, Qt::Key_W, QStringLiteral("w"), true);
    release(hidW, Qt::Key_W, QStringLiteral("w"));
    EXPECT_EQ(recorder->presses, 1);
    EXPECT_EQ(recorder->releases, 1);
}

TEST_F(KeyMappingPanelTest, ClicksStartMoveAndCancelTheCapture)
{
    clickCap(PadInput::b);
    clickCap(PadInput::a);
    EXPECT_EQ(panel->listening(), PadInput::a);
    EXPECT_EQ(cap(PadInput::b)->text(), QStringLiteral("C"));
    EXPECT_TRUE(panel->clearButton(PadInput::b)->isVisible());
    EXPECT_FALSE(panel->clearButton(PadInput::a)->isVisible()); // hidden while capturing

    clickCap(PadInput::a);
    EXPECT_EQ(panel->listening(), std::nullopt);
    EXPECT_EQ(cap(PadInput::a)->text(), QStringLiteral("Space"));
    EXPECT_EQ(service.keyFor(PadInput::a), keysById("space"));
    press(hidF, Qt::Key_F);
    EXPECT_EQ(service.keyFor(PadInput::a), keysById("space"));
}

TEST_F(KeyMappingPanelTest, LosingTheFocusCancels)
{
    clickCap(PadInput::x);
    field->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(panel->listening(), std::nullopt);

    // A click on something that takes no focus ends the capture as well.
    clickCap(PadInput::x);
    ASSERT_EQ(panel->listening(), PadInput::x);
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_EQ(panel->listening(), std::nullopt);
    EXPECT_EQ(service.keyFor(PadInput::x), keysById("r"));
}

TEST_F(KeyMappingPanelTest, ClearResetAndClearAll)
{
    QTest::mouseClick(panel->clearButton(PadInput::lsUp), Qt::LeftButton);
    EXPECT_EQ(service.keyFor(PadInput::lsUp), nullptr);
    EXPECT_EQ(cap(PadInput::lsUp)->text(), QStringLiteral("Not set"));
    EXPECT_FALSE(panel->clearButton(PadInput::lsUp)->isVisible());

    auto buttonLabelled = [&](const QString &label) {
        for (auto *b : panel->findChildren<QAbstractButton *>())
            if (b->text() == label)
                return b;
        return static_cast<QAbstractButton *>(nullptr);
    };
    const KeyMappingService::Bindings before = service.bindings();
    host.messageMs = 5000; // long enough to press its Undo
    QTest::mouseClick(buttonLabelled(QStringLiteral("Clear all")), Qt::LeftButton);
    EXPECT_TRUE(service.bindings().empty());
    for (PadInput input : allPadInputs)
        EXPECT_EQ(cap(input)->text(), QStringLiteral("Not set"));
    // Its message can undo it: every binding comes back, in its order.
    EXPECT_EQ(message(), QStringLiteral("Cleared %1 key bindings.").arg(before.size()));
    auto *shown = TransientMessage::visibleIn(panel);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->actionButton(), nullptr);
    QTest::mouseClick(shown->actionButton(), Qt::LeftButton);
    EXPECT_EQ(service.bindings(), before);
    EXPECT_EQ(cap(PadInput::du)->text(), QString::fromUtf8("↑"));
    EXPECT_FALSE(shown->isVisible());
    QTest::mouseClick(buttonLabelled(QStringLiteral("Clear all")), Qt::LeftButton);

    QTest::mouseClick(buttonLabelled(QStringLiteral("Reset to defaults")), Qt::LeftButton);
    EXPECT_EQ(service.bindings().size(), 17u);
    EXPECT_EQ(cap(PadInput::du)->text(), QString::fromUtf8("↑"));
}

// One key on two inputs presses both: each is marked with the other, and the mark goes
// once one of them is bound elsewhere.
TEST_F(KeyMappingPanelTest, AKeyOnSeveralInputsIsMarkedOnEach)
{
    for (PadInput input : allPadInputs)
        EXPECT_FALSE(panel->alsoOnMark(input)->isVisible()) << padInputName(input);
    const KeyDef *j = keysById("j");
    ASSERT_NE(j, nullptr);
    service.bind(PadInput::a, j);
    service.bind(PadInput::b, j);
    EXPECT_TRUE(panel->alsoOnMark(PadInput::a)->isVisible());
    EXPECT_EQ(panel->alsoOnMark(PadInput::a)->text(), QStringLiteral("also on B"));
    EXPECT_EQ(panel->alsoOnMark(PadInput::b)->text(), QStringLiteral("also on A"));
    service.bind(PadInput::x, j);
    EXPECT_EQ(panel->alsoOnMark(PadInput::x)->text(), QStringLiteral("also on A, B"));

    service.bind(PadInput::b, nullptr);
    service.bind(PadInput::x, keysById("k"));
    EXPECT_FALSE(panel->alsoOnMark(PadInput::a)->isVisible());
    EXPECT_FALSE(panel->alsoOnMark(PadInput::x)->isVisible());
}

TEST_F(KeyMappingPanelTest, ModeTilesSetTheModeAndTheHint)
{
    EXPECT_TRUE(panel->modeTile(OutputMode::controller)->isMarked());
    EXPECT_EQ(panel->hintText(),
              QStringLiteral("Key bindings are off in Xbox Controller mode. Choose Keyboard or Both to use them."));
    EXPECT_EQ(panel->hintSymbolColor(), palette::textFaint);

    for (OutputMode mode : {OutputMode::keyboard, OutputMode::both}) {
        QTest::mouseClick(panel->modeTile(mode), Qt::LeftButton);
        EXPECT_EQ(service.mode(), mode);
        EXPECT_TRUE(panel->modeTile(mode)->isMarked());
        EXPECT_FALSE(panel->modeTile(OutputMode::controller)->isMarked());
        EXPECT_EQ(panel->hintText(),
                  QStringLiteral("Keys go to the window in focus. If a game runs as administrator, run Corvane "
                                 "as administrator too or Windows will block the keys."));
        EXPECT_EQ(panel->hintSymbolColor(), palette::warning);
    }
    // Bindings stay editable whatever the mode.
    QTest::mouseClick(panel->modeTile(OutputMode::controller), Qt::LeftButton);
    clickCap(PadInput::rt);
    press(hidA, Qt::Key_Q, QStringLiteral("q"));
    EXPECT_EQ(service.keyFor(PadInput::rt), keysById("a"));
}

// The keys hint is the system's: no warning where the keys go out, the way to the fix
// where they cannot.
TEST_F(KeyMappingPanelTest, KeysHintFitsTheSystemAndItsState)
{
    service.setMode(OutputMode::keyboard);
    EXPECT_TRUE(panel->hintText().contains(QStringLiteral("Windows will block the keys")));
    EXPECT_EQ(panel->hintSymbolColor(), palette::warning);

    SetupFacts facts;
    facts.outputs = OutputSystem::uinput;
    facts.running = true;
    facts.padsWork = true;
    panel->setKeysHint(linuxSetupAdvice().keysHint(facts));
    EXPECT_EQ(panel->hintText(), QStringLiteral("Keys go to the window in focus — click into the game first."));
    EXPECT_EQ(panel->hintSymbolColor(), palette::textFaint);

    facts.padsWork = false;
    facts.need = SetupNeed::access;
    panel->setKeysHint(linuxSetupAdvice().keysHint(facts));
    EXPECT_TRUE(panel->hintText().contains(QStringLiteral("/dev/uinput")));
    EXPECT_TRUE(panel->hintText().contains(QStringLiteral("Help")));
    EXPECT_EQ(panel->hintSymbolColor(), palette::warning);

    // In controller mode the keys are off, whatever the system.
    service.setMode(OutputMode::controller);
    EXPECT_EQ(panel->hintSymbolColor(), palette::textFaint);
    EXPECT_TRUE(panel->hintText().startsWith(QStringLiteral("Key bindings are off")));
}

TEST_F(KeyMappingPanelTest, GroupsAndTilesFollowTheWidth)
{
    struct Case {
        int width;
        std::vector<std::vector<int>> columns;
        bool tilesInRow;
    };
    const Case cases[] = {
        {1000, {{0}, {1, 3}, {2, 4}}, true},
        {900, {{0}, {1, 3}, {2, 4}}, true},
        {899, {{0, 3}, {1, 2, 4}}, true},
        {700, {{0, 3}, {1, 2, 4}}, true},
        {560, {{0, 3}, {1, 2, 4}}, true},
        {559, {{0, 1, 2, 3, 4}}, false},
        {500, {{0, 1, 2, 3, 4}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        window.resize(c.width, 2200);
        QTRY_COMPARE(panel->width(), c.width);
        QApplication::processEvents();
        const int n = static_cast<int>(c.columns.size());
        EXPECT_EQ(panel->columnCount(), n);
        const int colWidth = (c.width - 16 * (n - 1)) / n;
        int previousX = -1;
        for (const auto &column : c.columns) {
            const int x = panel->groupCard(column.front())->mapTo(panel, QPoint()).x();
            EXPECT_GT(x, previousX);
            previousX = x;
            int previousBottom = -1;
            for (int g : column) {
                const QRect r(panel->groupCard(g)->mapTo(panel, QPoint()), panel->groupCard(g)->size());
                EXPECT_EQ(r.x(), x) << "group " << g;
                EXPECT_NEAR(r.width(), colWidth, 1) << "group " << g;
                if (previousBottom >= 0) {
                    EXPECT_EQ(r.y() - previousBottom - 1, 16) << "group " << g;
                }
                previousBottom = r.bottom();
            }
        }
        const auto *controller = panel->modeTile(OutputMode::controller);
        const auto *both = panel->modeTile(OutputMode::both);
        if (c.tilesInRow) {
            EXPECT_EQ(controller->y(), both->y());
            EXPECT_EQ(controller->height(), both->height());
            EXPECT_NEAR(controller->width(), both->width(), 2);
            EXPECT_EQ(panel->modeTile(OutputMode::keyboard)->x() - controller->geometry().right() - 1, 12);
        } else {
            EXPECT_EQ(controller->x(), both->x());
            EXPECT_EQ(controller->width(), c.width);
            EXPECT_EQ(panel->modeTile(OutputMode::keyboard)->y() - controller->geometry().bottom() - 1, 8);
        }
    }
}

TEST_F(KeyMappingPanelTest, Screenshot)
{
    window.resize(1000, 1100);
    clickCap(PadInput::lt);
    // What the picture shows: the capturing cap in accent (text and 3 px bottom edge,
    // exact only once its look has faded in), a bound one without any.
    QTRY_VERIFY(pixelsOf(cap(PadInput::lt), palette::accent) > 150);
    EXPECT_EQ(pixelsOf(cap(PadInput::a), palette::accent), 0);
    ASSERT_TRUE(window.grab().save(test::screenshotDir() + QStringLiteral("/keymap_1000.png")));
    window.resize(520, 2000);
    // Stacked once the narrow width is laid out.
    QTRY_VERIFY(panel->modeTile(OutputMode::keyboard)->y() > panel->modeTile(OutputMode::controller)->y());
    ASSERT_TRUE(window.grab().save(test::screenshotDir() + QStringLiteral("/keymap_520.png")));
}

} // namespace
} // namespace corvane
