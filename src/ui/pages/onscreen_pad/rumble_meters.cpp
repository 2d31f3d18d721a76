/*
 * Shows the strength of two motors, each as a bar with a percentage beside it. setRumble is the
 * one entry point: it stores the value, updates both bars and texts, then shows or hides the whole
 * widget. Index 0 is the large motor and index 1 the small one in each array.
 */
#include "rumble_meters.h"

#include "desk_label.h"
#include "metrics.h"
#include "palette.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane {

// One motor's share of full speed as a filled track.
class RumbleMeters::Bar : public QWidget {
public:
    explicit Bar(QWidget *parent) : QWidget(parent) { setFixedSize(metrics::testRumbleBarWidth, metrics::testRumbleBarHeight); }

    void setShare(double share)
    {
        // Clamped before the comparison, so going from 1.2 to 1.5 counts as no change and causes
        // no repaint.
        share = std::clamp(share, 0.0, 1.0);
        if (share == m_share)
            return;
        m_share = share;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track = rect();
        const qreal radius = track.height() / 2;
        p.setBrush(palette::line);
        p.drawRoundedRect(track, radius, radius);
        if (m_share > 0) {
            QRectF fill = track;
            // The fill is at least as wide as it is high, so its rounded ends stay a full circle.
            // On a track of 60 by 6, a share of 0.05 would be 3 wide and is drawn 6 wide.
            fill.setWidth(std::max(track.height(), track.width() * m_share));
            p.setBrush(palette::cyan);
            p.drawRoundedRect(fill, radius, radius);
        }
    }

private:
    double m_share = 0.0;
};

namespace {
QString percent(double share)
{
    // Clamps again because setRumble passes the raw share to the bar and to this text separately.
    // 0.426 becomes "43 %".
    return QString::number(std::lround(std::clamp(share, 0.0, 1.0) * 100)) + QStringLiteral(" %");
}
} // namespace

RumbleMeters::RumbleMeters(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rumbleMeters"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(metrics::testRumbleGap);
    auto *caption = new DeskLabel(QStringLiteral("Rumble"), type::TextStyle::small, this);
    caption->setColor(palette::cyan);
    caption->setWeight(700);
    row->addWidget(caption);
    const QString names[2] = {QStringLiteral("Large"), QStringLiteral("Small")};
    for (int i = 0; i < 2; ++i) {
        auto *name = new DeskLabel(names[i], type::TextStyle::small, this);
        name->setColor(palette::textMuted);
        row->addSpacing(metrics::testRumbleGap);
        row->addWidget(name);
        m_bars[i] = new Bar(this);
        row->addWidget(m_bars[i], 0, Qt::AlignVCenter);
        m_values[i] = new DeskLabel(percent(0), type::TextStyle::small, this);
        m_values[i]->setColor(palette::textPrimary);
        // Reserves room for the widest text, so the row does not shift as the digits change.
        m_values[i]->setMinimumWidth(m_values[i]->fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
        row->addWidget(m_values[i]);
    }
    // Hidden from the start, as no rumble has been reported yet.
    setVisible(false);
}

void RumbleMeters::setRumble(const Rumble &rumble)
{
    m_rumble = rumble;
    const double shares[2] = {rumble.large, rumble.small};
    for (int i = 0; i < 2; ++i) {
        m_bars[i]->setShare(shares[i]);
        m_values[i]->setText(percent(shares[i]));
    }
    // Values are updated even when stopped, so the widget holds no old numbers when it next
    // appears.
    setVisible(!rumble.stopped());
}

QString RumbleMeters::largeText() const { return m_values[0]->text(); }
QString RumbleMeters::smallText() const { return m_values[1]->text(); }

} // namespace corvane
