#pragma once

#include "icons.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

// The QR code of a text as an image with one pixel per module: dark modules opaque in
// `dark`, light ones transparent, no quiet zone. Level L, smallest version that fits.
QImage qrModules(const QString &text, const QColor &dark);

// The pairing tile of the Connect page: while running, a white rounded tile whose margin
// is the code's quiet zone; while stopped, a placeholder with a faint QR symbol.
class QrTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int codeSize = 180;
    static constexpr int padding = 14;
    static constexpr int tileSize = codeSize + 2 * padding;
    static constexpr int radius = 16;
    static constexpr int symbolSize = 64;

    explicit QrTile(QWidget *parent = nullptr);

    // An empty text shows the stopped placeholder.
    void setText(const QString &text);
    QString text() const { return m_text; }

    // The rectangle of the code itself, in widget coordinates.
    QRect codeRect() const { return {padding, padding, codeSize, codeSize}; }
    // Where the modules are drawn: centred in codeRect, a whole number of pixels each.
    QRect modulesRect() const;

    // The symbol shown while stopped, in its colour.
    void setPlaceholder(Icon icon, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QImage m_modules;
    std::optional<Icon> m_placeholder;
    QColor m_placeholderColor;
};

} // namespace corvane
