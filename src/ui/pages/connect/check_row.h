#pragma once

#include "connect_model.h"
#include "icons.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace corvane {

class DeskLabel;
class Pill;
class SymbolTile;

// The state badge of a check row: a pill with the state's symbol and label.
Pill *makeCheckBadge(Check state);

// One row of the system check. The end of the row holds the action control when the
// row has one, the badge otherwise.
class CheckRowWidget : public QWidget {
    Q_OBJECT
public:
    // Builds the control for an action; nullptr for CheckAction::none.
    using ActionFactory = std::function<QWidget *(CheckAction)>;

    CheckRowWidget(Icon symbol, ActionFactory makeAction, QWidget *parent = nullptr);

    void set(const CheckRowState &state);
    const CheckRowState &state() const { return m_state; }
    // The control or badge now at the end of the row.
    QWidget *endWidget() const { return m_end; }

private:
    ActionFactory m_makeAction;
    CheckRowState m_state{};
    bool m_hasState = false;
    SymbolTile *m_tile;
    DeskLabel *m_title;
    DeskLabel *m_detail;
    QHBoxLayout *m_row;
    QWidget *m_end = nullptr;
};

} // namespace corvane
