/*
 * Lays out two cards in one of two forms, chosen from the width and from how many cards are
 * visible. PairingCards only installs the layout; the work is in CardsLayout::_arrange, which both
 * measures and places. Qt asks heightForWidth first and calls setGeometry later, and as both go
 * through the same function, the height promised matches the one used.
 */
#include "pairing_cards.h"

#include <QLayout>

#include <algorithm>

namespace corvane {

namespace {

class CardsLayout : public QLayout {
public:
    explicit CardsLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // A layout owns its items, though not the widgets in them. takeAt gives nullptr once the list
    // is empty, which ends the loop.
    ~CardsLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override
    {
        const int width = PairingCards::sideBySideFrom;
        return {width, heightForWidth(width)};
    }
    // The widest visible card sets the minimum, which is enough because the cards can be stacked.
    // The height is 0 here since it depends on the width and comes from heightForWidth.
    QSize minimumSize() const override
    {
        int width = 0;
        for (QLayoutItem *item : m_items)
            if (!item->isEmpty())
                width = std::max(width, item->minimumSize().width());
        return {width, 0};
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        _arrange(rect, true);
    }

private:
    static int _heightAt(QLayoutItem *item, int width)
    {
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }

    // Returns the height needed at the width of rect and moves the items only if apply is set. The
    // height of rect is not used, so extra room stays empty below the cards. The item of a hidden
    // widget counts as empty and takes neither space nor gap.
    int _arrange(const QRect &rect, bool apply) const
    {
        QList<QLayoutItem *> shown;
        for (QLayoutItem *item : m_items)
            if (!item->isEmpty())
                shown.append(item);
        if (shown.isEmpty())
            return 0;
        const int w = rect.width();
        if (shown.size() == 2 && w >= PairingCards::sideBySideFrom) {
            const int first = (w - PairingCards::sideGap) / 2;
            // The second card takes the odd pixel: a width of 701 gives 342 and 343 with the gap
            // of 16 between them.
            const int second = w - PairingCards::sideGap - first;
            const int h = std::max(_heightAt(shown[0], first), _heightAt(shown[1], second));
            if (apply) {
                shown[0]->setGeometry(QRect(rect.x(), rect.y(), first, h));
                shown[1]->setGeometry(QRect(rect.x() + first + PairingCards::sideGap, rect.y(), second, h));
            }
            return h;
        }
        int y = rect.y();
        for (QLayoutItem *item : shown) {
            // The gap goes before each card but the first. Heights of 300 and 200 give 300 + 28 +
            // 200 = 528.
            if (y > rect.y())
                y += PairingCards::stackedGap;
            const int h = _heightAt(item, w);
            if (apply)
                item->setGeometry(QRect(rect.x(), y, w, h));
            y += h;
        }
        return y - rect.y();
    }

    QList<QLayoutItem *> m_items;
};

} // namespace

PairingCards::PairingCards(QWidget *first, QWidget *second, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pairingCards"));
    auto *layout = new CardsLayout(this);
    layout->addWidget(first);
    layout->addWidget(second);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace corvane
