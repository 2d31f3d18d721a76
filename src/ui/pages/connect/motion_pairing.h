#pragma once

#include <QWidget>

namespace corvane {

class DeskLabel;
class ToggleSwitch;
class AdmissionView;

// The browser card's choice "Motion aim (Android)": switched on, the card's code and
// address open the controller page on the secure lane (https://, where Chrome on Android
// gives the page the phone's motion), and this says what the phone shows once (the
// certificate warning) and how to tell the certificate is this PC's (its fingerprint's
// first characters, and the whole one). Shown while the secure lane serves.
class MotionPairing : public QWidget {
    Q_OBJECT
public:
    explicit MotionPairing(AdmissionView &admission, QWidget *parent = nullptr);

    // Whether the card should show the secure address now.
    bool secureWanted() const;
    // shown: the browser card shows an address.
    void refresh(bool shown);
    ToggleSwitch *toggle() const { return m_toggle; }
    DeskLabel *warningLabel() const { return m_warning; }
    DeskLabel *fingerprintLabel() const { return m_fingerprint; }

signals:
    void toggled(bool on);

private:
    AdmissionView &m_admission;
    ToggleSwitch *m_toggle = nullptr;
    DeskLabel *m_warning = nullptr;
    DeskLabel *m_fingerprint = nullptr;
};

} // namespace corvane
