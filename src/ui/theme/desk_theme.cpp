#include "desk_theme.h"

#include "metrics.h"
#include "palette.h"
#include "type_scale.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QPalette>
#include <QProxyStyle>
#include <QResource>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QToolTip>

namespace corvane {

namespace {

// Tooltips: raised fill, 1 px lineStrong border, radius 6, small text in textPrimary.
QString tooltipStyleSheet()
{
    return QStringLiteral("QToolTip { background-color: %1; color: %2; border: 1px solid %3;"
                          " border-radius: %4px; padding: 4px 8px; }")
        .arg(palette::raised.name(), palette::textPrimary.name(), palette::lineStrong.name())
        .arg(metrics::tooltipRadius);
}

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

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        // A scroll bar kept in place with nothing to scroll is left empty: its room is
        // held so that content does not shift, but there is nothing to show in it.
        if (control == CC_ScrollBar) {
            const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
            if (bar && bar->minimum == bar->maximum)
                return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    using QProxyStyle::polish;
    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        // The tooltip's look is a style sheet on the tooltip alone: one on the
        // application would put a style sheet layer under every widget of the window,
        // which costs time and memory at start-up. Qt puts an empty sheet on the tooltip
        // each time it places it, and polishes it again: ours goes back on then. Setting
        // it polishes the tooltip once more, with our sheet on: no loop.
        static const QString sheet = tooltipStyleSheet();
        if (widget->inherits("QTipLabel") && widget->styleSheet() != sheet) {
            const bool polishing = !widget->testAttribute(Qt::WA_WState_Polished);
            widget->setStyleSheet(sheet);
            // During the first polish Qt does not polish with the new style by itself.
            if (polishing)
                widget->style()->polish(widget);
        }
    }
};

} // namespace

namespace {

// Registers embedded font files with the font database; false if one could not be read.
bool addFonts(std::initializer_list<const char *> files)
{
    bool ok = true;
    for (const char *file : files) {
        // Handed over in place: addApplicationFont(path) would copy each file to the
        // heap, and the font engine would read a resource path a second time. An
        // uncompressed resource lives in the program image for the whole run.
        const QResource resource(QString::fromLatin1(file));
        const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
                                    ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                                              resource.size())
                                    : resource.uncompressedData();
        if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0) {
            qWarning("Could not load the font %s: the app may not look as expected", file);
            ok = false;
        }
    }
    return ok;
}

} // namespace

bool loadThemeFonts()
{
    static const bool loaded = [] {
        const bool ok = addFonts({":/fonts/PlusJakartaSans-Medium.ttf", ":/fonts/PlusJakartaSans-SemiBold.ttf",
                                  ":/fonts/PlusJakartaSans-Bold.ttf", ":/fonts/PlusJakartaSans-ExtraBold.ttf",
                                  ":/fonts/JetBrainsMono-SemiBold.ttf"});
        // The files name their families without spaces (scripts/subset_fonts.py), as the
        // theme asks for them: a full copy installed on the system keeps its spaced name and
        // is neither matched nor read.
        return ok;
    }();
    return loaded;
}

bool loadMonoWeights()
{
    // Registering reads a whole font file: these two wait until a page asks for them.
    static const bool loaded = [] {
        const bool base = loadThemeFonts();
        return addFonts({":/fonts/JetBrainsMono-Medium.ttf", ":/fonts/JetBrainsMono-Bold.ttf"}) && base;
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
}

} // namespace corvane
