#pragma once

#include "connect_model.h"
#include "icons.h"
#include "rounded_box.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace corvane {

class CopyButton;
class DeskLabel;
class FlowLayout;
class IconButton;
class SymbolTile;

// Takes a widget out of its layout and deletes it once control is back in the event
// loop: the widget may be the button whose click led here.
void retireWidget(QWidget *widget);

// An 18 × 18 circular progress spinner.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(const QColor &color, QWidget *parent = nullptr);
    bool spinning() const { return m_turn.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_angle = 0;
    QVariantAnimation m_turn;
};

class Pill;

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

// The pairing text in a box with a copy button.
class AddressBox : public RoundedBox {
    Q_OBJECT
public:
    explicit AddressBox(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    CopyButton *copyButton() const { return m_copy; }

private:
    DeskLabel *m_text;
    CopyButton *m_copy;
};

// "Not working? Try" and a copy chip for each address after the first; hidden while
// there is only one address.
class OtherAddresses : public QWidget {
    Q_OBJECT
public:
    explicit OtherAddresses(QWidget *parent = nullptr);
    // Each chip shows and copies an address with the port.
    void setAddresses(const QStringList &allIps, quint16 port);
    // The texts of the chips shown, in order.
    QStringList chipTexts() const;

private:
    FlowLayout *m_flow;
    QStringList m_shown;
};

// The "P<n>" badge of a player, in the player's colour.
class PlayerBadge : public QWidget {
    Q_OBJECT
public:
    explicit PlayerBadge(int number, QWidget *parent = nullptr);
    int number() const { return m_number; }
    QColor color() const;
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_number;
};

// A thin horizontal divider in the card border colour.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace corvane
