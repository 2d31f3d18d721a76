/*
 * Shows the phones asking to join and the addresses refused, as rows built from snapshots of the
 * admission view. The panel compares each new snapshot with the one last shown and rebuilds its
 * rows only on a difference; between rebuilds a timer brings the waited times up to date. Rows do
 * not call the admission view: their buttons emit signals, which the panel turns into calls with
 * the phone's id or the address. Changes come back through the view's changed signal, which leads
 * to refresh.
 */
#include "waiting_phones.h"

#include "desk_button.h"
#include "desk_card.h"
#include "desk_label.h"
#include "divider.h"
#include "icon_widgets.h"
#include "palette.h"
#include "retire_widget.h"
#include "type_scale.h"
#include "admission_view.h"
#include "section_card.h"

#include <QBoxLayout>
#include <QTimer>

#include <algorithm>

#include <chrono>
#include <utility>

namespace corvane {

namespace {
constexpr int rowPadH = 20;
constexpr int rowPadV = 14;
constexpr int tileGap = 14;
constexpr int linesGap = 2;
constexpr int buttonGap = 8;
// Equals the five-second steps of waitedText, so that each tick can move the text on by one step.
constexpr int tickMs = 5000;
} // namespace

QString phoneKindLabel(PhoneKind kind)
{
    return kind == PhoneKind::browser ? QStringLiteral("Phone in a browser") : QStringLiteral("Corvane app");
}

// Every unit is rounded down by integer division: 59 s gives "waiting 55 s", 60 s "waiting 1 min",
// 3599 s "waiting 59 min" and 7199 s "waiting 1 h".
QString waitedText(qint64 seconds)
{
    if (seconds < 5)
        return QStringLiteral("just now");
    if (seconds < 60)
        return QStringLiteral("waiting %1 s").arg(seconds / 5 * 5);
    if (seconds < 3600)
        return QStringLiteral("waiting %1 min").arg(seconds / 60);
    return QStringLiteral("waiting %1 h").arg(seconds / 3600);
}

// An invalid since is replaced by the present time, so the wait then counts from zero. All four
// buttons are made once and kept; _confirm merely switches which pair is visible.
WaitingPhoneRow::WaitingPhoneRow(const WaitingPhone &phone, QDateTime since, QWidget *parent)
    : QWidget(parent), m_phone(phone), m_since(since.isValid() ? since : QDateTime::currentDateTimeUtc())
{
    setObjectName(QStringLiteral("waitingPhone"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(rowPadH, rowPadV, rowPadH, rowPadV);
    row->setSpacing(0);
    row->addWidget(new SymbolTile(phone.kind == PhoneKind::browser ? Icon::touchApp : Icon::videogameAsset,
                                  palette::warning),
                   0, Qt::AlignVCenter);
    row->addSpacing(tileGap);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_title = new DeskLabel(QStringLiteral("A new phone wants to join"), type::TextStyle::strong,
                            DeskLabel::Mode::elided);
    lines->addWidget(m_title);
    lines->addSpacing(linesGap);
    m_detail = new DeskLabel(QString(), type::TextStyle::small, DeskLabel::Mode::elided);
    m_detail->setObjectName(QStringLiteral("waitingDetail"));
    lines->addWidget(m_detail);
    row->addLayout(lines, 1);
    m_deny = new DeskButton(QStringLiteral("Deny"), std::nullopt, DeskButtonKind::secondary, true);
    m_deny->setObjectName(QStringLiteral("deny"));
    connect(m_deny, &QAbstractButton::clicked, this, [this] { _confirm(true); });
    m_allow = new DeskButton(QStringLiteral("Allow"), Icon::check, DeskButtonKind::primary, true);
    m_allow->setObjectName(QStringLiteral("allow"));
    connect(m_allow, &QAbstractButton::clicked, this, &WaitingPhoneRow::allowRequested);
    m_keepWaiting = new DeskButton(QStringLiteral("Keep waiting"), std::nullopt, DeskButtonKind::secondary, true);
    m_keepWaiting->setObjectName(QStringLiteral("keepWaiting"));
    connect(m_keepWaiting, &QAbstractButton::clicked, this, [this] { _confirm(false); });
    m_confirmDeny = new DeskButton(QStringLiteral("Turn away"), Icon::close, DeskButtonKind::secondary, true);
    m_confirmDeny->setObjectName(QStringLiteral("confirmDeny"));
    connect(m_confirmDeny, &QAbstractButton::clicked, this, &WaitingPhoneRow::denyRequested);
    for (DeskButton *b : {m_deny, m_allow, m_keepWaiting, m_confirmDeny}) {
        row->addSpacing(buttonGap);
        row->addWidget(b, 0, Qt::AlignVCenter);
    }
    // Last, because both calls write to the labels and buttons made above. The buttons are
    // children of this row by now; showing a widget without a parent would open it as a window.
    _confirm(false);
    tick();
}

SaidNoRow::SaidNoRow(const SaidNo &no, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("saidNo"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(rowPadH, rowPadV, rowPadH, rowPadV);
    row->setSpacing(0);
    row->addWidget(new SymbolTile(Icon::close, palette::textMuted), 0, Qt::AlignVCenter);
    row->addSpacing(tileGap);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(new DeskLabel(QStringLiteral("You said no to the phone at %1").arg(no.address),
                                   type::TextStyle::strong, DeskLabel::Mode::elided));
    lines->addSpacing(linesGap);
    // Rounded up, so the time given is not shorter than what is left: 61 s reads as 2 minutes.
    // Anything up to 60 s, zero included, takes the singular sentence.
    const auto minutes = std::chrono::ceil<std::chrono::minutes>(no.left).count();
    auto *detail = new DeskLabel(
        minutes <= 1 ? QStringLiteral("Not asked about again for a minute")
                     : QStringLiteral("Not asked about again for %1 minutes").arg(minutes),
        type::TextStyle::small, DeskLabel::Mode::elided);
    detail->setObjectName(QStringLiteral("saidNoDetail"));
    lines->addWidget(detail);
    row->addLayout(lines, 1);
    m_takeBack = new DeskButton(QStringLiteral("Take back"), std::nullopt, DeskButtonKind::secondary, true);
    m_takeBack->setObjectName(QStringLiteral("takeBack"));
    connect(m_takeBack, &QAbstractButton::clicked, this, &SaidNoRow::takeBackRequested);
    row->addWidget(m_takeBack, 0, Qt::AlignVCenter);
}

// Passing the current state again recomputes the title without ending a confirmation in progress;
// the name then appears after Keep waiting.
void WaitingPhoneRow::setKnownName(const QString &name)
{
    m_name = name;
    _confirm(m_confirming);
}

void WaitingPhoneRow::tick()
{
    // The wall clock can be set back while a phone waits, which would make the difference
    // negative; it then counts as zero.
    const qint64 seconds = std::max<qint64>(0, m_since.secsTo(QDateTime::currentDateTimeUtc()));
    m_detail->setText(phoneKindLabel(m_phone.kind) + QStringLiteral(" · ") + m_phone.address + QStringLiteral(" · ")
                      + waitedText(seconds));
}

// Switches between the request and its confirmation. The question outranks the known name, and the
// name outranks the general title. Focus goes to Keep waiting, not Turn away, so a key pressed
// twice on Deny does not refuse the phone.
void WaitingPhoneRow::_confirm(bool on)
{
    m_confirming = on;
    m_title->setText(on                ? QStringLiteral("Turn this phone away?")
                     : m_name.isEmpty() ? QStringLiteral("A new phone wants to join")
                                        : QStringLiteral("%1 wants to join").arg(m_name));
    m_deny->setVisible(!on);
    m_allow->setVisible(!on);
    m_keepWaiting->setVisible(on);
    m_confirmDeny->setVisible(on);
    // Focus follows, so that the keyboard answers the question now asked.
    if (on)
        m_keepWaiting->setFocus(Qt::OtherFocusReason);
}

// The admission view is held by reference and must outlive the panel. The rows' layout and the
// timer have to exist before the closing refresh, which uses both.
WaitingPhonesPanel::WaitingPhonesPanel(AdmissionView &admission, std::function<QDateTime(quint64)> since, QWidget *parent)
    : QWidget(parent), m_admission(admission), m_since(std::move(since))
{
    setObjectName(QStringLiteral("waitingPhones"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(DeskLabel::sectionCaption(QStringLiteral("WAITING TO JOIN")));
    column->addSpacing(captionGap);
    auto *rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addWidget(new DeskCard(rows, 0));
    // This gap is part of the panel, so it vanishes with it when the panel hides.
    column->addSpacing(sectionGap);
    m_ticker = new QTimer(this);
    m_ticker->setInterval(tickMs);
    connect(m_ticker, &QTimer::timeout, this, [this] {
        // The local widget rows hides the method of the same name, hence this->.
        for (WaitingPhoneRow *row : this->rows())
            row->tick();
    });
    connect(&m_admission, &AdmissionView::changed, this, &WaitingPhonesPanel::refresh);
    refresh();
}

void WaitingPhonesPanel::refresh()
{
    const std::vector<WaitingPhone> waiting = m_admission.waitingPhones();
    const std::vector<SaidNo> saidNo = m_admission.saidNo();
    setVisible(!waiting.empty() || !saidNo.empty());
    // Only waiting phones show a running time. A timer already running is left alone, since
    // start() would begin its interval anew and frequent changes could hold back the tick.
    if (waiting.empty())
        m_ticker->stop();
    else if (!m_ticker->isActive())
        m_ticker->start();
    // Keeping the rows when nothing changed also keeps their focus and a confirmation in progress,
    // both of which a rebuild loses. Visibility and timer are settled before this return.
    if (waiting == m_shown && saidNo == m_shownNo)
        return;
    m_shown = waiting;
    m_shownNo = saidNo;
    retireAll(m_rows);
    bool first = true;
    // Puts a divider before each row but the first, across both groups: two phones and one refused
    // address get two dividers.
    const auto divide = [&] {
        if (!std::exchange(first, false))
            m_rows->addWidget(new Divider);
    };
    for (const WaitingPhone &phone : waiting) {
        divide();
        // Copied because phone refers into a local vector that is gone by the time a button is
        // clicked; the address below is copied for the same reason.
        const quint64 id = phone.id;
        auto *row = new WaitingPhoneRow(phone, m_since ? m_since(id) : QDateTime());
        connect(row, &WaitingPhoneRow::allowRequested, this, [this, id] { m_admission.allowPhone(id); });
        connect(row, &WaitingPhoneRow::denyRequested, this, [this, id] { m_admission.denyPhone(id); });
        // A phone named before (then forgotten) is told by its name.
        row->setKnownName(m_admission.names().nameOf(phone.trustId));
        m_rows->addWidget(row);
    }
    for (const SaidNo &no : saidNo) {
        divide();
        const QString address = no.address;
        auto *row = new SaidNoRow(no);
        connect(row, &SaidNoRow::takeBackRequested, this, [this, address] { m_admission.takeBackNo(address); });
        m_rows->addWidget(row);
    }
}

// Read from the layout, so retired rows are no longer included and dividers are skipped by the
// cast.
std::vector<SaidNoRow *> WaitingPhonesPanel::noRows() const { return widgetsIn<SaidNoRow>(m_rows); }

std::vector<WaitingPhoneRow *> WaitingPhonesPanel::rows() const { return widgetsIn<WaitingPhoneRow>(m_rows); }

} // namespace corvane
