#pragma once

#include "focus_button.h"

#include <QVariantAnimation>

namespace corvane {

// A key cap: the bound key's label, "Not set" or "Press a key…", in one of three looks.
class KeyCap : public FocusButton {
    Q_OBJECT
public:
    enum class Look { capturing, bound, unbound };

    explicit KeyCap(QWidget *parent = nullptr);
    void setState(Look look, const QString &keyLabel);
    Look look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _paintLook(QPainter &p, Look look, const QString &text);

    Look m_look = Look::unbound;
    QString m_text;
    Look m_fromLook = Look::unbound;
    QString m_fromText;
    qreal m_progress = 1.0;
    QVariantAnimation m_anim;
};

} // namespace corvane
