/*
 * Draws and lays out the sidebar's parts in a wide and a compact form, switched at run time
 * through setCompact. State is pushed in from outside by setters; nothing here asks the server or
 * the window for it. Clicks on the card travel the other way, as signals, and its state stays as
 * it was until set() is called again. Navigation items paint themselves from their stored state,
 * while the card is made of child widgets that are laid out anew when its form changes.
 */
#include "sidebar.h"

#include "desk_button.h"
#include "desk_label.h"
#include "icon_widgets.h"
#include "icons.h"
#include "metrics.h"
#include "palette.h"
#include "pulse_dot.h"
#include "type_scale.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

namespace sm = sidebarMetrics;

namespace {

// The brand image, drawn with rounded corners. The full image is scaled once to the
// widget's size and pixel ratio (the same pixels as scaling it at each paint) and only
// that copy is kept.
class BrandImage : public QWidget {
public:
    explicit BrandImage(QWidget *parent) : QWidget(parent) { setFixedSize(sm::brandImage, sm::brandImage); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal ratio = devicePixelRatioF();
        // The widget's size is fixed, so only another pixel ratio, as on a screen with different
        // scaling, makes the kept copy stale. At ratio 1.5 the 38-unit image becomes 57 pixels
        // wide.
        if (m_scaled.isNull() || m_scaled.devicePixelRatio() != ratio) {
            QImage scaled((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            // Set before painting, so that the painter works in widget units and rect() covers the
            // whole image.
            scaled.setDevicePixelRatio(ratio);
            // A new QImage holds undefined pixels; transparent parts of the brand image would let
            // them through.
            scaled.fill(Qt::transparent);
            QPainter sp(&scaled);
            sp.setRenderHint(QPainter::SmoothPixmapTransform);
            sp.drawImage(QRectF(rect()), icons::brandImage());
            sp.end();
            m_scaled = scaled;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), sm::brandRadius, sm::brandRadius);
        p.setClipPath(clip);
        p.drawImage(QRectF(rect()), m_scaled);
    }

private:
    QImage m_scaled;
};

} // namespace

Brand::Brand(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(sm::brandGap);
    m_image = new BrandImage(this);
    row->addWidget(m_image);
    m_text = new QWidget(this);
    auto *lines = new QVBoxLayout(m_text);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // The labels get no parent here: the layout hands them to m_text, which then owns them and
    // hides them along with itself.
    lines->addWidget(new DeskLabel(QStringLiteral("Corvane"), type::TextStyle::cardTitle, DeskLabel::Mode::elided));
    lines->addWidget(new DeskLabel(QStringLiteral("PC Receiver"), type::TextStyle::small, DeskLabel::Mode::elided));
    row->addWidget(m_text, 1);
}

void Brand::setCompact(bool compact)
{
    m_text->setVisible(!compact);
    auto *row = static_cast<QHBoxLayout *>(layout());
    // With the text hidden, the image is centred in the row. The empty alignment undoes that for
    // the wide form.
    row->setAlignment(m_image, compact ? Qt::AlignHCenter : Qt::Alignment{});
}

NavItem::NavItem(Page page, QWidget *parent) : FocusButton(parent), m_page(page)
{
    setText(pageInfo(page).label);
    setAccessibleName(pageInfo(page).label);
    // Makes Qt repaint the item when the pointer enters or leaves, which the underMouse() test in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, not taken by a click: the ring must not stay after one.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_fillAnimation.setDuration(metrics::fillAnimationMs);
    connect(&m_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fill = v.toReal();
        update();
    });
}

void NavItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_fillAnimation.stop();
    // Starts from the fill reached so far, not from 0 or 1, so a change of mind midway does not
    // jump: deselected at 0.4, the fill fades from 0.4 to 0.
    m_fillAnimation.setStartValue(m_fill);
    m_fillAnimation.setEndValue(selected ? 1.0 : 0.0);
    m_fillAnimation.start();
    // The icon and text colours follow m_selected at once, without waiting for the animation's
    // first step.
    update();
}

void NavItem::setCompact(bool compact)
{
    m_compact = compact;
    // The accessible name is used instead of the plain label because it also carries the waiting
    // count set by setBadge.
    setToolTip(compact ? accessibleName() : QString());
    // sizeHint depends on the form, so the layout has to ask for it again.
    updateGeometry();
    update();
}

// A warning-coloured pill with the count in dark text (legible on the amber).
void NavItem::_paintBadge(QPainter &p, const QRectF &box) const
{
    // The caller goes on painting with its own pen, brush and font, so they are put back at the
    // end.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(palette::warning);
    // Half the height as radius gives round ends, and a full circle for the square compact badge.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setFont(type::withWeight(type::font(type::TextStyle::small), 700));
    p.setPen(palette::background);
    p.drawText(box, Qt::AlignCenter, m_badge > 9 ? QStringLiteral("9+") : QString::number(m_badge));
    p.restore();
}

void NavItem::setBadge(int count)
{
    if (count == m_badge)
        return;
    m_badge = count;
    const QString label = pageInfo(m_page).label;
    setAccessibleName(count > 0 ? QStringLiteral("%1, %2 waiting").arg(label).arg(count) : label);
    // Has to follow setAccessibleName, whose new text it reads.
    setToolTip(m_compact ? accessibleName() : QString());
    update();
}

QSize NavItem::sizeHint() const
{
    if (m_compact)
        return {sm::navHeight, sm::navHeight};
    const QFontMetricsF fm(type::font(type::TextStyle::strong));
    // The paddings, icon and gap take 2 * 12 + 20 + 12 = 56; a label 70.3 wide gives 126.3,
    // rounded up to 127 so that it is not cut.
    return {qCeil(2 * sm::navPadH + sm::navIcon + sm::navIconGap + fm.horizontalAdvance(text())), sm::navHeight};
}

// Narrower than the hint on purpose: the item may shrink to a square, and paintEvent then elides
// the label.
QSize NavItem::minimumSizeHint() const { return {sm::navHeight, sm::navHeight}; }

// Paints from back to front: selection fill, hover or press tint, icon, badge, label, and the
// focus ring last so that nothing covers it.
void NavItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    p.setPen(Qt::NoPen);
    if (m_fill > 0) {
        p.setBrush(palette::withAlpha(palette::raised, m_fill));
        p.drawRoundedRect(box, sm::navRadius, sm::navRadius);
    }
    if (underMouse()) {
        p.setBrush(isDown() ? metrics::pressSplash : metrics::hoverHighlight);
        p.drawRoundedRect(box, sm::navRadius, sm::navRadius);
    }
    const QColor iconColor = m_selected ? palette::accent : palette::textMuted;
    if (m_compact) {
        const qreal s = sm::navIcon;
        // Centred both ways: in an item 48 wide and 44 high, the 20-unit icon starts at (14, 12).
        icons::paint(p, pageInfo(m_page).icon, QRectF((width() - s) / 2, (height() - s) / 2, s, s), iconColor);
        if (m_badge > 0) {
            const qreal d = sm::compactBadge;
            _paintBadge(p, QRectF(width() - d - 2, 2, d, d));
        }
        paintFocusRing(p, box, sm::navRadius);
        return;
    }
    const qreal s = sm::navIcon;
    icons::paint(p, pageInfo(m_page).icon, QRectF(sm::navPadH, (height() - s) / 2, s, s), iconColor);
    QFont f = type::withWeight(type::font(type::TextStyle::strong), m_selected ? 700 : 600);
    p.setFont(f);
    p.setPen(m_selected ? palette::textPrimary : palette::textMuted);
    const qreal x = sm::navPadH + s + sm::navIconGap;
    // Right limit of the label, moved left when a badge takes room. In an item 208 wide it is 196;
    // a badge 20 wide then spans 176 to 196, and the label, starting at 44, must end at 170.
    qreal right = width() - sm::navPadH;
    if (m_badge > 0) {
        const QFont bf = type::withWeight(type::font(type::TextStyle::small), 700);
        const qreal w = std::max<qreal>(sm::badgeMinWidth,
                                        QFontMetricsF(bf).horizontalAdvance(QString::number(m_badge)) + 2 * sm::badgePadH);
        const QRectF badgeBox(right - w, (height() - sm::badgeHeight) / 2.0, w, sm::badgeHeight);
        _paintBadge(p, badgeBox);
        right = badgeBox.left() - sm::navIconGap / 2.0;
        p.setFont(f);
    }
    p.setPen(m_selected ? palette::textPrimary : palette::textMuted);
    const QRectF textRect(x, 0, right - x, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(f).elidedText(text(), Qt::ElideRight, textRect.width()));
    paintFocusRing(p, box, sm::navRadius);
}

ServerCard::ServerCard(QWidget *parent) : QWidget(parent)
{
    m_dot = new PulseDot(palette::textFaint, false, this);
    m_statusLabel = new DeskLabel(QString(), type::TextStyle::strong, DeskLabel::Mode::elided, this);
    m_detailLabel = new DeskLabel(QString(), type::TextStyle::small, DeskLabel::Mode::elided, this);
    m_detailLabel->setColor(palette::textFaint);
    m_button = new DeskButton(QStringLiteral("Start server"), Icon::power, DeskButtonKind::primary, true, this);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_button, &QAbstractButton::clicked, this, &ServerCard::_press);
    m_compactButton = new IconButton(Icon::power, sm::compactPowerIcon, palette::accent,
                                     QStringLiteral("Start server"), this);
    connect(m_compactButton, &QAbstractButton::clicked, this, &ServerCard::_press);

    // The row, its layout and the column have to exist before _applyLayout, which fetches both
    // layouts and fills them.
    m_dotRow = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(m_dotRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(sm::cardDotGap);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    _applyLayout();
}

// Serves both buttons, of which one is shown at a time. It only asks: m_running changes in set(),
// so a second click before that repeats the same request.
void ServerCard::_press()
{
    if (m_running)
        emit stopRequested();
    else
        emit startRequested();
}

// Empties both layouts and fills them for the current form, so it can run any number of times. The
// widgets outlive this, as deleting a layout item does not delete its widget.
void ServerCard::_applyLayout()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto *rowLayout = static_cast<QHBoxLayout *>(m_dotRow->layout());
    // Layout items only; the widgets are re-added below.
    QLayoutItem *item;
    while ((item = column->takeAt(0)) != nullptr)
        delete item;
    while ((item = rowLayout->takeAt(0)) != nullptr)
        delete item;

    if (m_compact) {
        column->setContentsMargins(0, 0, 0, 0);
        m_dotRow->hide();
        m_statusLabel->hide();
        m_detailLabel->hide();
        m_button->hide();
        // In the wide form the dot lives inside m_dotRow, which is hidden here and would hide it
        // too. Changing the parent also hides a widget, hence the show() below.
        m_dot->setParent(this);
        column->addWidget(m_dot, 0, Qt::AlignHCenter);
        column->addSpacing(sm::compactCardGap);
        column->addWidget(m_compactButton, 0, Qt::AlignHCenter);
        m_dot->show();
        m_compactButton->show();
        m_dot->setToolTip(m_statusText);
    } else {
        column->setContentsMargins(sm::cardPad, sm::cardPad, sm::cardPad, sm::cardPad);
        m_compactButton->hide();
        m_dot->setParent(m_dotRow);
        rowLayout->addWidget(m_dot);
        rowLayout->addWidget(m_statusLabel, 1);
        column->addWidget(m_dotRow);
        column->addSpacing(sm::cardLineGap);
        column->addWidget(m_detailLabel);
        column->addSpacing(sm::cardButtonGap);
        column->addWidget(m_button);
        m_dot->setToolTip(QString());
        m_dot->show();
        m_dotRow->show();
        m_statusLabel->show();
        m_detailLabel->show();
        m_button->show();
    }
    update();
}

void ServerCard::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    _applyLayout();
}

void ServerCard::set(const ServerStatus &status, bool running, const QString &detail, const QString &explained)
{
    m_running = running;
    m_dot->set(status.color, status.pulse);
    m_statusText = status.label;
    m_statusLabel->setText(status.label);
    m_detailLabel->setText(detail);
    m_detailLabel->setToolTip(explained);
    // The compact form has no visible text, so the dot's tooltip carries the explanation, or the
    // status label when there is none.
    m_dot->setToolTip(m_compact ? (explained.isEmpty() ? status.label : explained) : QString());
    m_button->setLabel(running ? QStringLiteral("Stop server") : QStringLiteral("Start server"));
    m_button->setKind(running ? DeskButtonKind::secondary : DeskButtonKind::primary);
    m_compactButton->setColor(running ? palette::textMuted : palette::accent);
    m_compactButton->setToolTip(running ? QStringLiteral("Stop server") : QStringLiteral("Start server"));
    // The compact button is a bare icon; screen readers get the text just set as its tooltip.
    m_compactButton->setAccessibleName(m_compactButton->toolTip());
}

void ServerCard::paintEvent(QPaintEvent *)
{
    if (m_compact)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::line, 1));
    p.setBrush(palette::surface);
    // A 1-pixel pen is centred on the path, so the half-pixel inset keeps the border sharp and
    // inside the widget: at width 208 the path runs from 0.5 to 207.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), sm::cardRadius, sm::cardRadius);
}

} // namespace corvane
