/*
 * Draws one on-screen control and turns mouse and touch input into paired press and release
 * signals. Mouse presses and touch points both end in one set of held pointers, and a signal goes
 * out only when that set really changes. The lit look is separate from being held: setLit starts a
 * fade, each step of it stores the new amount and asks for a repaint, and painting lays the lit
 * look over the unlit one by that amount. The free functions at the top first settle the colours
 * for a look, then paint body and content from them.
 */
#include "pad_control.h"

#include "metrics.h"
#include "palette.h"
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

// Key for the mouse in the set that also holds touch point ids, so it must differ from them. The
// touch cancel branch uses it to tell the two apart.
constexpr int mousePointer = -1;

// A soft halo around a shape: a few widening outlines of fading colour.
void paintGlow(QPainter &p, const QPainterPath &shape, const QColor &color)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    // Goes from the widest, faintest outline to the narrowest, strongest one, so the colour builds
    // up towards the edge. If testGlow were 4, i = 4 would give 1 - 4/5 = 0.2 of testGlowOpacity
    // and i = 1 would give 0.8.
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

bool isRound(ControlShape shape) { return shape == ControlShape::face || shape == ControlShape::home; }

// What a control is painted with, by its look and whether it is lit.
struct ControlColors {
    // A brush and not a colour, because some lit looks fill with a gradient.
    QBrush fill;
    QColor border;
    qreal borderWidth = metrics::testLine;
    QColor content; // label, hint and symbol
    // Empty means that no halo is painted.
    std::optional<QColor> glow;
};

// The box must be the one that is filled later: the gradient runs between its corners in painter
// coordinates, not relative to the shape.
ControlColors colorsOf(const ControlLook &l, bool lit, const QRectF &box)
{
    ControlColors c;
    switch (l.shape) {
    case ControlShape::face:
        c.fill = lit ? l.color : palette::withAlpha(l.color, metrics::testFaceFillOpacity);
        c.border = l.color;
        c.borderWidth = metrics::testFaceBorder;
        c.content = lit ? QColor(Qt::black) : l.color;
        if (lit)
            c.glow = l.color;
        break;
    case ControlShape::dpadArm:
        c.fill = lit ? palette::accent : palette::raised;
        c.border = lit ? palette::cyan : faintBorder;
        c.content = lit ? QColor(Qt::white) : palette::textMuted;
        break;
    case ControlShape::stickKey:
        c.fill = lit ? palette::withAlpha(palette::accent, metrics::testStickKeyLitOpacity) : palette::raised;
        c.border = lit ? palette::cyan : faintBorder;
        c.content = lit ? palette::cyan : palette::textMuted;
        break;
    case ControlShape::rect:
        if (!lit) {
            c.fill = palette::raised;
            c.border = faintBorder;
            c.content = palette::textMuted;
        } else if (l.gradient) {
            c.fill = accentGradient(box);
            c.border = palette::cyan;
            c.content = Qt::white;
            c.glow = palette::accent;
        } else {
            c.fill = palette::withAlpha(l.color, metrics::testButtonLitOpacity);
            c.border = l.color;
            c.content = l.color;
            c.glow = l.color;
        }
        break;
    case ControlShape::home:
        // Both branches are wrapped in QBrush because a gradient and a colour have no common type
        // for the conditional.
        c.fill = lit ? QBrush(accentGradient(box)) : QBrush(palette::raised);
        c.border = lit ? palette::cyan : palette::withAlpha(palette::accent, metrics::testHomeBorderOpacity);
        c.content = lit ? QColor(Qt::white) : palette::accent;
        if (lit)
            c.glow = palette::accent;
        break;
    }
    return c;
}

// The glow, the fill and the border, the border's middle kept inside the box.
void paintBody(QPainter &p, ControlShape shape, const QRectF &box, const ControlColors &c)
{
    const bool round = isRound(shape);
    QPainterPath outline;
    if (round)
        outline.addEllipse(box);
    else
        outline.addRoundedRect(box, metrics::testControlRadius, metrics::testControlRadius);
    // Painted before the fill, since each outline is centred on the edge and half of it falls
    // inside. An opaque fill covers that half; a translucent one lets it show through.
    if (c.glow)
        paintGlow(p, outline, *c.glow);
    p.setPen(Qt::NoPen);
    p.setBrush(c.fill);
    p.drawPath(outline);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.border, c.borderWidth));
    // The box already leaves room for half a testLine, so only the extra width moves the border
    // inwards. With a testLine of 1.0, a border of 1.0 gives 0 and one of 3.0 gives 1.0, and the
    // outer edge stays in the same place.
    const qreal inset = c.borderWidth / 2.0 - metrics::testLine / 2;
    const QRectF line = box.adjusted(inset, inset, -inset, -inset);
    if (round)
        p.drawEllipse(line);
    else
        p.drawRoundedRect(line, metrics::testControlRadius, metrics::testControlRadius);
}

// A rectangular button's label over the PC key that presses it.
void paintLabelOverHint(QPainter &p, const ControlLook &l, const QRectF &box, const QColor &content)
{
    const QFont labelFont = type::sans(l.fontSize, 700);
    const QFont hintFont = type::sans(metrics::testHintTextSize, 600);
    const qreal lh = QFontMetricsF(labelFont).height();
    const qreal hh = QFontMetricsF(hintFont).height();
    // Centres the two lines as one block. With heights 20 and 12 and an overlap of 4 the block is
    // 28 high: it starts 14 above the centre, and the hint begins 16 below that start.
    const qreal top = box.center().y() - (lh + hh - metrics::testHintOverlap) / 2.0;
    p.setPen(content);
    p.setFont(labelFont);
    p.drawText(QRectF(box.left(), top, box.width(), lh), Qt::AlignCenter, l.label);
    QColor hintColor = content;
    hintColor.setAlphaF(static_cast<float>(metrics::testHintOpacity));
    p.setPen(hintColor);
    p.setFont(hintFont);
    p.drawText(QRectF(box.left(), top + lh - metrics::testHintOverlap, box.width(), hh), Qt::AlignCenter, l.hint);
}

// What sits on the control: its symbol, its label, or its label over its key hint.
void paintContent(QPainter &p, const ControlLook &l, const QRectF &box, const QColor &content)
{
    // An icon wins over any text, and a hint decides between the two-line layout and the label
    // alone.
    if (l.icon) {
        const qreal s = l.shape == ControlShape::home ? metrics::testHomeIconSize : metrics::testArrowIconSize;
        const QRectF iconRect(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s));
        icons::paint(p, *l.icon, iconRect, content);
        return;
    }
    if (!l.hint.isEmpty()) {
        paintLabelOverHint(p, l, box, content);
        return;
    }
    p.setPen(content);
    p.setFont(type::sans(l.shape == ControlShape::face ? metrics::testFaceTextSize : metrics::testKeyTextSize, 800));
    p.drawText(box, Qt::AlignCenter, l.label);
}

} // namespace

// ---------------------------------------------------------------------------------------
PadControl::PadControl(const QString &id, ControlLook look, QWidget *parent)
    : QWidget(parent), m_look(std::move(look))
{
    setObjectName(id);
    // A click must not take the keyboard focus away from the widget that listens for keys.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Relies on m_look being set already, as sizeHint reads the shape and size from it.
    setFixedSize(sizeHint());
    m_anim.setDuration(metrics::testLitAnimationMs);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_litAmount = v.toReal();
        update();
    });
}

QSize PadControl::sizeHint() const
{
    int w = m_look.width, h = m_look.height;
    switch (m_look.shape) {
    case ControlShape::face: w = h = metrics::testFaceButton; break;
    case ControlShape::dpadArm: w = h = metrics::testDpadArm; break;
    case ControlShape::stickKey: w = h = metrics::testStickKey; break;
    case ControlShape::home: w = h = metrics::testHomeButton; break;
    case ControlShape::rect: break;
    }
    // Adds the glow's room on both sides: a box of 40 with a glow of 8 makes a widget of 56.
    return {w + 2 * metrics::testGlow, h + 2 * metrics::testGlow};
}

// Undoes the margin added by sizeHint. Hits are tested against this rectangle, so round controls
// also react in their corners.
QRect PadControl::controlRect() const { return rect().adjusted(metrics::testGlow, metrics::testGlow, -metrics::testGlow, -metrics::testGlow); }

void PadControl::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    m_anim.stop();
    // Starts from the amount now showing, so a change in mid-fade turns round without a jump: let
    // go at 0.6, it fades from 0.6 to 0.
    m_anim.setStartValue(m_litAmount);
    m_anim.setEndValue(lit ? 1.0 : 0.0);
    m_anim.start();
}

// A pointer already in the set is ignored, so a second mouse button gives no second pressed(). The
// set changes before the signal, so isHeld() is already right in the slots.
void PadControl::_pointerDown(int pointer)
{
    if (m_pointers.contains(pointer))
        return;
    m_pointers.insert(pointer);
    emit pressed();
}

// A pointer that did not press here gives no released(), which keeps the signals in pairs.
void PadControl::_pointerUp(int pointer)
{
    if (!m_pointers.remove(pointer))
        return;
    emit released();
}

bool PadControl::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto *touch = static_cast<QTouchEvent *>(event);
        // Only a new point inside the box presses; a finger sliding in from elsewhere does not.
        // The release has no position test, so a finger that slid off still lets go.
        for (const auto &pt : touch->points()) {
            if (pt.state() == QEventPoint::Pressed && controlRect().contains(pt.position().toPoint()))
                _pointerDown(pt.id());
            else if (pt.state() == QEventPoint::Released)
                _pointerUp(pt.id());
        }
        // Accepted even when no point hit the box: Qt sends the later updates and the end of a
        // touch only to a widget that accepted its beginning.
        event->accept();
        return true;
    }
    case QEvent::TouchCancel: {
        // Walks a copy, because _pointerUp removes from m_pointers during the loop. A mouse press
        // outlives the cancel.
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

void PadControl::mousePressEvent(QMouseEvent *event)
{
    // Touches arrive as touch events; a mouse event made from one is the same pointer.
    if (event->pointingDevice() && event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen) {
        event->ignore();
        return;
    }
    // A press in the glow margin is passed on, unless the mouse already holds the control: then a
    // further button pressed outside the box is still taken.
    if (!controlRect().contains(event->position().toPoint()) && !m_pointers.contains(mousePointer)) {
        event->ignore();
        return;
    }
    _pointerDown(mousePointer);
    event->accept();
}

void PadControl::mouseReleaseEvent(QMouseEvent *event)
{
    // The mouse is one pointer: it lets go when its last button does.
    if (event->buttons() == Qt::NoButton)
        _pointerUp(mousePointer);
    event->accept();
}

void PadControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The unlit look is left out once fully lit, otherwise it would show through the translucent
    // lit fills.
    if (m_litAmount < 1.0)
        _paintLook(p, false);
    if (m_litAmount > 0.0) {
        p.setOpacity(m_litAmount);
        _paintLook(p, true);
    }
}

void PadControl::_paintLook(QPainter &p, bool lit)
{
    // Strokes are centred on their path, so half a line of inset keeps the border within
    // controlRect.
    constexpr qreal halfLine = metrics::testLine / 2;
    const QRectF box = QRectF(controlRect()).adjusted(halfLine, halfLine, -halfLine, -halfLine);
    const ControlColors colors = colorsOf(m_look, lit, box);
    paintBody(p, m_look.shape, box, colors);
    paintContent(p, m_look, box, colors.content);
}

} // namespace corvane
