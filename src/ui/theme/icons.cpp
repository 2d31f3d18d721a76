/*
 * Turns symbol outlines into coloured pixmaps and supplies the brand image as a picture and as an
 * icon. A symbol passes from its name to its parsed outline, is rendered as a mask in one colour,
 * and ends in a pixmap cache; paint and qicon both draw from that cache. Outlines and pixmaps stay
 * in static storage, while the brand image is decoded anew whenever it is needed. The caches have
 * no lock and QPixmap belongs to the GUI thread, so call the symbol functions from there.
 */
#include "icons.h"

#include "svg_path.h"
#include "symbol_paths.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPaintDevice>
#include <QStyle>
#include <QStyleOption>

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

namespace corvane::icons {

namespace {
// These strings are the lookup keys into symbolPaths and must match its names exactly. The return
// after the switch catches values outside the enum.
const char *fileName(Icon icon)
{
    switch (icon) {
    case Icon::wifiTethering: return "wifi_tethering";
    case Icon::keyboard: return "keyboard";
    case Icon::gamepad: return "sports_esports";
    case Icon::help: return "help";
    case Icon::power: return "power_settings_new";
    case Icon::copy: return "content_copy";
    case Icon::check: return "check";
    case Icon::checkCircle: return "check_circle";
    case Icon::openInNew: return "open_in_new";
    case Icon::download: return "download";
    case Icon::dns: return "dns";
    case Icon::shield: return "shield";
    case Icon::output: return "output";
    case Icon::linkOff: return "link_off";
    case Icon::info: return "info";
    case Icon::warning: return "warning";
    case Icon::exclamation: return "priority_high";
    case Icon::error: return "error";
    case Icon::close: return "close";
    case Icon::dash: return "remove";
    case Icon::restart: return "restart_alt";
    case Icon::backspace: return "backspace";
    case Icon::wifiOff: return "wifi_off";
    case Icon::qrCode: return "qr_code_2";
    case Icon::arrowUp: return "arrow_drop_up";
    case Icon::arrowDown: return "arrow_drop_down";
    case Icon::arrowLeft: return "arrow_left";
    case Icon::arrowRight: return "arrow_right";
    case Icon::chevronUp: return "keyboard_arrow_up";
    case Icon::chevronDown: return "keyboard_arrow_down";
    case Icon::chevronLeft: return "keyboard_arrow_left";
    case Icon::chevronRight: return "keyboard_arrow_right";
    case Icon::join: return "join";
    case Icon::radioChecked: return "radio_button_checked";
    case Icon::radioUnchecked: return "radio_button_unchecked";
    case Icon::touchApp: return "touch_app";
    case Icon::mouse: return "mouse";
    case Icon::videogameAsset: return "videogame_asset";
    case Icon::circle: return "circle_fill";
    }
    return "help";
}

// Sizes the outline array, so circle has to stay the last enumerator: an icon added after it would
// index past the end, which operator[] does not check.
constexpr int iconCount = static_cast<int>(Icon::circle) + 1;

// A default-made Outline has an empty view box, which render takes to mean that there is nothing
// to draw.
struct Outline {
    QPainterPath path;
    QRectF viewBox;
};

// The symbol's outline, read once from the generated table.
const Outline &outline(Icon icon)
{
    static std::array<std::optional<Outline>, iconCount> outlines;
    auto &slot = outlines[static_cast<std::size_t>(icon)];
    if (!slot) {
        // Filled before the search, so a name absent from the table is also remembered and not
        // searched for again.
        slot.emplace();
        for (std::size_t i = 0; i < symbolPathCount; ++i) {
            const SymbolPath &s = symbolPaths[i];
            if (std::strcmp(s.name, fileName(icon)) == 0) {
                slot->path = svgPathData(s.data);
                slot->viewBox = QRectF(s.viewBox.x, s.viewBox.y, s.viewBox.width, s.viewBox.height);
                break;
            }
        }
    }
    return *slot;
}

// Gives a px × px image, fully transparent when the symbol has no outline.
QImage render(Icon icon, int px, const QColor &color)
{
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const Outline &o = outline(icon);
    if (!o.viewBox.isEmpty()) {
        // The view box stretched over the image, as an SVG renderer maps it.
        const qreal sx = px / o.viewBox.width();
        const qreal sy = px / o.viewBox.height();
        // The view box need not start at 0. With a box at (0, -960) of 960 × 960 and px = 24, the
        // scale is 0.025 and the mapped top is -24, so the translation moves the shape down by 24
        // into the image.
        const QRectF mapped = QTransform::fromScale(sx, sy).mapRect(o.viewBox);
        // The transform is undone after drawing, because the colour fill below works in image
        // coordinates.
        p.save();
        p.translate(-mapped.x(), -mapped.y());
        p.scale(sx, sy);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(o.path);
        p.restore();
    }
    // The outlines are black shapes: keep their coverage, take the colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn multiplies the colour by the alpha already there: an edge pixel covered by half
    // takes the colour at half strength, and empty pixels stay empty. The colour's own alpha
    // counts as well.
    p.fillRect(img.rect(), color);
    return img;
}
} // namespace

QString name(Icon icon) { return QLatin1String(fileName(icon)); }

QPixmap pixmap(Icon icon, int size, const QColor &color, qreal devicePixelRatio)
{
    using Key = std::tuple<int, int, QRgb, int>;
    static std::map<Key, QPixmap> cache;
    // At least 1 pixel, as QPainter cannot draw on the null image that a size of 0 would give.
    const int px = qMax(1, qRound(size * devicePixelRatio));
    // The ratio is part of the key although px already includes it: size 40 at 1.0 and size 20 at
    // 2.0 both give 40 pixels, but their pixmaps carry different ratios. It is stored in
    // hundredths, so 1.5 becomes 150.
    const Key key{static_cast<int>(icon), px, color.rgba(), qRound(devicePixelRatio * 100)};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    QPixmap pm = QPixmap::fromImage(render(icon, px, color));
    pm.setDevicePixelRatio(devicePixelRatio);
    // Tested before the insertion, so the map holds at most 513 entries. Clearing does not harm
    // pixmaps handed out earlier, since they share their data by reference count.
    if (cache.size() > 512) // a bound for animated colours
        cache.clear();
    cache.emplace(key, pm);
    return pm;
}

// Uses the shorter side, rounded to whole pixels, and centres the square: a rect of 20.4 × 30 at
// the origin gets a 20 × 20 symbol at (0.2, 5).
void paint(QPainter &painter, Icon icon, const QRectF &rect, const QColor &color)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int size = qRound(qMin(rect.width(), rect.height()));
    const QPixmap pm = pixmap(icon, size, color, dpr);
    const QRectF target(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0, size, size);
    // The source rectangle counts the pixmap's own pixels, the target logical ones: at a ratio of
    // 1.5, 30 × 30 pixels land on 20 × 20.
    painter.drawPixmap(target, pm, QRectF(pm.rect()));
}

// Holds two renderings, for size 24 one of 24 and one of 48 pixels, so that QIcon has a sharp one
// for high-density screens.
QIcon qicon(Icon icon, const QColor &color, int size)
{
    QIcon result;
    result.addPixmap(pixmap(icon, size, color, 1.0));
    result.addPixmap(pixmap(icon, size, color, 2.0));
    return result;
}

namespace {
// Named as PNG and not guessed: guessing loads every image format plugin to ask each
// whether it reads the file.
void readAsPng(QImageReader &reader)
{
    reader.setFileName(QStringLiteral(":/icons/icon.png"));
    reader.setFormat("png");
    reader.setAutoDetectImageFormat(false);
}
} // namespace

// Returns a null image if the resource cannot be read; callers have to cope with that.
QImage brandImage()
{
    QImageReader reader;
    readAsPng(reader);
    return reader.read();
}

namespace {

// Gives what an icon holding the decoded image gives (the image, a smooth scaled copy when
// a smaller size is asked for, the other modes derived by the style), without holding
// the image: it is decoded each time a pixmap is asked for.
class BrandIconEngine : public QIconEngine {
public:
    BrandIconEngine()
    {
        QImageReader reader;
        readAsPng(reader);
        // Asks the reader for the size alone, which a PNG states in its header, so no pixels are
        // decoded here.
        m_size = reader.size();
    }

    // Shrinks to fit but never enlarges: for a 256 × 256 image, a request for 100 × 40 gives 40 ×
    // 40, and one for 512 × 512 gives 256 × 256.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        QSize actual = m_size;
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm = QPixmap::fromImage(brandImage());
        const QSize actual = actualSize(size, mode, state);
        // The aspect ratio can be ignored because actualSize has already kept it.
        if (!pm.isNull() && pm.size() != actual)
            pm = pm.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal && !pm.isNull()) {
            // Only a QApplication has a widget style; under any other application object the
            // normal pixmap is returned for all modes.
            if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
                QStyleOption option(0);
                option.palette = QGuiApplication::palette();
                pm = app->style()->generatedIconPixmap(mode, pm, &option);
            }
        }
        return pm;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : qApp->devicePixelRatio();
        // Asks for device pixels and draws them into the logical rect: a 32-wide rect at ratio 2
        // requests 64.
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_size}; }
    // The copy takes m_size along, so cloning does not open the resource again.
    QIconEngine *clone() const override { return new BrandIconEngine(*this); }

private:
    QSize m_size;
};

} // namespace

// QIcon takes ownership of the engine and deletes it.
QIcon brandIcon() { return QIcon(new BrandIconEngine); }

} // namespace corvane::icons
