#include "motion_pairing.h"

#include "address_box.h"
#include "desk_card.h"
#include "desk_label.h"
#include "metrics.h"
#include "pair_panel.h"
#include "qr_tile.h"
#include "secure_lane.h"
#include "type_scale.h"
#include "ws_server.h"

#include <QVBoxLayout>

namespace corvane {

namespace {
constexpr int headlineGap = 6;
constexpr int paragraphGap = 12;
constexpr int addressGap = 8;

// Kept on one line where it can be: no break after each colon.
QString unbroken(QString fingerprint)
{
    return fingerprint.replace(QLatin1Char(':'), QStringLiteral(":\u2060"));
}
} // namespace

MotionPairing::MotionPairing(WsServer &server, QWidget *parent) : QWidget(parent), m_server(server)
{
    setObjectName(QStringLiteral("motionPairing"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_qrTile = new QrTile;
    auto *details = new QWidget;
    auto *col = new QVBoxLayout(details);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new DeskLabel(QStringLiteral("Motion aim (Android)"), type::TextStyle::cardTitle));
    col->addSpacing(headlineGap);
    col->addWidget(new DeskLabel(
        QStringLiteral("To aim by turning the phone, scan this code with an Android phone and open it in Chrome, "
                       "then switch on Motion aim in the controller’s settings."),
        type::TextStyle::body));
    col->addSpacing(paragraphGap);
    m_warning = new DeskLabel(QString(), type::TextStyle::body);
    m_warning->setObjectName(QStringLiteral("certificateWarning"));
    col->addWidget(m_warning);
    col->addSpacing(paragraphGap);
    m_address = new AddressBox;
    col->addWidget(m_address);
    col->addSpacing(addressGap);
    m_fingerprint = new DeskLabel(QString(), type::TextStyle::small);
    m_fingerprint->setObjectName(QStringLiteral("certificateFingerprint"));
    m_fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(m_fingerprint);
    col->addStretch(1);
    outer->addWidget(new DeskCard(new PairPanel(m_qrTile, details), metrics::cardInset));
}

void MotionPairing::refresh(const QString &address)
{
    const bool shown = !address.isEmpty() && m_server.secureLane();
    setVisible(shown);
    const QString secure = shown ? secureAddressOf(address) : QString();
    const QString fingerprint = shown ? m_server.certificateFingerprint() : QString();
    m_qrTile->setText(secure);
    m_address->setText(secure);
    m_warning->setText(
        QStringLiteral("The first time, the phone warns that the connection is not private: this PC signed its "
                       "own certificate, which no authority vouches for. Tap Advanced, then Proceed. It is this "
                       "PC if the certificate’s fingerprint begins with %1. iPhones cannot use this yet.")
            .arg(unbroken(fingerprintStart(fingerprint))));
    m_fingerprint->setText(QStringLiteral("This PC’s certificate (SHA-256): %1").arg(unbroken(fingerprint)));
}

} // namespace corvane
