#pragma once

#include "icons.h"

#include "focus_button.h"

#include <QColor>
#include <QWidget>

namespace corvane {

// A symbol at a fixed size in one colour.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(Icon icon, int size, const QColor &color, QWidget *parent = nullptr);

    Icon icon() const { return m_icon; }
    QColor color() const { return m_color; }
    void setIcon(Icon icon);
    void setColor(const QColor &color);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    int m_size;
    QColor m_color;
};

// A 38 × 38 rounded tile filled with a colour at low opacity holding a 19 px symbol in that
// colour (help cards, check rows).
class SymbolTile : public QWidget {
    Q_OBJECT
public:
    SymbolTile(Icon icon, const QColor &color, QWidget *parent = nullptr);

    Icon icon() const { return m_icon; }
    QColor color() const { return m_color; }
    void setIcon(Icon icon);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    QColor m_color;
};

// A round icon-only button with a tooltip; hover draws a faint circle behind the symbol.
// Its taps are its clicked() signal.
class IconButton : public FocusButton {
    Q_OBJECT
public:
    IconButton(Icon icon, int iconSize, const QColor &color, const QString &tooltip, QWidget *parent = nullptr);

    Icon icon() const { return m_icon; }
    QColor color() const { return m_color; }
    void setIcon(Icon icon);
    void setColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icon m_icon;
    int m_iconSize;
    QColor m_color;
};

} // namespace corvane
