#include "desk_theme.h"

#include "metrics.h"
#include "palette.h"
#include "type_scale.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolTip>

namespace corvane {

namespace {

class DeskStyle : public QProxyStyle {
public:
    DeskStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return metrics::tooltipDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

bool loadThemeFonts()
{
    static const bool loaded = [] {
        static const char *files[] = {
            ":/fonts/PlusJakartaSans-Medium.ttf", ":/fonts/PlusJakartaSans-SemiBold.ttf",
            ":/fonts/PlusJakartaSans-Bold.ttf",   ":/fonts/PlusJakartaSans-ExtraBold.ttf",
            ":/fonts/JetBrainsMono-Medium.ttf",   ":/fonts/JetBrainsMono-SemiBold.ttf",
            ":/fonts/JetBrainsMono-Bold.ttf",
        };
        bool ok = true;
        for (const char *file : files) {
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
                qWarning("Could not load the font %s: the app may not look as expected", file);
                ok = false;
            }
        }
        // The files name their families with spaces; the theme uses the joined names.
        QFont::insertSubstitution(type::sansFamily, QStringLiteral("Plus Jakarta Sans"));
        QFont::insertSubstitution(type::monoFamily, QStringLiteral("JetBrains Mono"));
        return ok;
    }();
    return loaded;
}

QPalette deskPalette()
{
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, palette::background);
        p.setColor(group, QPalette::WindowText, palette::textPrimary);
        p.setColor(group, QPalette::Base, palette::background);
        p.setColor(group, QPalette::AlternateBase, palette::surface);
        p.setColor(group, QPalette::Text, palette::textPrimary);
        p.setColor(group, QPalette::BrightText, palette::textPrimary);
        p.setColor(group, QPalette::Button, palette::raised);
        p.setColor(group, QPalette::ButtonText, palette::textPrimary);
        p.setColor(group, QPalette::Highlight, palette::accent);
        p.setColor(group, QPalette::HighlightedText, Qt::black);
        p.setColor(group, QPalette::ToolTipBase, palette::raised);
        p.setColor(group, QPalette::ToolTipText, palette::textPrimary);
        p.setColor(group, QPalette::PlaceholderText, palette::textFaint);
        p.setColor(group, QPalette::Link, palette::accent);
        p.setColor(group, QPalette::Light, palette::lineStrong);
        p.setColor(group, QPalette::Midlight, palette::lineStrong);
        p.setColor(group, QPalette::Mid, palette::line);
        p.setColor(group, QPalette::Dark, palette::sidebar);
        p.setColor(group, QPalette::Shadow, palette::background);
    }
    p.setColor(QPalette::Disabled, QPalette::Text, palette::textFaint);
    p.setColor(QPalette::Disabled, QPalette::WindowText, palette::textFaint);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, palette::textFaint);
    return p;
}

QStyle *createDeskStyle() { return new DeskStyle; }

void applyDeskTheme(QApplication &app)
{
    loadThemeFonts();
    app.setStyle(createDeskStyle());
    app.setPalette(deskPalette());
    QFont base = type::font(type::TextStyle::body);
    base.setWeight(QFont::Medium);
    app.setFont(base);
    QToolTip::setPalette(deskPalette());
    QToolTip::setFont(type::font(type::TextStyle::small));
    // Tooltips: raised fill, 1 px lineStrong border, radius 6, small text in textPrimary.
    app.setStyleSheet(QStringLiteral(
                          "QToolTip { background-color: %1; color: %2; border: 1px solid %3;"
                          " border-radius: %4px; padding: 4px 8px; }")
                          .arg(palette::raised.name(), palette::textPrimary.name(),
                               palette::lineStrong.name())
                          .arg(metrics::tooltipRadius));
}

} // namespace corvane
