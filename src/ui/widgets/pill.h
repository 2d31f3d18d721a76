#pragma once

#include "icons.h"
#include "metrics.h"

#include "focus_button.h"

#include <QColor>
#include <QFont>
#include <QVariantAnimation>

#include <optional>

namespace corvane {

// A rounded pill with a text: the copy chips of the pairing addresses, the state badges
// of the system check, the test panel's tags and its key legend. What differs between
// them is its look (a Pill::Look) and whether a click copies the text.
class Pill : public FocusButton {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        QColor textColor;
        QColor fill;
        QColor hoverFill;      // invalid: no hover highlight
        QColor border;         // invalid: no border line
        qreal padH = 10;
        qreal padV = 4;
        qreal lineHeight = 0;  // 0: the font's own height
        bool centred = false;  // text centred instead of from the left edge
        // A symbol before or after the text.
        std::optional<Icon> icon;
        bool iconFirst = false;
        QColor iconColor;
        qreal iconSize = 12;
        qreal iconGap = 6;
        // A second text at the right end, in its own font and colour (a legend's keys).
        QString detail;
        QFont detailFont;
        QColor detailColor;
        qreal detailGap = 8;
    };

    Pill(const QString &text, const Look &look, QWidget *parent = nullptr);

    // A mono pill with a copy symbol; a click copies the text and shows
    // "Copied <text>" at the bottom of the window.
    static Pill *copyChip(const QString &text, QWidget *parent = nullptr);

    const Look &look() const { return m_look; }
    void setLook(const Look &look);
    bool copiesOnClick() const { return m_copies; }
    // How long a copy chip's "Copied <text>" message stays.
    int messageMs() const { return m_messageMs; }
    void setMessageMs(int ms) { m_messageMs = ms; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void _makeCopyable();
    void _animateFill(const QColor &to);

    Look m_look;
    bool m_copies = false;
    int m_messageMs = metrics::chipMessageMs;
    QColor m_fill;
    QVariantAnimation m_fillAnimation;
};

} // namespace corvane
