#pragma once

#include "icons.h"

#include "focus_button.h"

#include <QWidget>

#include <array>

namespace corvane {

// One output-mode tile: symbol, title over description, radio mark; marked or not.
class ModeTile : public FocusButton {
    Q_OBJECT
public:
    ModeTile(Icon symbol, const QString &title, const QString &description, QWidget *parent = nullptr);

    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);
    QString title() const { return m_title; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF _textRect(qreal width) const;

    Icon m_symbol;
    QString m_title;
    QString m_description;
    bool m_marked = false;
};

// The three tiles side by side with equal widths and heights (from 560 wide), or
// stacked at full width with 8 below each.
class ModeTileRow : public QWidget {
    Q_OBJECT
public:
    ModeTileRow(std::array<ModeTile *, 3> tiles, QWidget *parent = nullptr);
    bool inRow() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::array<ModeTile *, 3> m_tiles;
};

} // namespace corvane
