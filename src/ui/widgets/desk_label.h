#pragma once

#include "type_scale.h"

#include <QLabel>

namespace corvane {

// A text in one of the theme's styles. Either one line cut with an ellipsis (elided) or
// wrapping with the style's line height. text() stays the plain text.
class DeskLabel : public QLabel {
    Q_OBJECT
public:
    enum class Mode { wrap, elided };

    DeskLabel(const QString &text, type::TextStyle style, QWidget *parent = nullptr);
    DeskLabel(const QString &text, type::TextStyle style, Mode mode, QWidget *parent = nullptr);

    // An upper-case section caption ("SYSTEM CHECK"): sectionLabel, on one line.
    static DeskLabel *sectionCaption(const QString &text, QWidget *parent = nullptr);

    type::TextStyle textStyle() const { return m_style; }
    Mode mode() const { return m_mode; }
    QColor color() const { return m_color; }

    void setTextStyle(type::TextStyle style);
    void setMode(Mode mode);
    void setColor(const QColor &color);
    void setWeight(int weight);
    void setLineHeight(qreal multiple); // 0: the font's own

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_mode == Mode::wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _lineHeight() const;
    // Lays the text out in lines of the given width; returns the total height.
    qreal _layout(qreal width, QList<QPair<QString, qreal>> *lines = nullptr) const;
    void _changed();

    type::TextStyle m_style;
    Mode m_mode;
    QColor m_color;
    qreal m_lineHeight;
};

} // namespace corvane
