/*
 * Wraps items onto lines like words in a paragraph. Measuring and placing share one pass, _place,
 * which heightForWidth runs without moving anything and setGeometry runs for real, so the height
 * promised and the height used agree. Items that report themselves empty, such as hidden widgets,
 * take no room.
 */
#include "flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace corvane {

FlowLayout::FlowLayout(int hSpacing, int vSpacing, QWidget *parent)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt gives null once the list is empty, which ends the loop. The layout owns its items,
    // not the widgets in them.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return _place(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item; the height follows from heightForWidth.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        width += s.width();
        height = std::max(height, s.height());
        ++visible;
    }
    if (visible > 1)
        width += (visible - 1) * m_hSpacing;
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _place(rect, true);
}

int FlowLayout::_place(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QMargins m = contentsMargins();

    struct Placed {
        QLayoutItem *item;
        QSize size;
        int x;
    };
    QList<Placed> line;
    int y = area.y();
    int lineHeight = 0;
    int x = area.x();

    // A line is placed only when complete, because centring needs the height of its tallest item.
    auto flush = [&] {
        if (apply)
            for (const Placed &p : line)
                p.item->setGeometry(QRect(QPoint(p.x, y + (lineHeight - p.size.height()) / 2),
                                          p.size));
        line.clear();
    };

    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint();
        // An item wider than the area is narrowed to it but keeps its hinted height.
        size.setWidth(std::min(size.width(), area.width()));
        // right() is the last pixel inside, hence the + 1. In a width of 100 with gaps of 10,
        // items of 40, 40 and 30 start at 0, 50 and 100; the third would end at 130, so it wraps.
        // A line's first item never does.
        if (!line.isEmpty() && x + size.width() > area.right() + 1) {
            flush();
            y += lineHeight + m_vSpacing;
            x = area.x();
            lineHeight = 0;
        }
        line.append({item, size, x});
        x += size.width() + m_hSpacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    flush();
    // Top margin included, since y started below it.
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace corvane
