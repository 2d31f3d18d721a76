#pragma once

#include "rounded_box.h"

namespace corvane {

class CopyButton;
class DeskLabel;

// The pairing text in a box with a copy button.
class AddressBox : public RoundedBox {
    Q_OBJECT
public:
    explicit AddressBox(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    CopyButton *copyButton() const { return m_copy; }
    // The text is always shown whole: smaller when it does not fit, and wrapped when even
    // the smallest size does not.
    qreal shownTextSize() const { return m_size; }
    bool wrapped() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fit();

    qreal m_size = 0;
    DeskLabel *m_text;
    CopyButton *m_copy;
};

} // namespace corvane
