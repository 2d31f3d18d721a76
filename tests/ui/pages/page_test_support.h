#pragma once
// Helpers for driving the pages with real events under the offscreen platform.
#include "stick_ring.h"
#include "pad_control.h"
#include "onscreen_pad_panel.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane::test {

// Delivers a key event the way the window does: a shortcut override first (for a
// press), then the event itself to the focus widget, whence it travels up to the
// parents while nobody accepts it. The native scan code is the platform's own.
inline void sendKey(QEvent::Type type, int key, quint32 nativeScanCode, const QString &text = {},
                    bool autoRepeat = false, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the keyboard focus";
    if (type == QEvent::KeyPress) {
        QKeyEvent shortcut(QEvent::ShortcutOverride, key, mods, nativeScanCode, 0, 0, text, autoRepeat);
        shortcut.ignore();
        QApplication::sendEvent(target, &shortcut);
    }
    QKeyEvent event(type, key, mods, nativeScanCode, 0, 0, text, autoRepeat);
    QApplication::sendEvent(target, &event);
}

// A top-level window holding the page, shown and active so that it can hold the focus.
inline void showActive(QWidget &window, QSize size)
{
    window.resize(size);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Where screenshots of a test run go: <build>/screenshots.
inline QString screenshotDir()
{
    const QString build = qEnvironmentVariable("CORVANE_TEST_BUILD_DIR", QDir::currentPath());
    QDir().mkpath(build + QStringLiteral("/screenshots"));
    return build + QStringLiteral("/screenshots");
}

// Whether every control of the panel shows its state fully: lit looks and stick dots
// have finished moving.
inline bool panelSettled(const OnscreenPadPanel &panel)
{
    for (const PadControl *control : panel.findChildren<PadControl *>())
        if (control->litAmount() != (control->isLit() ? 1.0 : 0.0))
            return false;
    for (Stick stick : {Stick::left, Stick::right})
        if (panel.stickRing(stick)->shownDot() != panel.stickRing(stick)->dot())
            return false;
    return true;
}

} // namespace corvane::test
