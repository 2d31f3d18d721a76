/*
 * Builds the row of one connected phone and lets its name be edited in place. The row changes
 * nothing by itself: its buttons and the name field end in signals, and the owner answers, for
 * names by calling setName. While a name is typed, the line edit stands where the title was.
 * _startNaming swaps them, and _endNaming swaps them back on Return, Escape or loss of focus. The
 * address and controller line is fixed at construction; the link and the name can change later.
 */
#include "player_row.h"

#include "connect_model.h"
#include "desk_button.h"
#include "desk_label.h"
#include "icon_widgets.h"
#include "link_badge.h"
#include "palette.h"
#include "phone_names.h"
#include "player_badge.h"
#include "type_scale.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

namespace corvane {

namespace {
constexpr int padH = 20;
constexpr int padV = 12;
constexpr int badgeGap = 14;
constexpr int linesGap = 2;
constexpr int disconnectIcon = 18;
constexpr int linkGap = 12;
constexpr int buzzGap = 8;
} // namespace

PlayerRow::PlayerRow(int number, const QString &address, bool hasPad, OutputSystem system, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("playerRow"));
    // The title is set by setName.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(padH, padV, padH, padV);
    layout->setSpacing(0);
    layout->addWidget(new PlayerBadge(number), 0, Qt::AlignVCenter);
    layout->addSpacing(badgeGap);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    // Has to be set before the setName call at the end, which puts the number into the title.
    m_number = number;
    m_title = new DeskLabel(QString(), type::TextStyle::strong, DeskLabel::Mode::elided);
    m_title->setObjectName(QStringLiteral("playerTitle"));
    lines->addWidget(m_title);
    // The owner's name for the phone, typed in place of the title.
    m_nameField = new QLineEdit;
    m_nameField->setObjectName(QStringLiteral("nameField"));
    m_nameField->setAccessibleName(QStringLiteral("Name of this phone"));
    m_nameField->setPlaceholderText(QStringLiteral("Name this phone, e.g. Anna’s phone"));
    m_nameField->setMaxLength(PhoneNames::maxLength);
    m_nameField->setFont(type::font(type::TextStyle::strong));
    QPalette pal = m_nameField->palette();
    pal.setColor(QPalette::Base, palette::raised);
    pal.setColor(QPalette::Text, palette::textPrimary);
    pal.setColor(QPalette::PlaceholderText, palette::textFaint);
    m_nameField->setPalette(pal);
    m_nameField->hide();
    // The filter brings the field's Escape and loss of focus to this row, as QLineEdit has no
    // signal for Escape. Return comes through the signal below.
    m_nameField->installEventFilter(this);
    connect(m_nameField, &QLineEdit::returnPressed, this, [this] { _endNaming(true); });
    lines->addWidget(m_nameField);
    lines->addSpacing(linesGap);
    auto *detail = new DeskLabel(playerDetail(address, number, hasPad, system), type::TextStyle::small);
    detail->setObjectName(QStringLiteral("playerDetail"));
    lines->addWidget(detail);
    layout->addLayout(lines, 1);
    m_rename = new DeskButton(QStringLiteral("Name"), std::nullopt, DeskButtonKind::quiet, true);
    connect(m_rename, &QAbstractButton::clicked, this, &PlayerRow::_startNaming);
    m_rename->setObjectName(QStringLiteral("rename"));
    m_rename->setToolTip(QStringLiteral("Give this phone a name, shown instead of its address"));
    m_rename->hide();
    layout->addWidget(m_rename, 0, Qt::AlignVCenter);
    layout->addSpacing(buzzGap);
    m_link = new LinkBadge;
    layout->addWidget(m_link, 0, Qt::AlignVCenter);
    layout->addSpacing(linkGap);
    m_buzz = new DeskButton(QStringLiteral("Buzz"), std::nullopt, DeskButtonKind::secondary, true);
    connect(m_buzz, &QAbstractButton::clicked, this, &PlayerRow::buzzRequested);
    m_buzz->setObjectName(QStringLiteral("buzz"));
    m_buzz->setToolTip(QStringLiteral("Vibrate this phone for a moment, to see which one it is"));
    layout->addWidget(m_buzz, 0, Qt::AlignVCenter);
    layout->addSpacing(buzzGap);
    m_disconnect = new IconButton(Icon::linkOff, disconnectIcon, palette::textMuted,
                                  QStringLiteral("Disconnect this phone"));
    connect(m_disconnect, &QAbstractButton::clicked, this, &PlayerRow::disconnectRequested);
    m_disconnect->setObjectName(QStringLiteral("disconnect"));
    layout->addWidget(m_disconnect, 0, Qt::AlignVCenter);
    // Gives the title its first text, "Player 1" for number 1, and leaves the rename button hidden
    // because renamable defaults to false.
    setName(QString());
}

void PlayerRow::setLink(const PlayerLink &link) { m_link->setLink(link); }

// Leaves an open name field alone, so a call in the middle of typing changes the title behind it
// but not the typed text.
void PlayerRow::setName(const QString &name, bool renamable)
{
    m_name = name;
    m_renamable = renamable;
    // The name is filled in last, so a "%1" typed in a name is shown as it is.
    m_title->setText(name.isEmpty() ? QStringLiteral("Player %1").arg(m_number)
                                    : QStringLiteral("Player %1 · %2").arg(m_number).arg(name));
    m_rename->setVisible(m_renamable);
    m_rename->setLabel(name.isEmpty() ? QStringLiteral("Name") : QStringLiteral("Rename"));
}

// Also false while the row itself or a parent is hidden, because isVisible takes the parents into
// account.
bool PlayerRow::naming() const { return m_nameField->isVisible(); }

void PlayerRow::_startNaming()
{
    // Starts from the current name, all selected, so the first key typed replaces it. Without a
    // name the placeholder shows.
    m_nameField->setText(m_name);
    m_title->hide();
    m_nameField->show();
    m_nameField->setFocus(Qt::OtherFocusReason);
    m_nameField->selectAll();
}

void PlayerRow::_endNaming(bool keep)
{
    // Hiding a focused field makes it lose focus, which leads back here through eventFilter. The
    // field no longer counts as visible by then, so one edit sends at most one renameRequested,
    // and Escape is not turned into a keep.
    if (!m_nameField->isVisible())
        return;
    m_nameField->hide();
    m_title->show();
    m_rename->setFocus(Qt::OtherFocusReason);
    // setName may have withdrawn the permission while the field was open; the typed name is then
    // dropped. The text is passed on untrimmed, and also when it is unchanged or empty. The signal
    // comes last, once title and focus are back in place.
    if (keep && m_renamable)
        emit renameRequested(m_nameField->text());
}

bool PlayerRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameField) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            _endNaming(false);
            // Escape is used up here, so it does not go on to the field or its parents.
            return true;
        }
        // Leaving the field, by Tab, a click on another control that takes focus or a switch to
        // another window, keeps what was typed. The event still goes on to the field, which needs
        // it for its own focus handling.
        if (event->type() == QEvent::FocusOut && m_nameField->isVisible())
            _endNaming(true);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvane
