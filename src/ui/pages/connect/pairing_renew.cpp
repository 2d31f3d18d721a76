/*
 * Puts a button that renews the pairing key next to a short hint, which is elided when the row is
 * narrow.
 */
#include "pairing_renew.h"

#include "desk_button.h"
#include "desk_label.h"
#include "palette.h"
#include "type_scale.h"
#include "admission_view.h"

#include <QHBoxLayout>

namespace corvane {

namespace {
constexpr int textGap = 12;
} // namespace

PairingRenew::PairingRenew(AdmissionView &admission, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pairingRenew"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_button = new DeskButton(QStringLiteral("New pairing code"), Icon::restart, DeskButtonKind::secondary, true);
    // The reference to admission is kept for as long as the connection lasts, so the AdmissionView
    // must outlive this widget. The key is renewed at once, with no question asked first.
    connect(m_button, &QAbstractButton::clicked, this, [&admission] { admission.renewPairingKey(); });
    m_button->setObjectName(QStringLiteral("renewPairing"));
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    row->addSpacing(textGap);
    auto *hint = new DeskLabel(QStringLiteral("Old codes stop working"), type::TextStyle::small,
                               DeskLabel::Mode::elided);
    hint->setColor(palette::textFaint);
    row->addWidget(hint, 1, Qt::AlignVCenter);
}

} // namespace corvane
