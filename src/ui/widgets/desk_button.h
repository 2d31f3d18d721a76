#pragma once

#include "icons.h"

#include "focus_button.h"

#include <QColor>
#include <QVariantAnimation>

#include <optional>

namespace corvane {

enum class DeskButtonKind { primary, secondary, quiet };

// The themed button: rounded rectangle sized to its content, fill/content/border by kind,
// one-line label cut with an ellipsis when space runs out. Its taps are its clicked()
// signal; with nothing connected to it, it looks the same but shows no hover and no hand.
class DeskButton : public FocusButton {
    Q_OBJECT
public:
    DeskButton(const QString &label, std::optional<Icon> icon, DeskButtonKind kind, bool compact,
               QWidget *parent = nullptr);

    QString label() const { return text(); }
    std::optional<Icon> icon() const { return m_icon; }
    DeskButtonKind kind() const { return m_kind; }
    bool compact() const { return m_compact; }

    void setLabel(const QString &label);
    void setIcon(std::optional<Icon> icon);
    void setKind(DeskButtonKind kind);
    void setCompact(bool compact);

    // The look of a kind: fill, content colour and border colour (alpha 0 where none).
    struct Look {
        QColor fill;
        QColor content;
        QColor border;
    };
    static Look lookOf(DeskButtonKind kind);

    // The fill being drawn now (follows kind changes over 200 ms).
    QColor currentFill() const { return m_fill; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    void _relayout();
    void _followListeners();
    QFont _labelFont() const;
    int _iconSize() const;
    QMargins _padding() const;

    std::optional<Icon> m_icon;
    bool m_acts = false; // something listens to clicked()
    DeskButtonKind m_kind;
    bool m_compact;
    bool m_hovered = false;
    QColor m_fill;
    QVariantAnimation m_fillAnimation;
};

} // namespace corvane
