/*
 * Shows one line of the system check: a tile, a title, a detail text and, at the end, either a
 * control or a state badge. The constructor lays out the fixed parts and leaves the texts and the
 * end empty until the first call of set. set updates the colour and texts each time but replaces
 * the end only when it has to. Controls come from the factory given by the owner, so the row knows
 * nothing of what they do.
 */
#include "check_row.h"

#include "desk_label.h"
#include "icon_widgets.h"
#include "metrics.h"
#include "palette.h"
#include "pill.h"
#include "retire_widget.h"
#include "type_scale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane {

namespace {
constexpr int badgePadH = 10;
constexpr int badgePadV = 5;
constexpr int badgeIcon = 13;
constexpr int badgeGap = 5;

constexpr int rowPadH = 20;
constexpr int rowPadV = 16;
constexpr int tileGap = 14;
constexpr int linesGap = 2;
constexpr int endGap = 12;

Icon badgeSymbol(Check state)
{
    switch (state) {
    case Check::ok: return Icon::check;
    case Check::warn: return Icon::exclamation;
    case Check::error: return Icon::close;
    case Check::off: return Icon::dash;
    case Check::info: return Icon::info;
    }
    return Icon::info;
}
} // namespace

// One colour per state serves the label, the symbol and, thinned by tileFillOpacity, the fill
// behind them. The caller has to give the new pill a parent, as set does by adding it to the row.
Pill *makeCheckBadge(Check state)
{
    const CheckBadge badge = checkBadge(state);
    Pill::Look look;
    look.font = type::withWeight(type::font(type::TextStyle::small), 700);
    look.textColor = badge.color;
    look.fill = palette::withAlpha(badge.color, metrics::tileFillOpacity);
    look.padH = badgePadH;
    look.padV = badgePadV;
    look.lineHeight = type::lineHeightPx(type::TextStyle::small);
    look.icon = badgeSymbol(state);
    look.iconFirst = true;
    look.iconColor = badge.color;
    look.iconSize = badgeIcon;
    look.iconGap = badgeGap;
    return new Pill(badge.label, look);
}

CheckRowWidget::CheckRowWidget(Icon symbol, ActionFactory makeAction, QWidget *parent)
    : QWidget(parent), m_makeAction(std::move(makeAction))
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(rowPadH, rowPadV, rowPadH, rowPadV);
    m_row->setSpacing(0);
    m_tile = new SymbolTile(symbol, palette::textFaint);
    m_row->addWidget(m_tile, 0, Qt::AlignVCenter);
    m_row->addSpacing(tileGap);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_title = new DeskLabel(QString(), type::TextStyle::strong, DeskLabel::Mode::elided);
    m_detail = new DeskLabel(QString(), type::TextStyle::small);
    lines->addWidget(m_title);
    lines->addSpacing(linesGap);
    lines->addWidget(m_detail);
    m_row->addLayout(lines, 1);
    m_row->addSpacing(endGap);
}

void CheckRowWidget::set(const CheckRowState &state)
{
    // The end must be built on the first call, when the action differs, or when a badge stays a
    // badge but its state differs. From none/ok to none/off the badge is replaced; from
    // startServer/warn to startServer/error the same button stays and only the tile and texts
    // change.
    const bool endChanged =
        !m_hasState || state.action != m_state.action ||
        (state.action == CheckAction::none && state.state != m_state.state);
    // Stored only after the comparison above, which needs the previous state.
    m_state = state;
    m_hasState = true;
    m_tile->setColor(checkBadge(state.state).color);
    m_title->setText(state.title);
    m_detail->setText(state.detail);
    if (!endChanged)
        return;
    // Only a change of action (or of the badge) replaces the end control, so a button
    // under the pointer is not rebuilt on every notification.
    retireWidget(m_end);
    // The factory is asked only for real actions; for none the row makes the badge itself, so the
    // factory's null answer is never used here.
    m_end = state.action == CheckAction::none ? makeCheckBadge(state.state)
                                              : m_makeAction(state.action);
    m_row->addWidget(m_end, 0, Qt::AlignVCenter);
    if (isVisible())
        m_end->show(); // at once, not after the next turn of the event loop
}

} // namespace corvane
