/*
 * Shows two widgets side by side when the panel is at least sideBySideWidth wide, and stacked
 * below that. A private layout does both: _arrange works out the height for a width, and with
 * apply set it also places the items, so measured and real heights come from the same sums. With
 * fewer than two items it places nothing and reports no size.
 */
#include "pair_panel.h"

#include <QLayout>

#include <algorithm>

namespace corvane {

namespace {

// Two items: the tile and the details.
class PairLayout : public QLayout {
public:
    explicit PairLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~PairLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // value gives null for an index out of range, as Qt expects when it walks a layout.
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override
    {
        return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _arrange(QRect(0, 0, width, 0), false); }

    QSize sizeHint() const override
    {
        if (m_items.size() < 2)
            return {};
        const QSize tile = m_items[0]->sizeHint();
        // Never below the threshold, so the height that follows is that of the side-by-side form.
        const int width = std::max(PairPanel::sideBySideWidth,
                                   tile.width() + PairPanel::sideGap + m_items[1]->sizeHint().width());
        return {width, heightForWidth(width)};
    }
    // The narrowest width, and the lowest height of any width (side by side, as tall as
    // the tile): the height the panel needs at its real width is heightForWidth's.
    QSize minimumSize() const override
    {
        if (m_items.size() < 2)
            return {};
        const int width = std::max(m_items[0]->minimumSize().width(), m_items[1]->minimumSize().width());
        return {width, m_items[0]->sizeHint().height()};
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        _arrange(rect, true);
    }

private:
    int _arrange(const QRect &rect, bool apply) const
    {
        if (m_items.size() < 2)
            return 0;
        QLayoutItem *tile = m_items[0];
        QLayoutItem *details = m_items[1];
        const QSize t = tile->sizeHint();
        const int w = rect.width();
        const auto detailsHeight = [&](int dw) {
            // Details that wrap get taller as they get narrower, so their height is asked for at
            // the exact width they will have.
            return details->hasHeightForWidth() ? details->heightForWidth(dw) : details->sizeHint().height();
        };
        if (w >= PairPanel::sideBySideWidth) {
            const int dw = w - t.width() - PairPanel::sideGap;
            const int dh = detailsHeight(dw);
            const int h = std::max(t.height(), dh);
            if (apply) {
                // Centres the pair in spare height; max keeps it at the top edge if the panel is
                // too low. With a tile 200 high, details 120 and a panel 260, top is 30, the tile
                // starts at 30 and the details at 70.
                const int top = rect.y() + std::max(0, rect.height() - h) / 2;
                tile->setGeometry(QRect(rect.x(), top + (h - t.height()) / 2, t.width(), t.height()));
                details->setGeometry(QRect(rect.x() + t.width() + PairPanel::sideGap, top + (h - dh) / 2, dw, dh));
            }
            return h;
        }
        const int dh = detailsHeight(w);
        if (apply) {
            // Stacked, the tile is centred across the width and the details take all of it; spare
            // height stays below.
            tile->setGeometry(QRect(rect.x() + (w - t.width()) / 2, rect.y(), t.width(), t.height()));
            details->setGeometry(QRect(rect.x(), rect.y() + t.height() + PairPanel::stackedGap, w, dh));
        }
        return t.height() + PairPanel::stackedGap + dh;
    }

    QList<QLayoutItem *> m_items;
};

} // namespace

PairPanel::PairPanel(QWidget *first, QWidget *second, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new PairLayout(this);
    // The order matters: _arrange takes the first item as the tile and the second as the details.
    layout->addWidget(first);
    layout->addWidget(second);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace corvane
