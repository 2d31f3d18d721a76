/*
 * Builds the card with the ask-first switch and the list of remembered phones, and keeps both
 * equal to the admission view. A click changes only the view: the switch calls
 * setAskBeforeJoining() and Forget calls forgetPhone(). The view's changed signal then leads to
 * refresh(), which updates the switch and rebuilds the rows if the phones or their names differ
 * from those last shown. The widgets therefore hold no setting of their own, and a change made
 * elsewhere shows up in the same way.
 */
#include "approval_settings.h"

#include "desk_button.h"
#include "desk_label.h"
#include "divider.h"
#include "icon_widgets.h"
#include "palette.h"
#include "retire_widget.h"
#include "toggle_switch.h"
#include "type_scale.h"
#include "waiting_phones.h"
#include "admission_view.h"
#include "section_card.h"

#include <QBoxLayout>
#include <QLocale>
#include <QSignalBlocker>

namespace corvane {

namespace {
constexpr int rowPadH = 20;
constexpr int rowPadV = 16;
constexpr int tileGap = 14;
constexpr int linesGap = 2;
constexpr int endGap = 12;
constexpr int tileSize = 38;
constexpr int symbolSize = 19;

// Returns a layout without a parent; the caller must add it to a row, which then owns it and gives
// the labels their parent widget.
QVBoxLayout *lines(const QString &title, DeskLabel *detail)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(new DeskLabel(title, type::TextStyle::strong, DeskLabel::Mode::elided));
    column->addSpacing(linesGap);
    column->addWidget(detail);
    return column;
}

QString askDetail(bool ask)
{
    return ask ? QStringLiteral("A phone you haven’t allowed waits until you allow it here. Scanning the browser QR "
                                "code allows it by itself.")
               : QStringLiteral("Any phone on your network joins as soon as it connects.");
}
} // namespace

RememberedPhoneRow::RememberedPhoneRow(const RememberedPhone &phone, const QString &name, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rememberedPhone"));
    auto *row = new QHBoxLayout(this);
    // Half the padding plus 4 gives 12 above and below, a little tighter than the 16 of the
    // setting's row.
    row->setContentsMargins(rowPadH, rowPadV / 2 + 4, rowPadH, rowPadV / 2 + 4);
    row->setSpacing(0);
    // The symbol sits where the tiles above have theirs, so the texts line up.
    row->addSpacing((tileSize - symbolSize) / 2);
    row->addWidget(new IconView(phone.kind == PhoneKind::browser ? Icon::touchApp : Icon::videogameAsset, symbolSize,
                                palette::textMuted),
                   0, Qt::AlignVCenter);
    // The 1 rounds the right half up: 9 before the symbol, 19 for it and 10 after make the full 38
    // of a tile, so the text starts at 52 in both kinds of row.
    row->addSpacing((tileSize - symbolSize + 1) / 2 + tileGap);
    QString detailText = phone.address;
    // A phone without a valid date shows its address alone.
    if (phone.allowed.isValid())
        detailText += QStringLiteral(" · allowed ")
                      + QLocale().toString(phone.allowed.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
    auto *detail = new DeskLabel(detailText, type::TextStyle::small, DeskLabel::Mode::elided);
    detail->setObjectName(QStringLiteral("rememberedDetail"));
    // With a name as the title, the kind of phone would be lost, so it moves to the front of the
    // detail: kind, address, date. Without a name the kind is the title and is not repeated.
    if (!name.isEmpty())
        detailText = phoneKindLabel(phone.kind) + QStringLiteral(" · ") + detailText;
    detail->setText(detailText);
    row->addLayout(lines(name.isEmpty() ? phoneKindLabel(phone.kind) : name, detail), 1);
    row->addSpacing(endGap);
    m_forget = new DeskButton(QStringLiteral("Forget"), std::nullopt, DeskButtonKind::secondary, true);
    m_forget->setObjectName(QStringLiteral("forget"));
    connect(m_forget, &QAbstractButton::clicked, this, &RememberedPhoneRow::forgetRequested);
    m_forget->setToolTip(QStringLiteral("It will have to be allowed again"));
    row->addWidget(m_forget, 0, Qt::AlignVCenter);
}

ApprovalSettings::ApprovalSettings(AdmissionView &admission, QWidget *parent) : QWidget(parent), m_admission(admission)
{
    setObjectName(QStringLiteral("approvalSettings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QVBoxLayout *cardColumn = addCaptionedCard(*column, QStringLiteral("NEW PHONES"));
    auto *askRow = new QWidget;
    auto *row = new QHBoxLayout(askRow);
    row->setContentsMargins(rowPadH, rowPadV, rowPadH, rowPadV);
    row->setSpacing(0);
    row->addWidget(new SymbolTile(Icon::shield, palette::accent), 0, Qt::AlignVCenter);
    row->addSpacing(tileGap);
    m_askDetail = new DeskLabel(QString(), type::TextStyle::small);
    m_askDetail->setObjectName(QStringLiteral("askDetail"));
    row->addLayout(lines(QStringLiteral("Ask before a new phone joins"), m_askDetail), 1);
    row->addSpacing(endGap);
    m_ask = new ToggleSwitch;
    m_ask->setObjectName(QStringLiteral("askFirst"));
    m_ask->setAccessibleName(QStringLiteral("Ask before a new phone joins"));
    connect(m_ask, &QAbstractButton::toggled, this, [this](bool on) {
        // Passes on only a real difference, so a switch that merely catches up with the view does
        // not set the value again.
        if (on != m_admission.askBeforeJoining())
            m_admission.setAskBeforeJoining(on);
    });
    row->addWidget(m_ask, 0, Qt::AlignVCenter);
    cardColumn->addWidget(askRow);

    // A container of its own, so that refresh() can empty and refill the list without touching the
    // setting's row above it.
    auto *remembered = new QWidget;
    m_remembered = new QVBoxLayout(remembered);
    m_remembered->setContentsMargins(0, 0, 0, 0);
    m_remembered->setSpacing(0);
    cardColumn->addWidget(remembered);

    connect(&m_admission, &AdmissionView::changed, this, &ApprovalSettings::refresh);
    // Nothing is filled in until this call: the switch position, its explanation and the list all
    // come from refresh().
    refresh();
}

void ApprovalSettings::refresh()
{
    const bool ask = m_admission.askBeforeJoining();
    {
        // setChecked() emits toggled, which is meant for the user's clicks; blocked here, the
        // view's own value is not sent back to it. The block ends with this scope.
        const QSignalBlocker quiet(m_ask);
        if (m_ask->isChecked() != ask)
            m_ask->setChecked(ask);
    }
    // Set before the early return below, because the ask setting can change while the list of
    // phones stays the same.
    m_askDetail->setText(askDetail(ask));

    const std::vector<RememberedPhone> phones = m_admission.rememberedPhones();
    // Names are looked up by id apart from the phone records, so they are gathered and compared as
    // well; a phone that was only renamed still gets a new row.
    QStringList names;
    for (const RememberedPhone &phone : phones)
        names << m_admission.names().nameOf(phone.id);
    // Skips the rebuild when nothing shown would differ, which keeps the existing row widgets in
    // place. m_built covers the first call: with no phones, the empty lists would match the empty
    // members and the "No phones remembered yet" line would never be added.
    if (m_built && phones == m_shown && names == m_shownNames)
        return;
    m_built = true;
    m_shown = phones;
    m_shownNames = names;
    // If forgetPhone() announces its change directly, this runs while the clicked row is still
    // handling its own signal, so deleting that row on the spot would pull it away under its
    // caller.
    retireAll(m_remembered);
    if (phones.empty()) {
        m_remembered->addWidget(new Divider);
        auto *none = new DeskLabel(QStringLiteral("No phones remembered yet: the ones you allow are listed here."),
                                   type::TextStyle::small);
        none->setObjectName(QStringLiteral("noneRemembered"));
        none->setColor(palette::textFaint);
        none->setContentsMargins(rowPadH, rowPadV - 4, rowPadH, rowPadV - 4);
        m_remembered->addWidget(none);
        return;
    }
    // Newest first: the phone just allowed is at the top.
    for (auto it = phones.rbegin(); it != phones.rend(); ++it) {
        // The divider comes before each row, so the first one also separates the list from the
        // setting above.
        m_remembered->addWidget(new Divider);
        // Copied for the handler, which runs long after the local list is gone and must name this
        // very phone.
        const RememberedPhone phone = *it;
        auto *row = new RememberedPhoneRow(phone, m_admission.names().nameOf(phone.id));
        connect(row, &RememberedPhoneRow::forgetRequested, this, [this, phone] { m_admission.forgetPhone(phone); });
        m_remembered->addWidget(row);
    }
}

std::vector<RememberedPhoneRow *> ApprovalSettings::rememberedRows() const
{
    // Read from the layout instead of a second list, so the result matches the last rebuild; the
    // pointers should not be kept beyond the next one.
    return widgetsIn<RememberedPhoneRow>(m_remembered);
}

} // namespace corvane
