/*
 * Draws the pieces of an on-screen gamepad and turns pointer events on them into callbacks.
 * TestControl tracks which pointers hold it and calls onPress and onRelease; TriggerSlider reports
 * drag positions through onDrag. Neither changes its own look from input: the owner feeds the
 * result back through setLit or setShownValue, so input from elsewhere can be shown the same way.
 * StickRing only displays, and KeyLegend wraps a fixed set of pills to the width it gets.
 */
#include "test_controls.h"

#include "metrics.h"
#include "palette.h"
#include "pill.h"
#include "test_pad_logic.h"
#include "type_scale.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Stands for the mouse in m_pointers. Touch cancel skips this id, so it has to differ from the
// touch point ids.
constexpr int mousePointer = -1;

// A soft halo around a shape: a few widening outlines of fading colour.
void paintGlow(QPainter &p, const QPainterPath &shape, const QColor &color)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    // Goes from the widest, faintest outline to the narrowest, strongest. With testGlow 4 the
    // opacity factors are 0.2, 0.4, 0.6 and 0.8, and the strokes overlap near the shape, so the
    // halo grows denser towards it.
    for (int i = metrics::testGlow; i >= 1; --i) {
        QColor c = color;
        c.setAlphaF(static_cast<float>(metrics::testGlowOpacity * (1.0 - qreal(i) / (metrics::testGlow + 1))));
        p.setPen(QPen(c, i * metrics::testGlowStep));
        p.drawPath(shape);
    }
    p.restore();
}

QLinearGradient accentGradient(const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0.0, palette::accent);
    g.setColorAt(1.0, palette::cyan);
    return g;
}

const QColor faintBorder = palette::lineStrong;

} // namespace

// ---------------------------------------------------------------------------------------
TestControl::TestControl(const QString &id, ControlLook look, QWidget *parent)
    : QWidget(parent), m_look(std::move(look))
{
    setObjectName(id);
    setFocusPolicy(Qt::NoFocus);
    // Without this attribute Qt sends the widget no touch events, and the touch cases in event()
    // would not run.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFixedSize(sizeHint());
    m_anim.setDuration(metrics::testLitAnimationMs);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_litAmount = v.toReal();
        update();
    });
}

// Only rect takes its size from the look; the other shapes are squares of a fixed size, whatever
// width and height say. The testGlow margin on all four sides is there because painting is clipped
// to the widget and would cut off the halo.
QSize TestControl::sizeHint() const
{
    int w = m_look.width, h = m_look.height;
    switch (m_look.shape) {
    case ControlShape::face: w = h = metrics::testFaceButton; break;
    case ControlShape::dpadArm: w = h = metrics::testDpadArm; break;
    case ControlShape::stickKey: w = h = metrics::testStickKey; break;
    case ControlShape::home: w = h = metrics::testHomeButton; break;
    case ControlShape::rect: break;
    }
    return {w + 2 * metrics::testGlow, h + 2 * metrics::testGlow};
}

// Takes off the margin added in sizeHint(). Painting and hit tests both use this box, so a press
// on the halo alone does not count.
QRect TestControl::controlRect() const { return rect().adjusted(metrics::testGlow, metrics::testGlow, -metrics::testGlow, -metrics::testGlow); }

void TestControl::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    m_anim.stop();
    // Starts from the amount on screen: switched off at 0.4, the fade runs from 0.4 to 0 instead
    // of jumping to 1 first.
    m_anim.setStartValue(m_litAmount);
    m_anim.setEndValue(lit ? 1.0 : 0.0);
    m_anim.start();
}

// A pointer already in the set is ignored, so a second mouse button gives no second onPress. Two
// different pointers do give two calls, and later two onRelease calls. The set is updated first,
// so isHeld() is already true inside onPress.
void TestControl::_pointerDown(int pointer)
{
    if (m_pointers.contains(pointer))
        return;
    m_pointers.insert(pointer);
    if (onPress)
        onPress();
}

// A pointer that did not press this control, such as a touch that began on the halo, is dropped
// silently. Inside onRelease, isHeld() tells whether another pointer is still down.
void TestControl::_pointerUp(int pointer)
{
    if (!m_pointers.remove(pointer))
        return;
    if (onRelease)
        onRelease();
}

// One touch event can carry several points, so each is handled by its own state. Only a press is
// tested against the box; a release counts anywhere, or a finger that slid off would leave the
// control held.
bool TestControl::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        for (const auto &pt : touch->points()) {
            if (pt.state() == QEventPoint::Pressed && controlRect().contains(pt.position().toPoint()))
                _pointerDown(pt.id());
            else if (pt.state() == QEventPoint::Released)
                _pointerUp(pt.id());
        }
        // Accepting TouchBegin is what makes Qt keep sending the later updates and the end of the
        // touch here.
        event->accept();
        return true;
    }
    case QEvent::TouchCancel: {
        // Loops over a copy because _pointerUp removes ids from m_pointers. The mouse is left out,
        // since a cancelled touch says nothing about its buttons.
        const auto held = m_pointers;
        for (int id : held)
            if (id != mousePointer)
                _pointerUp(id);
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void TestControl::mousePressEvent(QMouseEvent *event)
{
    // Touches arrive as touch events; a mouse event made from one is the same pointer.
    if (event->pointingDevice() && event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen) {
        event->ignore();
        return;
    }
    // The box matters for the first button only: while the mouse already holds the control, a
    // further button is accepted even outside it.
    if (!controlRect().contains(event->position().toPoint()) && !m_pointers.contains(mousePointer)) {
        event->ignore();
        return;
    }
    _pointerDown(mousePointer);
    event->accept();
}

void TestControl::mouseReleaseEvent(QMouseEvent *event)
{
    // The mouse is one pointer: it lets go when its last button does.
    if (event->buttons() == Qt::NoButton)
        _pointerUp(mousePointer);
    event->accept();
}

void TestControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The unlit look stays at full strength underneath while the lit one comes in over it. Fading
    // both would let the background show through halfway. At 0 or 1 a single look is drawn.
    if (m_litAmount < 1.0)
        _paintLook(p, false);
    if (m_litAmount > 0.0) {
        p.setOpacity(m_litAmount);
        _paintLook(p, true);
    }
}

void TestControl::_paintLook(QPainter &p, bool lit)
{
    constexpr qreal halfLine = metrics::testLine / 2;
    // A pen is centred on its path, so the path is pulled in by half a line to keep the border
    // inside controlRect().
    const QRectF box = QRectF(controlRect()).adjusted(halfLine, halfLine, -halfLine, -halfLine);
    const auto &l = m_look;
    QPainterPath shape;
    const bool round = l.shape == ControlShape::face || l.shape == ControlShape::home;
    if (round)
        shape.addEllipse(box);
    else
        shape.addRoundedRect(box, metrics::testControlRadius, metrics::testControlRadius);

    QBrush fill;
    QColor border;
    qreal borderWidth = metrics::testLine;
    QColor content;
    std::optional<QColor> glow;

    switch (l.shape) {
    case ControlShape::face:
        fill = lit ? l.color : palette::withAlpha(l.color, metrics::testFaceFillOpacity);
        border = l.color;
        borderWidth = metrics::testFaceBorder;
        content = lit ? QColor(Qt::black) : l.color;
        if (lit)
            glow = l.color;
        break;
    case ControlShape::dpadArm:
        fill = lit ? palette::accent : palette::raised;
        border = lit ? palette::cyan : faintBorder;
        content = lit ? QColor(Qt::white) : palette::textMuted;
        break;
    case ControlShape::stickKey:
        fill = lit ? palette::withAlpha(palette::accent, metrics::testStickKeyLitOpacity) : palette::raised;
        border = lit ? palette::cyan : faintBorder;
        content = lit ? palette::cyan : palette::textMuted;
        break;
    case ControlShape::rect:
        if (!lit) {
            fill = palette::raised;
            border = faintBorder;
            content = palette::textMuted;
        } else if (l.gradient) {
            fill = accentGradient(box);
            border = palette::cyan;
            content = Qt::white;
            glow = palette::accent;
        } else {
            fill = palette::withAlpha(l.color, metrics::testButtonLitOpacity);
            border = l.color;
            content = l.color;
            glow = l.color;
        }
        break;
    case ControlShape::home:
        // Both arms are wrapped in QBrush so that the conditional has one type for a gradient and
        // a plain colour.
        fill = lit ? QBrush(accentGradient(box)) : QBrush(palette::raised);
        border = lit ? palette::cyan : palette::withAlpha(palette::accent, metrics::testHomeBorderOpacity);
        content = lit ? QColor(Qt::white) : palette::accent;
        if (lit)
            glow = palette::accent;
        break;
    }

    if (glow)
        paintGlow(p, shape, *glow);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(shape);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(border, borderWidth));
    // Keeps the outer edge in place for thicker borders. With testLine 1 and a border of 3 the box
    // is already in by 0.5 and inset adds 1, making 1.5, half the border.
    const qreal inset = borderWidth / 2.0 - halfLine;
    if (round)
        p.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    else
        p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), metrics::testControlRadius, metrics::testControlRadius);

    if (l.icon) {
        const qreal s = l.shape == ControlShape::home ? metrics::testHomeIconSize : metrics::testArrowIconSize;
        const QRectF iconRect(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s));
        icons::paint(p, *l.icon, iconRect, content);
        return;
    }
    p.setPen(content);
    if (l.hint.isEmpty()) {
        p.setFont(type::sans(l.shape == ControlShape::face ? metrics::testFaceTextSize : metrics::testKeyTextSize, 800));
        p.drawText(box, Qt::AlignCenter, l.label);
        return;
    }
    // Label over its key hint.
    const QFont labelFont = type::sans(l.fontSize, 700);
    const QFont hintFont = type::sans(metrics::testHintTextSize, 600);
    const qreal lh = QFontMetricsF(labelFont).height();
    const qreal hh = QFontMetricsF(hintFont).height();
    // Centres both lines as one block. Heights 20 and 14 with an overlap of 4 make a block of 30,
    // so the label starts 15 above the centre and the hint starts 16 below the label's top.
    const qreal top = box.center().y() - (lh + hh - metrics::testHintOverlap) / 2.0;
    p.setFont(labelFont);
    p.drawText(QRectF(box.left(), top, box.width(), lh), Qt::AlignCenter, l.label);
    QColor hintColor = content;
    hintColor.setAlphaF(static_cast<float>(metrics::testHintOpacity));
    p.setPen(hintColor);
    p.setFont(hintFont);
    p.drawText(QRectF(box.left(), top + lh - metrics::testHintOverlap, box.width(), hh), Qt::AlignCenter, l.hint);
}

// ---------------------------------------------------------------------------------------
StickRing::StickRing(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_anim.setDuration(metrics::testDotAnimationMs);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toPointF();
        update();
    });
}

QSize StickRing::sizeHint() const { return {metrics::testStickRing, metrics::testStickRing}; }

// The active look switches at once, while the dot glides. The new position is compared with the
// target, not with m_shown, so repeating a call during the glide does not restart it.
void StickRing::setView(QPointF dot, bool active)
{
    if (active != m_active) {
        m_active = active;
        update();
    }
    if (dot == m_target)
        return;
    m_target = dot;
    m_anim.stop();
    m_anim.setStartValue(m_shown);
    m_anim.setEndValue(dot);
    m_anim.start();
}

void StickRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal half = metrics::testStickRing / 2.0;
    const QPointF c(half, half);
    const qreal bw = m_active ? metrics::testRingActiveBorder : metrics::testLine;
    p.setPen(QPen(m_active ? palette::accent : palette::lineStrong, bw));
    p.setBrush(m_active ? palette::withAlpha(palette::accent, metrics::testRingActiveFillOpacity) : palette::background);
    // The radius gives up half the pen width so that the ring fits the widget with either border
    // width.
    p.drawEllipse(c, half - bw / 2, half - bw / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(m_active ? palette::cyan : palette::textFaint);
    // Uses the animated position. In a ring of 100, (0.7, 0) lands 35 right of the centre, and
    // positive y goes down.
    p.drawEllipse(c + m_shown * half, metrics::testRingDot / 2, metrics::testRingDot / 2);
}

// ---------------------------------------------------------------------------------------
TriggerSlider::TriggerSlider(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    setObjectName(title);
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(metrics::testSliderMinWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(metrics::testSliderHeight);
    setCursor(Qt::PointingHandCursor);
}

QSize TriggerSlider::sizeHint() const { return {metrics::testSliderHintWidth, metrics::testSliderHeight}; }

QString TriggerSlider::percentText() const { return QString::number(triggerPercent(m_value)) + QLatin1Char('%'); }

// Dragging does not set m_value; this call does. The value must lie in 0 to 1, because the filled
// part and the handle are placed from it unclamped.
void TriggerSlider::setShownValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
}

// Painting and dragging share this rectangle, so the handle is drawn where the pointer maps to.
// The track is centred below the title: height 44 with a title of 20 puts its middle at y = 32.
QRectF TriggerSlider::trackRect() const
{
    const qreal y = metrics::testSliderTitleHeight + (height() - metrics::testSliderTitleHeight) / 2.0;
    const qreal pad = metrics::testSliderHandle / 2.0;
    return QRectF(pad, y - metrics::testSliderTrack / 2.0, width() - 2 * pad, metrics::testSliderTrack);
}

// The clamp lets a drag run past the widget's edge and still report exactly 0 or 1.
void TriggerSlider::_dragTo(qreal x)
{
    const QRectF t = trackRect();
    const double v = std::clamp((x - t.left()) / t.width(), 0.0, 1.0);
    if (onDrag)
        onDrag(v);
}

void TriggerSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    _dragTo(event->position().x());
}

void TriggerSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        _dragTo(event->position().x());
}

void TriggerSlider::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing another button leaves a left-button drag going.
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void TriggerSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF head(0, 0, width(), metrics::testSliderTitleHeight);
    p.setFont(type::font(type::TextStyle::small));
    p.setPen(palette::textMuted);
    p.drawText(head, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    p.setFont(type::mono(metrics::testSliderValueSize, 700));
    p.setPen(palette::textPrimary);
    p.drawText(head, Qt::AlignRight | Qt::AlignVCenter, percentText());

    const QRectF t = trackRect();
    p.setPen(Qt::NoPen);
    p.setBrush(palette::line);
    p.drawRoundedRect(t, metrics::testSliderTrack / 2, metrics::testSliderTrack / 2);
    QRectF done = t;
    done.setWidth(t.width() * m_value);
    p.setBrush(palette::accent);
    p.drawRoundedRect(done, metrics::testSliderTrack / 2, metrics::testSliderTrack / 2);
    const QPointF handle(t.left() + t.width() * m_value, t.center().y());
    p.setBrush(palette::textPrimary);
    p.setPen(QPen(palette::accent, metrics::testSliderHandleBorder));
    const qreal handleRadius = (metrics::testSliderHandle - metrics::testSliderHandleBorder) / 2;
    p.drawEllipse(handle, handleRadius, handleRadius);
}

// ---------------------------------------------------------------------------------------
namespace {
QFont legendNameFont() { return type::sans(metrics::testLegendTextSize, 600); }
QFont legendKeysFont() { return type::mono(metrics::testLegendTextSize, 700); }
} // namespace

KeyLegend::KeyLegend(QWidget *parent) : QWidget(parent)
{
    // Plain text with no link to the keys in testControls(): a key changed there has to be changed
    // here too. The pills appear in this order.
    m_entries = {
        {QStringLiteral("L-Stick"), QStringLiteral("W A S D")},
        {QStringLiteral("D-Pad"), QStringLiteral("↑ ↓ ← →")},
        {QStringLiteral("R-Stick"), QStringLiteral("I J K L")},
        {QStringLiteral("A / B / X / Y"), QStringLiteral("Space B N M")},
        {QStringLiteral("LB / RB"), QStringLiteral("Q / E")},
        {QStringLiteral("LT / RT"), QStringLiteral("T / R")},
        {QStringLiteral("Sel / Sta / Home"), QStringLiteral("1 / 2 / 3")},
        {QStringLiteral("L-Click / R-Click"), QStringLiteral("F / G")},
    };
    Pill::Look look;
    look.font = legendNameFont();
    look.textColor = palette::textMuted;
    look.fill = palette::raised;
    look.border = palette::line;
    look.padH = metrics::testLegendPadH;
    look.padV = metrics::testLegendPadV;
    look.detailFont = legendKeysFont();
    look.detailColor = palette::textPrimary;
    look.detailGap = metrics::testLegendInnerGap;
    for (const auto &e : m_entries) {
        look.detail = e.keys;
        m_pills.append(new Pill(e.name, look, this));
    }
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells a parent layout to ask heightForWidth(), since a narrower legend can need more rows.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

// Places pills left to right and starts a new row when the next one would cross the width. With
// pills 60 wide, a gap of 10 and a width of 150, two sit at x = 0 and 70; the third would end at
// 200 and wraps. The x > 0 test keeps a pill wider than the legend from leaving an empty row
// before it.
QList<QRectF> KeyLegend::_chipRects(int width) const
{
    QList<QRectF> rects;
    qreal x = 0, y = 0, rowHeight = 0;
    for (const Pill *pill : m_pills) {
        const QSizeF s = pill->sizeHint();
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += rowHeight + metrics::testLegendGap;
            rowHeight = 0;
        }
        rects.append(QRectF(QPointF(x, y), s));
        x += s.width() + metrics::testLegendGap;
        rowHeight = std::max(rowHeight, s.height());
    }
    return rects;
}

int KeyLegend::heightForWidth(int width) const
{
    const auto rects = _chipRects(width);
    // Rounded up so that a fractional height does not cut off the last row.
    return rects.isEmpty() ? 0 : static_cast<int>(std::ceil(rects.last().bottom()));
}

QSize KeyLegend::sizeHint() const
{
    return {metrics::testLegendHintWidth, heightForWidth(metrics::testLegendHintWidth)};
}

QSize KeyLegend::minimumSizeHint() const
{
    return {metrics::testLegendMinWidth, heightForWidth(metrics::testLegendMinWidth)};
}

void KeyLegend::resizeEvent(QResizeEvent *event)
{
    const auto rects = _chipRects(width());
    // There is one rectangle per pill in the same order, so the index matches.
    for (qsizetype i = 0; i < rects.size(); ++i)
        m_pills[i]->setGeometry(rects[i].toRect());
    QWidget::resizeEvent(event);
}

} // namespace corvane
