#include "onscreen_pad_panel.h"

#include "desk_label.h"
#include "held_keys.h"
#include "icon_widgets.h"
#include "key_legend.h"
#include "metrics.h"
#include "palette.h"
#include "pill.h"
#include "pulse_dot.h"
#include "rounded_box.h"
#include "rumble_meters.h"
#include "stick_ring.h"
#include "pad_control.h"
#include "trigger_slider.h"
#include "type_scale.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

QString caption(const char *text) { return QString::fromUtf8(text); }

// Captions here keep their own width: they sit beside controls.
DeskLabel *fixedCaption(const QString &text, QWidget *parent)
{
    auto *l = DeskLabel::sectionCaption(text, parent);
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return l;
}

// The focus banner: a click anywhere on it gives the panel the focus.
class FocusBanner : public RoundedBox {
    Q_OBJECT
public:
    explicit FocusBanner(QWidget *parent)
        : RoundedBox(metrics::bannerRadius, palette::withAlpha(palette::accent, metrics::focusTintFillOpacity),
                     palette::withAlpha(palette::accent, metrics::focusTintBorderOpacity), parent)
    {
    }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        emit clicked();
        event->accept();
    }
};

// The panel's focus ring, drawn over its controls.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette::accent, metrics::focusRingWidth));
        p.setBrush(Qt::NoBrush);
        const qreal half = metrics::focusRingWidth / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), metrics::bannerRadius,
                          metrics::bannerRadius);
    }
};

// The accent tag at the end of the focus banner.
Pill *makeTag(const QString &text, QWidget *parent)
{
    Pill::Look look;
    look.font = type::sans(metrics::testTagTextSize, 700);
    look.textColor = palette::accentText;
    look.fill = palette::withAlpha(palette::accent, metrics::testTagFillOpacity);
    look.border = palette::withAlpha(palette::accent, metrics::testTagBorderOpacity);
    look.padH = metrics::testTagPadH;
    look.padV = metrics::testTagPadV;
    look.centred = true;
    return new Pill(text, look, parent);
}

} // namespace

OnscreenPadPanel::OnscreenPadPanel(QWidget *parent) : QWidget(parent)
{
    // The panel is the focus handle: keys reach it while it holds the focus (a click on
    // its background, or Tab, gives it); its controls never take the focus.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(metrics::testSectionGap);
    column->addWidget(_focusBanner());
    column->addWidget(_liveBar());
    column->addWidget(_triggersRow());
    column->addWidget(_mainRow());
    column->addWidget(_sticksRow());
    column->addWidget(_kbLegend());
    column->addStretch(1); // the sections keep their own heights in a taller box
    m_focusRing = new FocusRing(this);
    _redraw();
}

OnscreenPadPanel::~OnscreenPadPanel() = default;

StickRing *OnscreenPadPanel::stickRing(Stick stick) const { return m_rings[stick == Stick::left ? 0 : 1]; }

TriggerSlider *OnscreenPadPanel::triggerSlider(Stick side) const { return m_sliders[side == Stick::left ? 0 : 1]; }

QString OnscreenPadPanel::liveText() const { return m_liveLabel->text(); }

bool OnscreenPadPanel::liveActive() const { return liveStatus(m_inputs, m_phone) != LiveStatus::idle; }

void OnscreenPadPanel::setPhoneState(const CorvaneState &state)
{
    m_phone = state;
    _onPhone();
}

void OnscreenPadPanel::setRumble(const Rumble &rumble)
{
    m_rumble->setRumble(rumble);
}

// --- state ------------------------------------------------------------------------------

void OnscreenPadPanel::_press(const QString &id)
{
    m_inputs.pressedControls[id.toStdString()] = true;
    _emit();
}

void OnscreenPadPanel::_release(const QString &id)
{
    m_inputs.pressedControls[id.toStdString()] = false;
    _emit();
}

void OnscreenPadPanel::_emit()
{
    const CorvaneState state = composeTestState(m_inputs);
    _redraw();
    emit stateChanged(state);
}

bool OnscreenPadPanel::_isActive(const QString &id) const { return m_inputs.isActive(id.toStdString()); }

bool OnscreenPadPanel::_k(Qt::Key key) const { return m_inputs.held(key); }

bool OnscreenPadPanel::_phonePressed(const QString &id) const { return phonePressed(id.toStdString(), m_phone); }

bool OnscreenPadPanel::_lit(const QString &id) const { return controlLit(id.toStdString(), m_inputs, m_phone); }

bool OnscreenPadPanel::_phoneActive() const { return phoneActive(m_phone); }

void OnscreenPadPanel::_onPhone() { _redraw(); }

void OnscreenPadPanel::_onKey(QKeyEvent *event)
{
    // A release is matched to its press by the physical key: Shift pressed or let go in
    // between changes the layout key the release reports ("!" for 1).
    const quint64 physical = physicalIdentityOf(*event);
    bool changed = false;
    if (event->type() == QEvent::KeyPress)
        changed = m_held.press(physical, layoutKeyOf(*event));
    else if (!event->isAutoRepeat()) // some systems repeat as release + press pairs
        changed = m_held.release(physical);
    if (changed) {
        m_inputs.heldKeys = m_held.keys();
        _emit();
    }
    event->accept();
}

bool OnscreenPadPanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Every key is the panel's while it has the focus, Tab included.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Tab is a key like any other here; Ctrl+Tab (Ctrl+Shift+Tab) is the way out to
        // the rest of the window from the keyboard.
        const bool leave = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                           && key->modifiers().testFlag(Qt::ControlModifier);
        if (leave) {
            if (event->type() == QEvent::KeyPress)
                focusNextPrevChild(key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
        _onKey(key);
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void OnscreenPadPanel::focusInEvent(QFocusEvent *event)
{
    // Opened with the page or clicked, the focus banner says where the keys go; reached
    // with Tab, the panel shows the focus ring as every control does.
    const bool fromKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    m_focusRing->setGeometry(rect());
    m_focusRing->raise();
    m_focusRing->setVisible(fromKeyboard);
    _showFocus(true);
    QWidget::focusInEvent(event);
}

void OnscreenPadPanel::_showFocus(bool focused)
{
    // While it has the focus every key is the test controller's, Tab included: say how
    // to get out.
    m_focusText->setText(focused ? caption("Your keys drive the test controller  ·  Ctrl+Tab moves on")
                                 : caption("Click here to drive it with your keys  ·  Mouse clicks work anyway"));
    m_focusTag->setText(focused ? QStringLiteral("keys on") : QStringLiteral("click to use keys"));
}

void OnscreenPadPanel::setOutputMode(OutputMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    _redraw();
}

void OnscreenPadPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_focusRing->setGeometry(rect());
}

void OnscreenPadPanel::focusOutEvent(QFocusEvent *event)
{
    m_focusRing->hide();
    _showFocus(false);
    // The key-ups of keys held now will go elsewhere; let go of them here so nothing
    // stays held on the test controller or, through the bindings, on the keyboard.
    // A panel being hidden or discarded sends nothing: the page switch releases the
    // test controller, and a late state would bring it back.
    const bool shown = !window()->isHidden() && isVisibleTo(window());
    const bool held = m_held.clear();
    m_inputs.heldKeys.clear();
    if (held && shown)
        _emit();
    QWidget::focusOutEvent(event);
}

void OnscreenPadPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focusRequested)
        return;
    m_focusRequested = true;
    // Once, after the first frame, so keys work as soon as the page opens.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void OnscreenPadPanel::_redraw()
{
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        it.value()->setLit(_lit(it.key()));
    for (Stick s : {Stick::left, Stick::right}) {
        const StickView v = stickView(s, m_inputs, m_phone);
        stickRing(s)->setView(QPointF(v.dotX, v.dotY), v.active);
    }
    // What is sent, so a held T or R shows its full pull.
    const CorvaneState sending = composeTestState(m_inputs);
    m_sliders[0]->setShownValue(shownTrigger(sending.lt, m_phone.lt));
    m_sliders[1]->setShownValue(shownTrigger(sending.rt, m_phone.rt));

    const LiveStatus status = liveStatus(m_inputs, m_phone);
    const bool active = status != LiveStatus::idle;
    switch (status) {
    case LiveStatus::phone: m_liveLabel->setText(caption("Receiving input from your phone…")); break;
    case LiveStatus::sending:
        m_liveLabel->setText(m_mode == OutputMode::keyboard ? caption("Pressing the bound keys…")
                             : m_mode == OutputMode::both   ? caption("Sending to virtual controller and bound keys…")
                                                            : caption("Sending to virtual controller…"));
        break;
    case LiveStatus::idle: m_liveLabel->setText(caption("Idle — press a button here or on your phone")); break;
    }
    if (active)
        m_liveBarBox->setTint(palette::success);
    else
        m_liveBarBox->setColors(palette::raised, palette::line);
    m_liveDot->set(active ? palette::success : palette::textFaint, active);
    auto *label = static_cast<DeskLabel *>(m_liveLabel);
    label->setColor(active ? palette::success : palette::textMuted);
    label->setWeight(active ? 700 : 500);
}

// --- sections ---------------------------------------------------------------------------

QWidget *OnscreenPadPanel::_focusBanner()
{
    auto *box = new FocusBanner(this);
    connect(box, &FocusBanner::clicked, this, [this] { setFocus(Qt::MouseFocusReason); });
    box->setObjectName(QStringLiteral("focusBanner"));
    box->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(metrics::bannerPadLeft, metrics::bannerPad, metrics::testFocusBannerPadRight, metrics::bannerPad);
    row->setSpacing(metrics::bannerGap);
    row->addWidget(new IconView(Icon::keyboard, metrics::bannerIconSize, palette::accent, box));
    m_focusText = new DeskLabel(QString(), type::TextStyle::small, DeskLabel::Mode::elided, box);
    m_focusText->setObjectName(QStringLiteral("focusText"));
    m_focusText->setColor(palette::textPrimary);
    row->addWidget(m_focusText, 1);
    m_focusTag = makeTag(QString(), box);
    row->addWidget(m_focusTag);
    for (auto *child : box->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_focusBanner = box;
    _showFocus(false);
    return box;
}

QWidget *OnscreenPadPanel::_liveBar()
{
    auto *box = new RoundedBox(metrics::bannerRadius, palette::raised, palette::line, this);
    box->setObjectName(QStringLiteral("liveBar"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(metrics::testLiveBarPadLeft, metrics::testLiveBarPadV, metrics::testLiveBarPadRight,
                            metrics::testLiveBarPadV);
    row->setSpacing(metrics::testLiveBarGap);
    m_liveDot = new PulseDot(palette::textFaint, false, box);
    row->addWidget(m_liveDot);
    m_liveLabel = new DeskLabel(QString(), type::TextStyle::small, DeskLabel::Mode::elided, box);
    row->addWidget(m_liveLabel, 1);
    m_rumble = new RumbleMeters(box);
    row->addWidget(m_rumble);
    m_liveBarBox = box;
    return box;
}

PadControl *OnscreenPadPanel::_addControl(const QString &id, const ControlLook &look,
                                          double OnscreenPadInputs::*analog)
{
    auto *control = new PadControl(id, look, this);
    m_controls.insert(id, control);
    connect(control, &PadControl::pressed, this, [this, id, analog] {
        if (analog)
            m_inputs.*analog = 1.0;
        _press(id);
    });
    connect(control, &PadControl::released, this, [this, id, analog] {
        if (analog)
            m_inputs.*analog = 0.0;
        _release(id);
    });
    return control;
}

PadControl *OnscreenPadPanel::_testBtn(const QString &label, const QString &id, const QString &hint,
                                           BtnOptions o)
{
    ControlLook look;
    look.shape = ControlShape::rect;
    look.label = label;
    look.hint = hint;
    look.color = o.color.isValid() ? o.color : palette::textMuted;
    look.gradient = o.gradient;
    look.fontSize = o.fontSize;
    look.width = o.width;
    look.height = o.height;
    return _addControl(id, look, o.analog);
}

QWidget *OnscreenPadPanel::_trigSlider(Stick side)
{
    const bool left = side == Stick::left;
    auto *slider = new TriggerSlider(left ? QStringLiteral("LT analog") : QStringLiteral("RT analog"), this);
    slider->setMaximumWidth(metrics::testSliderMaxWidth);
    connect(slider, &TriggerSlider::dragged, this, [this, left](double v) {
        double &analog = left ? m_inputs.ltAnalog : m_inputs.rtAnalog;
        if (v == analog)
            return; // a drag that does not move the value sends nothing
        analog = v;
        _emit();
    });
    m_sliders[left ? 0 : 1] = slider;
    return slider;
}

QWidget *OnscreenPadPanel::_triggersRow()
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(metrics::testTriggersGap);

    // The trigger buttons press fully and forget the slider's value on release.
    auto trigger = [this](const QString &label, const QString &id, const QString &hint, double OnscreenPadInputs::*analog) {
        BtnOptions o;
        o.gradient = true;
        o.analog = analog;
        return _testBtn(label, id, hint, o);
    };
    BtnOptions bumper;
    bumper.color = palette::accent;

    for (Stick side : {Stick::left, Stick::right}) {
        const bool left = side == Stick::left;
        auto *col = new QVBoxLayout;
        col->setSpacing(metrics::testTriggerColumnGap);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(0);
        if (left) {
            buttons->addWidget(trigger(QStringLiteral("LT"), QStringLiteral("lt_btn"), QStringLiteral("T"), &OnscreenPadInputs::ltAnalog));
            buttons->addWidget(_testBtn(QStringLiteral("LB"), QStringLiteral("lb"), QStringLiteral("Q"), bumper));
            buttons->addStretch(1);
        } else {
            buttons->addStretch(1);
            buttons->addWidget(_testBtn(QStringLiteral("RB"), QStringLiteral("rb"), QStringLiteral("E"), bumper));
            buttons->addWidget(trigger(QStringLiteral("RT"), QStringLiteral("rt_btn"), QStringLiteral("R"), &OnscreenPadInputs::rtAnalog));
        }
        col->addLayout(buttons);
        auto *sliderRow = new QHBoxLayout;
        sliderRow->setContentsMargins(metrics::testGlow, 0, metrics::testGlow, 0);
        if (!left)
            sliderRow->addStretch(1);
        sliderRow->addWidget(_trigSlider(side), 1);
        if (left)
            sliderRow->addStretch(1);
        col->addLayout(sliderRow);
        h->addLayout(col, 1);
    }
    return row;
}

PadControl *OnscreenPadPanel::_dpadArm(const QString &id)
{
    ControlLook look;
    look.shape = ControlShape::dpadArm;
    look.icon = id == QLatin1String("du") ? Icon::arrowUp
        : id == QLatin1String("dd")       ? Icon::arrowDown
        : id == QLatin1String("dl")       ? Icon::arrowLeft
                                          : Icon::arrowRight;
    return _addControl(id, look);
}

namespace {

// A 110 square holding four controls in a cross (37 in from its sides) and, for the
// D-pad, a plain centre square.
class Cluster : public QWidget {
public:
    Cluster(bool centre, QWidget *parent) : QWidget(parent), m_centre(centre)
    {
        setFixedSize(metrics::testCluster + 2 * metrics::testGlow, metrics::testCluster + 2 * metrics::testGlow);
    }
    // Places a control whose box (without its glow room) starts at (x, y) of the square.
    void place(QWidget *control, int x, int y)
    {
        control->setParent(this);
        control->move(x, y);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_centre)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette::line, metrics::testLine));
        p.setBrush(palette::raised);
        constexpr qreal at = metrics::testGlow + metrics::testClusterInset + metrics::testLine / 2;
        constexpr qreal side = metrics::testDpadArm - metrics::testLine;
        const QRectF c(at, at, side, side);
        p.drawRoundedRect(c, metrics::testDpadCentreRadius, metrics::testDpadCentreRadius);
    }

private:
    bool m_centre;
};

QWidget *captioned(const QString &text, QWidget *content, QWidget *parent, Qt::Alignment align)
{
    auto *box = new QWidget(parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(metrics::testCaptionGap);
    auto *cap = fixedCaption(text, box);
    v->addWidget(cap, 0, align);
    v->addWidget(content, 0, align);
    return box;
}

} // namespace

QWidget *OnscreenPadPanel::_dpadWidget()
{
    auto *cluster = new Cluster(true, this);
    constexpr int far = metrics::testCluster - metrics::testDpadArm; // 74
    cluster->place(_dpadArm(QStringLiteral("du")), metrics::testClusterInset, 0);
    cluster->place(_dpadArm(QStringLiteral("dl")), 0, metrics::testClusterInset);
    cluster->place(_dpadArm(QStringLiteral("dr")), far, metrics::testClusterInset);
    cluster->place(_dpadArm(QStringLiteral("dd")), metrics::testClusterInset, far);
    return captioned(QStringLiteral("D-PAD"), cluster, this, Qt::AlignLeft);
}

PadControl *OnscreenPadPanel::_homeBtn()
{
    ControlLook look;
    look.shape = ControlShape::home;
    look.icon = Icon::circle;
    return _addControl(QStringLiteral("home"), look);
}

QWidget *OnscreenPadPanel::_centerSystemBtns()
{
    auto *box = new QWidget(this);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    BtnOptions small;
    small.width = metrics::testSystemButtonWidth;
    small.height = metrics::testSystemButtonHeight;
    small.fontSize = metrics::testSystemButtonTextSize;
    v->addStretch(1);
    v->addWidget(_testBtn(QStringLiteral("SEL"), QStringLiteral("select"), QStringLiteral("1"), small), 0, Qt::AlignHCenter);
    v->addWidget(_homeBtn(), 0, Qt::AlignHCenter);
    v->addWidget(_testBtn(QStringLiteral("STA"), QStringLiteral("start"), QStringLiteral("2"), small), 0, Qt::AlignHCenter);
    v->addStretch(1);
    return box;
}

PadControl *OnscreenPadPanel::_faceBtn(const QString &id)
{
    ControlLook look;
    look.shape = ControlShape::face;
    look.label = id.toUpper();
    look.color = id == QLatin1String("y") ? palette::yellow
        : id == QLatin1String("x")        ? palette::accent
        : id == QLatin1String("b")        ? palette::danger
                                          : palette::success;
    return _addControl(id, look);
}

QWidget *OnscreenPadPanel::_abxyWidget()
{
    auto *cluster = new Cluster(false, this);
    constexpr int far = metrics::testCluster - metrics::testFaceButton;
    cluster->place(_faceBtn(QStringLiteral("y")), metrics::testClusterInset, 0);
    cluster->place(_faceBtn(QStringLiteral("x")), 0, metrics::testClusterInset);
    cluster->place(_faceBtn(QStringLiteral("b")), far, metrics::testClusterInset);
    cluster->place(_faceBtn(QStringLiteral("a")), metrics::testClusterInset, far);
    return captioned(QStringLiteral("BUTTONS"), cluster, this, Qt::AlignRight);
}

QWidget *OnscreenPadPanel::_mainRow()
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(_dpadWidget(), 0, Qt::AlignTop);
    h->addStretch(1);
    h->addWidget(_centerSystemBtns());
    h->addStretch(1);
    h->addWidget(_abxyWidget(), 0, Qt::AlignTop);
    return row;
}

PadControl *OnscreenPadPanel::_stickKey(const QString &id, const QString &letter)
{
    ControlLook look;
    look.shape = ControlShape::stickKey;
    look.label = letter;
    return _addControl(id, look);
}

StickRing *OnscreenPadPanel::_stickCenter(Stick stick)
{
    auto *ring = new StickRing(this);
    ring->setObjectName(stick == Stick::left ? QStringLiteral("leftRing") : QStringLiteral("rightRing"));
    auto &drag = stick == Stick::left ? m_inputs.leftDrag : m_inputs.rightDrag;
    connect(ring, &StickRing::dragged, this, [this, &drag](double x, double y) {
        drag = std::make_pair(x, y);
        _emit();
    });
    connect(ring, &StickRing::released, this, [this, &drag] {
        drag.reset();
        _emit();
    });
    m_rings[stick == Stick::left ? 0 : 1] = ring;
    return ring;
}

QWidget *OnscreenPadPanel::_stickSim(Stick stick)
{
    const bool left = stick == Stick::left;
    const QString p = left ? QStringLiteral("ls_") : QStringLiteral("rs_");
    const char *letters = left ? "WASD" : "IJKL"; // up, left, down, right
    auto *box = new QWidget(this);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(metrics::testStickColumnGap);

    auto *head = new QHBoxLayout;
    head->setSpacing(metrics::testStickHeadGap);
    head->addStretch(1);
    head->addWidget(fixedCaption(left ? QStringLiteral("L-STICK") : QStringLiteral("R-STICK"), box));
    BtnOptions click;
    click.width = metrics::testClickButtonWidth;
    click.height = metrics::testClickButtonHeight;
    click.fontSize = metrics::testClickButtonTextSize;
    head->addWidget(_testBtn(QStringLiteral("CLICK"), left ? QStringLiteral("ls") : QStringLiteral("rs"),
                             left ? QStringLiteral("F") : QStringLiteral("G"), click));
    head->addStretch(1);
    v->addLayout(head);

    // The ring sits in the middle of the cross; the keys' glow room overlaps it.
    auto *cross = new QWidget(box);
    const int cell = metrics::testStickKey + metrics::testStickCellGap;
    cross->setFixedSize(3 * cell + 2 * metrics::testGlow, 3 * cell + 2 * metrics::testGlow);
    auto put = [&](QWidget *w, int col, int row, bool glowRoom) {
        w->setParent(cross);
        const int offset = glowRoom ? 0 : metrics::testGlow;
        const int gap = metrics::testStickCellGap / 2;
        w->move(col * cell + gap + offset, row * cell + gap + offset);
    };
    put(_stickKey(p + QStringLiteral("up"), QString(QLatin1Char(letters[0]))), 1, 0, true);
    put(_stickKey(p + QStringLiteral("left"), QString(QLatin1Char(letters[1]))), 0, 1, true);
    put(_stickKey(p + QStringLiteral("down"), QString(QLatin1Char(letters[2]))), 1, 2, true);
    put(_stickKey(p + QStringLiteral("right"), QString(QLatin1Char(letters[3]))), 2, 1, true);
    put(_stickCenter(stick), 1, 1, false);
    v->addWidget(cross, 0, Qt::AlignHCenter);
    return box;
}

QWidget *OnscreenPadPanel::_sticksRow()
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(metrics::testSticksGap);
    h->addWidget(_stickSim(Stick::left), 1);
    h->addWidget(_stickSim(Stick::right), 1);
    return row;
}

QWidget *OnscreenPadPanel::_kbLegend() { return new KeyLegend(this); }

} // namespace corvane

#include "onscreen_pad_panel.moc"
