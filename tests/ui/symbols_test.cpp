// The symbols are drawn from outlines taken out of their SVG files at build time; they
// must look exactly as an SVG renderer draws the files, pixel for pixel.
#include "corvane_test_paths.h"
#include "icons.h"
#include "palette.h"
#include "svg_path.h"

#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// What the window drew before the outlines: the SVG rendered black, then coloured.
QImage svgReference(const QString &file, int px, const QColor &color)
{
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer svg(file);
    svg.render(&p, QRectF(0, 0, px, px));
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(img.rect(), color);
    return img;
}

} // namespace

TEST(Symbols, DrawAsTheirSvgFilesAtEverySizeAndRatio)
{
    for (int i = 0; i <= static_cast<int>(Icon::circle); ++i) {
        const auto icon = static_cast<Icon>(i);
        const QString file = QString::fromUtf8(test::paths::symbolsDir) + QStringLiteral("/%1.svg").arg(icons::name(icon));
        for (const int size : {12, 14, 17, 18, 20, 24, 32})
            for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
                const QImage ours = icons::pixmap(icon, size, palette::accent, ratio).toImage();
                const QImage svg = svgReference(file, ours.width(), palette::accent);
                EXPECT_EQ(ours.convertToFormat(svg.format()), svg)
                    << icons::name(icon).toStdString() << " at " << size << " px × " << ratio;
            }
    }
}

TEST(Symbols, PathDataReadsSvgSyntax)
{
    struct Case {
        const char *data;
        const char *expected; // the same shape in plain absolute commands
        bool complete;
    };
    const Case cases[] = {
        // Implicit repeats: more pairs after M are lines; relative after relative.
        {"M10 10 20 10 20 20Z", "M10 10L20 10L20 20Z", true},
        {"m10 10 10 0 0 10z", "M10 10L20 10L20 20Z", true},
        // Compact numbers: signs and second dots start a new number.
        {"M10-10h5.5.5v-1-1", "M10 -10H15.5H16V-11V-12", true},
        // After Z the pen is back at the subpath's start for relative commands.
        {"M10 10h10v10zl5 5", "M10 10H20V20ZM10 10L15 15", true},
        // T mirrors the last Q control point; after a line it uses the current point.
        {"M0 0Q10 10 20 0T40 0", "M0 0Q10 10 20 0Q30 -10 40 0", true},
        {"M0 0L20 0T40 0", "M0 0L20 0Q20 0 40 0", true},
        // S mirrors the last C control point.
        {"M0 0C0 10 10 10 10 0S20 -10 20 0", "M0 0C0 10 10 10 10 0C10 -10 20 -10 20 0", true},
        // Unreadable: stops there and says so.
        {"M0 0L10 0A5 5 0 0 1 20 0", "M0 0L10 0", false},
        {"M0 0L10", "M0 0", false},
        {"10 10", "", false},
    };
    for (const Case &c : cases) {
        bool complete = !c.complete;
        const QPainterPath got = svgPathData(c.data, &complete);
        const QPainterPath want = svgPathData(c.expected);
        EXPECT_EQ(complete, c.complete) << c.data;
        ASSERT_EQ(got.elementCount(), want.elementCount()) << c.data;
        for (int e = 0; e < got.elementCount(); ++e) {
            EXPECT_EQ(got.elementAt(e).type, want.elementAt(e).type) << c.data << " element " << e;
            EXPECT_DOUBLE_EQ(got.elementAt(e).x, want.elementAt(e).x) << c.data << " element " << e;
            EXPECT_DOUBLE_EQ(got.elementAt(e).y, want.elementAt(e).y) << c.data << " element " << e;
        }
        EXPECT_EQ(got.fillRule(), Qt::WindingFill);
    }
}
