#pragma once

#include <QString>
#include <QWidget>

namespace corvane {

class AddressBox;
class MotionPairing;
class PairingRenew;
class QrTile;
class WsServer;

// The Connect page's second way to pair, for phones without the app: a QR code of the
// controller page's address for the phone's camera, and the address to type, with a copy
// button. While new phones must be allowed, the address carries the pairing key, so a
// phone that scans the code joins by itself; a button renews the key. Shown while the
// server runs on a known address; follows the server itself.
class BrowserPlaySection : public QWidget {
    Q_OBJECT
public:
    explicit BrowserPlaySection(WsServer &server, QWidget *parent = nullptr);

    void refresh();
    QrTile *qrTile() const { return m_qrTile; }
    AddressBox *addressBox() const { return m_address; }
    MotionPairing *motionPairing() const { return m_motion; }

private:
    WsServer &m_server;
    QrTile *m_qrTile = nullptr;
    AddressBox *m_address = nullptr;
    PairingRenew *m_renew = nullptr;
    MotionPairing *m_motion = nullptr;
};

} // namespace corvane
