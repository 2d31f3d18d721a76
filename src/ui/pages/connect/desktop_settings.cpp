/*
 * Builds the settings card for this PC, up to two rows that each hold a switch, and keeps it in
 * step with AppSettings. A click on a switch writes to the settings. The way back is refresh,
 * which rereads both values and both availability flags; it runs once at construction, on each
 * AppSettings::changed and after each click on the session switch. The settings stay the only
 * source of truth, so the switches hold no state of their own that has to be saved.
 */
#include "desktop_settings.h"

#include "app_settings.h"
#include "desk_label.h"
#include "divider.h"
#include "icon_widgets.h"
#include "page_host.h"
#include "palette.h"
#include "toggle_switch.h"
#include "type_scale.h"
#include "section_card.h"

#include <QBoxLayout>
#include <QSignalBlocker>

namespace corvane {

namespace {
constexpr int rowPadH = 20;
constexpr int rowPadV = 16;
constexpr int tileGap = 14;
constexpr int linesGap = 2;
constexpr int endGap = 12;
constexpr int failedMs = 5000;

// The row comes back without a parent. The caller's layout takes it over, and the toggle becomes a
// child of the row through the layout here. The text column has the only stretch, so spare width
// goes there and the switch stays at the right edge.
QWidget *settingRow(Icon icon, const QString &title, const QString &detail, ToggleSwitch *toggle)
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(rowPadH, rowPadV, rowPadH, rowPadV);
    row->setSpacing(0);
    row->addWidget(new SymbolTile(icon, palette::accent), 0, Qt::AlignVCenter);
    row->addSpacing(tileGap);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(new DeskLabel(title, type::TextStyle::strong));
    lines->addSpacing(linesGap);
    lines->addWidget(new DeskLabel(detail, type::TextStyle::small));
    row->addLayout(lines, 1);
    row->addSpacing(endGap);
    toggle->setAccessibleName(title);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return w;
}
} // namespace

DesktopSettings::DesktopSettings(AppSettings &settings, PageHost &host, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_host(host)
{
    setObjectName(QStringLiteral("desktopSettings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QVBoxLayout *cardColumn = addCaptionedCard(*column, QStringLiteral("ON THIS PC"));
    m_tray = new ToggleSwitch;
    m_tray->setObjectName(QStringLiteral("keepInTray"));
    m_trayRow = settingRow(Icon::dns, QStringLiteral("Keep running in the tray when the window is closed"),
                           QStringLiteral("Phones stay connected; Quit in the tray icon’s menu ends Corvane."), m_tray);
    cardColumn->addWidget(m_trayRow);
    m_divider = new Divider;
    cardColumn->addWidget(m_divider);
    m_session = new ToggleSwitch;
    m_session->setObjectName(QStringLiteral("startWithSession"));
    m_sessionRow = settingRow(Icon::power, QStringLiteral("Start Corvane when you sign in"),
                              QStringLiteral("It starts in the tray, with the server running and no window."),
                              m_session);
    cardColumn->addWidget(m_sessionRow);

    connect(m_tray, &QAbstractButton::toggled, this, [this](bool on) { m_settings.setKeepInTray(on); });
    connect(m_session, &QAbstractButton::toggled, this, [this](bool on) {
        QString error;
        if (!m_settings.setStartWithSession(on, &error))
            m_host.showMessage(QStringLiteral("Couldn’t change how Corvane starts: %1.").arg(error), failedMs);
        // Runs on success and failure alike, since the switch has already flipped by now. If
        // switching on fails and startWithSession() still says false, this puts the switch back to
        // off.
        refresh();
    });
    connect(&m_settings, &AppSettings::changed, this, &DesktopSettings::refresh);
    refresh();
}

void DesktopSettings::refresh()
{
    const bool tray = m_settings.trayAvailable();
    const bool session = m_settings.sessionStartOffered();
    m_trayRow->setVisible(tray);
    m_sessionRow->setVisible(session);
    // The divider needs a row on both sides. With the tray alone it goes, and with neither row the
    // whole widget hides, caption included.
    m_divider->setVisible(tray && session);
    setVisible(tray || session);
    // setChecked emits toggled when the value changes, and the handlers above would then write the
    // value just read back into the settings. For the session switch that would also call refresh
    // again from within itself.
    const QSignalBlocker quietTray(m_tray);
    m_tray->setChecked(m_settings.keepInTray());
    const QSignalBlocker quietSession(m_session);
    m_session->setChecked(m_settings.startWithSession());
}

} // namespace corvane
