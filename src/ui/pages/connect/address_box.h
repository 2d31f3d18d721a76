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

private:
    DeskLabel *m_text;
    CopyButton *m_copy;
};

} // namespace corvane
