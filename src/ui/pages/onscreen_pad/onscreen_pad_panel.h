#pragma once

#include "corvane_state.h"
#include "held_keys.h"
#include "metrics.h"
#include "pad_input.h"
#include "onscreen_pad_logic.h"

#include <QHash>
#include <QWidget>

class QLabel;

namespace corvane {

class DeskLabel;
class Pill;
class PulseDot;
class RoundedBox;
class RumbleMeters;
class StickRing;
class PadControl;
class TriggerSlider;
struct ControlLook;

// The on-screen controller of the Test page. Every change of what is held here (pointer
// presses, keys while it has the focus, the trigger sliders) is composed into one state
// and told with stateChanged at once. It knows nothing of the server: the page connects
// stateChanged to the test controller and feeds setPhoneState with the phones' latest
// state, which lights the controls live but never enters the composed state.
class OnscreenPadPanel : public QWidget {
    Q_OBJECT
public:
    explicit OnscreenPadPanel(QWidget *parent = nullptr);
    ~OnscreenPadPanel() override;

    // Where the test controller's input goes: the live bar says so.
    void setOutputMode(OutputMode mode);
    // The phones' latest state; redraws without sending anything.
    void setPhoneState(const CorvaneState &state);
    // What a game plays on the test controller's motors, shown at the live bar's end.
    void setRumble(const Rumble &rumble);
    RumbleMeters *rumbleMeters() const { return m_rumble; }

    const OnscreenPadInputs &inputs() const { return m_inputs; }
    PadControl *control(const QString &id) const { return m_controls.value(id); }
    StickRing *stickRing(Stick stick) const;
    TriggerSlider *triggerSlider(Stick side) const;
    QString liveText() const;
    bool liveActive() const;
    QWidget *focusBanner() const { return m_focusBanner; }
    // Shown while the panel has the focus it was given with Tab.
    QWidget *focusRing() const { return m_focusRing; }

signals:
    void stateChanged(const CorvaneState &state);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _press(const QString &id);
    void _release(const QString &id);
    void _emit();
    bool _isActive(const QString &id) const;
    bool _k(Qt::Key key) const;
    bool _phonePressed(const QString &id) const;
    bool _lit(const QString &id) const;
    bool _phoneActive() const;
    void _onKey(QKeyEvent *event);
    void _onPhone();
    void _redraw();
    void _showFocus(bool focused);

    QWidget *_focusBanner();
    QWidget *_liveBar();
    QWidget *_triggersRow();
    QWidget *_trigSlider(Stick side);
    QWidget *_mainRow();
    QWidget *_dpadWidget();
    PadControl *_dpadArm(const QString &id);
    QWidget *_centerSystemBtns();
    PadControl *_homeBtn();
    QWidget *_abxyWidget();
    PadControl *_faceBtn(const QString &id);
    QWidget *_sticksRow();
    QWidget *_stickSim(Stick stick);
    PadControl *_stickKey(const QString &id, const QString &letter);
    StickRing *_stickCenter(Stick stick);
    QWidget *_kbLegend();

    struct BtnOptions {
        QColor color;
        qreal fontSize = metrics::testButtonTextSize;
        bool gradient = false;
        int height = metrics::testButtonHeight;
        int width = metrics::testButtonWidth;
        // A trigger button: pressed, it pulls this trigger fully; let go, it forgets the
        // slider's value.
        double OnscreenPadInputs::*analog = nullptr;
    };
    PadControl *_testBtn(const QString &label, const QString &id, const QString &hint, BtnOptions options);
    PadControl *_addControl(const QString &id, const ControlLook &look, double OnscreenPadInputs::*analog = nullptr);

    OnscreenPadInputs m_inputs;
    HeldKeys m_held;
    CorvaneState m_phone;
    bool m_focusRequested = false;
    QWidget *m_focusRing = nullptr; // over the controls, shown while focused from the keyboard

    QHash<QString, PadControl *> m_controls;
    StickRing *m_rings[2] = {nullptr, nullptr};
    TriggerSlider *m_sliders[2] = {nullptr, nullptr};
    QWidget *m_focusBanner = nullptr;
    DeskLabel *m_focusText = nullptr;
    Pill *m_focusTag = nullptr;
    OutputMode m_mode = OutputMode::controller;
    RoundedBox *m_liveBarBox = nullptr;
    PulseDot *m_liveDot = nullptr;
    QLabel *m_liveLabel = nullptr;
    RumbleMeters *m_rumble = nullptr;
};

} // namespace corvane
