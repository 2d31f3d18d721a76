#include "waiting_phones.h"

#include "desk_button.h"
#include "desk_card.h"
#include "desk_label.h"
#include "divider.h"
#include "icon_widgets.h"
#include "palette.h"
#include "retire_widget.h"
#include "type_scale.h"
#include "ws_server.h"

#include <QBoxLayout>

#include <chrono>
#include <utility>

namespace corvane {

namespace {
constexpr int sectionGap = 28;
constexpr int captionGap = 12;
constexpr int rowPadH = 20;
constexpr int rowPadV = 14;
constexpr int tileGap = 14;
constexpr int linesGap = 2;
constexpr int buttonGap = 8;
} // namespace

QString phoneKindLabel(PhoneKind kind)
{
    return kind == PhoneKind::browser ? QStringLiteral("Phone in a browser") : QStringLiteral("Corvane app");
}

WaitingPhoneRow::WaitingPhoneRow(const WaitingPhone &phone, std::function<void()> onAllow, std::function<void()> onDeny,
                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("waitingPhone"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(rowPadH, rowPadV, rowPadH, rowPadV);
    row->setSpacing(0);
    row->addWidget(new SymbolTile(Icon::touchApp, palette::warning), 0, Qt::AlignVCenter);
    row->addSpacing(tileGap);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(new DeskLabel(QStringLiteral("A new phone wants to join"), type::TextStyle::strong,
                                   DeskLabel::Mode::elided));
    lines->addSpacing(linesGap);
    auto *detail = new DeskLabel(phoneKindLabel(phone.kind) + QStringLiteral(" · ") + phone.address,
                                 type::TextStyle::small, DeskLabel::Mode::elided);
    detail->setObjectName(QStringLiteral("waitingDetail"));
    lines->addWidget(detail);
    row->addLayout(lines, 1);
    m_deny = new DeskButton(QStringLiteral("Deny"), std::nullopt, std::move(onDeny), DeskButtonKind::secondary, true);
    m_deny->setObjectName(QStringLiteral("deny"));
    m_allow = new DeskButton(QStringLiteral("Allow"), Icon::check, std::move(onAllow), DeskButtonKind::primary, true);
    m_allow->setObjectName(QStringLiteral("allow"));
    row->addWidget(m_deny, 0, Qt::AlignVCenter);
    row->addSpacing(buttonGap);
    row->addWidget(m_allow, 0, Qt::AlignVCenter);
}

SaidNoRow::SaidNoRow(const SaidNo &no, std::function<void()> onTakeBack, QWidget *parent) : QWidget(parent)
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
    const auto minutes = std::chrono::ceil<std::chrono::minutes>(no.left).count();
    auto *detail = new DeskLabel(
        minutes <= 1 ? QStringLiteral("Not asked about again for a minute")
                     : QStringLiteral("Not asked about again for %1 minutes").arg(minutes),
        type::TextStyle::small, DeskLabel::Mode::elided);
    detail->setObjectName(QStringLiteral("saidNoDetail"));
    lines->addWidget(detail);
    row->addLayout(lines, 1);
    m_takeBack = new DeskButton(QStringLiteral("Take back"), std::nullopt, std::move(onTakeBack),
                                DeskButtonKind::secondary, true);
    m_takeBack->setObjectName(QStringLiteral("takeBack"));
    row->addWidget(m_takeBack, 0, Qt::AlignVCenter);
}

WaitingPhonesPanel::WaitingPhonesPanel(WsServer &server, QWidget *parent) : QWidget(parent), m_server(server)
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
    column->addSpacing(sectionGap);
    connect(&m_server, &WsServer::changed, this, &WaitingPhonesPanel::refresh);
    refresh();
}

void WaitingPhonesPanel::refresh()
{
    const std::vector<WaitingPhone> waiting = m_server.waitingPhones();
    const std::vector<SaidNo> saidNo = m_server.saidNo();
    setVisible(!waiting.empty() || !saidNo.empty());
    if (waiting == m_shown && saidNo == m_shownNo)
        return;
    m_shown = waiting;
    m_shownNo = saidNo;
    retireAll(m_rows);
    bool first = true;
    const auto divide = [&] {
        if (!std::exchange(first, false))
            m_rows->addWidget(new Divider);
    };
    for (const WaitingPhone &phone : waiting) {
        divide();
        const quint64 id = phone.id;
        m_rows->addWidget(new WaitingPhoneRow(
            phone, [this, id] { m_server.allowPhone(id); }, [this, id] { m_server.denyPhone(id); }));
    }
    for (const SaidNo &no : saidNo) {
        divide();
        const QString address = no.address;
        m_rows->addWidget(new SaidNoRow(no, [this, address] { m_server.takeBackNo(address); }));
    }
}

std::vector<SaidNoRow *> WaitingPhonesPanel::noRows() const { return widgetsIn<SaidNoRow>(m_rows); }

std::vector<WaitingPhoneRow *> WaitingPhonesPanel::rows() const { return widgetsIn<WaitingPhoneRow>(m_rows); }

} // namespace corvane
