#pragma once

#include <QWidget>

namespace corvane {

class DeskButton;
class AdmissionView;

// "New pairing code" under the browser address: a new pairing key, so that codes shown
// or photographed before stop letting phones in by themselves.
class PairingRenew : public QWidget {
    Q_OBJECT
public:
    explicit PairingRenew(AdmissionView &admission, QWidget *parent = nullptr);

    DeskButton *button() const { return m_button; }

private:
    DeskButton *m_button;
};

} // namespace corvane
