#pragma once

#include <QWidget>

namespace corvane {

class AddressBox;
class DeskLabel;
class QrTile;
class WsServer;

// The browser card's way to aim with the phone: the controller page on the secure lane
// (https://), where Chrome on Android gives the page the phone's motion. Its code opens
// that address (with the pairing key while phones must be allowed); the text says what
// the phone shows once (the certificate warning) and how to tell the certificate is this
// PC's (its fingerprint's first characters). Shown while the secure lane serves.
class MotionPairing : public QWidget {
    Q_OBJECT
public:
    MotionPairing(WsServer &server, QWidget *parent = nullptr);

    // address: the plain page's address as the browser card shows it.
    void refresh(const QString &address);
    QrTile *qrTile() const { return m_qrTile; }
    AddressBox *addressBox() const { return m_address; }
    DeskLabel *fingerprintLabel() const { return m_fingerprint; }

private:
    WsServer &m_server;
    QrTile *m_qrTile = nullptr;
    AddressBox *m_address = nullptr;
    DeskLabel *m_warning = nullptr;
    DeskLabel *m_fingerprint = nullptr;
};

} // namespace corvane
