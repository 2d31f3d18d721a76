/*
 * Builds a card with a QR tile beside a column of captions, address box, key renewal and motion
 * control, and keeps the tile and the box on one shared string. The constructor lays the widgets
 * out once and connects the set-up view, the admission view and the motion control to refresh().
 * That method works out visibility and address from scratch, so no earlier result has to be kept
 * or undone.
 */
#include "browser_play.h"

#include "address_box.h"
#include "connect_page.h"
#include "desk_card.h"
#include "desk_label.h"
#include "metrics.h"
#include "motion_pairing.h"
#include "pairing_renew.h"
#include "qr_tile.h"
#include "secure_lane.h"
#include "setup_checks.h"
#include "type_scale.h"
#include "admission_view.h"
#include "setup_view.h"

#include <QVBoxLayout>

namespace corvane {

namespace {
constexpr int headlineGap = 6;
constexpr int addressCaptionGap = 22;
constexpr int addressGap = 8;

QVBoxLayout *column(QWidget *owner)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}
} // namespace

// Both views are held by reference and read again on later signals, so they must outlive the
// section.
BrowserPlaySection::BrowserPlaySection(const SetupView &setup, AdmissionView &admission, QWidget *parent)
    : QWidget(parent), m_setup(setup), m_admission(admission)
{
    setObjectName(QStringLiteral("browserPlay"));
    auto *section = column(this);

    m_qrTile = new QrTile;
    auto *details = new QWidget;
    auto *col = column(details);
    col->addWidget(new DeskLabel(QStringLiteral("No app? Play in the phone’s browser"), type::TextStyle::cardTitle));
    col->addSpacing(headlineGap);
    col->addWidget(new DeskLabel(
        QStringLiteral("Scan this code with the phone’s camera: the controller opens in its browser, with "
                       "nothing to install. Works on Android and iPhone."),
        type::TextStyle::body));
    col->addSpacing(addressCaptionGap);
    col->addWidget(new DeskLabel(QStringLiteral("OR TYPE THIS IN THE PHONE’S BROWSER"), type::TextStyle::sectionLabel,
                                 DeskLabel::Mode::elided));
    col->addSpacing(addressGap);
    m_address = new AddressBox;
    col->addWidget(m_address);
    col->addSpacing(addressGap);
    m_renew = new PairingRenew(m_admission);
    col->addWidget(m_renew);
    col->addSpacing(addressGap);
    m_motion = new MotionPairing(m_admission);
    col->addWidget(m_motion);
    col->addStretch(1);
    section->addWidget(new DeskCard(new PairPanel(m_qrTile, details), metrics::cardInset));

    connect(&m_setup, &SetupView::changed, this, &BrowserPlaySection::refresh);
    connect(&m_admission, &AdmissionView::changed, this, &BrowserPlaySection::refresh);
    connect(m_motion, &MotionPairing::toggled, this, &BrowserPlaySection::refresh);
    // The signals tell of later changes, so the starting state is read here, after the widgets
    // that refresh() writes to have been made.
    refresh();
}

void BrowserPlaySection::refresh()
{
    const bool shown = m_setup.running() && isKnownAddress(m_setup.ip());
    setVisible(shown);
    const bool pairs = m_admission.askBeforeJoining();
    // An empty address goes with a hidden section, so the tile and the box don't hold on to one
    // that no longer applies.
    const QString address =
        shown ? browserAddress(m_setup.ip(), m_setup.port(), pairs, m_admission.pairingKey()) : QString();
    // Motion aim wants the same page on the secure lane.
    const QString opened = shown && m_motion->secureWanted() ? secureAddressOf(address) : address;
    // One string feeds both, so scanning and typing open the same page, also after the switch to
    // the secure lane.
    m_qrTile->setText(opened);
    m_address->setText(opened);
    m_renew->setVisible(pairs);
    m_motion->refresh(shown);
}

} // namespace corvane
