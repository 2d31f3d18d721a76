/*
 * Draws a button shaped like a key in one of three looks and cross-fades when its look or label
 * changes. setState keeps the outgoing look and text beside the new ones, then starts the
 * animation or jumps to its end. The animation moves m_progress from 0 to 1 and asks for repaints,
 * in which paintEvent mixes both states. The size follows the new text at once.
 */
#include "key_cap.h"

#include "metrics.h"
#include "palette.h"
#include "type_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

KeyCap::KeyCap(QWidget *parent) : FocusButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_anim.setDuration(metrics::keyCapAnimationMs);
    m_anim.setStartValue(0.0);
    m_anim.setEndValue(1.0);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
    setState(Look::unbound, QString());
}

void KeyCap::setState(Look look, const QString &keyLabel)
{
    QString text;
    switch (look) {
    case Look::capturing: text = QString::fromUtf8("Press a key…"); break;
    case Look::bound: text = keyLabel; break;
    case Look::unbound: text = QStringLiteral("Not set"); break;
    }
    if (look == m_look && text == m_text && !m_text.isEmpty())
        return;
    // Read before m_text is overwritten. A bound key with an empty label leaves m_text empty, so
    // the call after it counts as a first one and does not fade.
    const bool first = m_text.isEmpty();
    m_fromLook = m_look;
    m_fromText = m_text;
    m_look = look;
    m_text = text;
    setText(text);
    setToolTip(look == Look::capturing ? QString::fromUtf8("Press any key · click again to cancel")
                                       : QStringLiteral("Click to change"));
    // After m_text is set, since sizeHint measures it.
    setFixedSize(sizeHint());
    // A cap not on screen yet (a page being built) shows its state at once: animating
    // from "Not set" would flash every binding when the page opens.
    if (first || !isVisible()) {
        m_anim.stop();
        m_progress = 1.0;
    } else {
        // A change during a fade starts a full new one from the state last set, not from the
        // mixture on screen.
        m_anim.stop();
        m_progress = 0.0;
        m_anim.start();
    }
    update();
}

// Measured at weight 700, the heaviest one drawn, so the lighter "Not set" fits as well.
QSize KeyCap::sizeHint() const
{
    const QFontMetricsF fm(type::mono(metrics::keyCapTextSize, 700));
    const int w = static_cast<int>(std::ceil(fm.horizontalAdvance(m_text))) + 2 * metrics::keyCapPadH;
    return {std::max(metrics::keyCapMinWidth, w), metrics::keyCapHeight};
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At a progress of 0.25 the old state is drawn at 0.75 and the new one over it at 0.25.
    if (m_progress < 1.0) {
        p.setOpacity(1.0 - m_progress);
        _paintLook(p, m_fromLook, m_fromText);
    }
    p.setOpacity(m_progress);
    _paintLook(p, m_look, m_text);
    paintFocusRing(p, QRectF(rect()), metrics::keyCapRadius);
}

void KeyCap::_paintLook(QPainter &p, Look look, const QString &text)
{
    QColor fill = Qt::transparent;
    QColor edge = palette::line;
    QColor textColor = palette::textFaint;
    int weight = 500;
    qreal bottom = metrics::keyCapEdge;
    switch (look) {
    case Look::capturing:
        fill = palette::withAlpha(palette::accent, metrics::keyCapCaptureFillOpacity);
        edge = palette::accent;
        textColor = palette::accentText;
        weight = 700;
        bottom = metrics::keyCapDepth;
        break;
    case Look::bound:
        fill = palette::raised;
        edge = palette::lineStrong;
        textColor = palette::textPrimary;
        weight = 700;
        bottom = metrics::keyCapDepth;
        break;
    case Look::unbound:
        break;
    }
    const QRectF outer(0, 0, width(), height());
    // The edge colour fills the shape; the face sits on it, 1 px in on three sides and
    // `bottom` px up from the lower edge, so the lower edge reads as the key's depth.
    QPainterPath outline;
    outline.addRoundedRect(outer, metrics::keyCapRadius, metrics::keyCapRadius);
    QPainterPath face;
    constexpr int inset = metrics::keyCapEdge;
    const QRectF faceRect = outer.adjusted(inset, inset, -inset, -bottom);
    // A radius smaller by the inset keeps the face's upper corners concentric with the outline's.
    face.addRoundedRect(faceRect, metrics::keyCapRadius - inset, metrics::keyCapRadius - inset);
    p.setPen(Qt::NoPen);
    p.setBrush(edge);
    // The face is cut out of the edge shape because its fill can be transparent or translucent,
    // and the edge colour would show through.
    p.drawPath(outline.subtracted(face));
    p.setBrush(fill);
    p.drawPath(face);
    p.setFont(type::mono(metrics::keyCapTextSize, weight));
    p.setPen(textColor);
    // The face already starts one inset in, so the text keeps keyCapPadH from the widget's sides,
    // as sizeHint reckons.
    const qreal padH = metrics::keyCapPadH - inset;
    p.drawText(faceRect.adjusted(padH, 0, -padH, 0), Qt::AlignCenter, text);
}

} // namespace corvane
