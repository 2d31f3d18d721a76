/*
 * Shows the switch for the secure address together with the certificate texts that go with it. The
 * switch holds the user's choice, while the AdmissionView says whether the secure lane is there
 * and supplies the fingerprint. The toggled signal only passes the choice on: nothing here
 * refreshes in answer to it, so whoever listens has to call refresh for the texts to appear or go.
 */
#include "motion_pairing.h"

#include "desk_label.h"
#include "secure_lane.h"
#include "toggle_switch.h"
#include "type_scale.h"
#include "admission_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane {

namespace {
constexpr int switchGap = 10;
constexpr int paragraphGap = 6;

// Broken, where it must be, only between groups of eight pairs: never inside a pair,
// and not after every colon.
QString unbroken(const QString &fingerprint)
{
    // Every colon is put back with an invisible character behind it. Before pairs 8, 16 and 24,
    // counted from 0, that is a zero-width space, where a line may break; elsewhere it is a word
    // joiner, which forbids a break. A SHA-256 fingerprint has 32 pairs, so it can break in three
    // places. An empty fingerprint stays empty.
    const QStringList pairs = fingerprint.split(QLatin1Char(':'));
    QString out;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (i > 0)
            out += i % 8 == 0 ? QStringLiteral(":\u200B") : QStringLiteral(":\u2060");
        out += pairs[i];
    }
    return out;
}
} // namespace

MotionPairing::MotionPairing(AdmissionView &admission, QWidget *parent) : QWidget(parent), m_admission(admission)
{
    setObjectName(QStringLiteral("motionPairing"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(switchGap);
    m_toggle = new ToggleSwitch;
    const QString name = QStringLiteral("Motion aim (Android)");
    m_toggle->setAccessibleName(name);
    m_toggle->setText(name);
    auto *label = new DeskLabel(name, type::TextStyle::strong);
    label->setBuddy(m_toggle);
    row->addWidget(m_toggle);
    row->addWidget(label, 1);
    column->addLayout(row);

    m_warning = new DeskLabel(QString(), type::TextStyle::small);
    m_warning->setObjectName(QStringLiteral("certificateWarning"));
    m_fingerprint = new DeskLabel(QString(), type::TextStyle::small);
    m_fingerprint->setObjectName(QStringLiteral("certificateFingerprint"));
    m_fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addSpacing(paragraphGap);
    column->addWidget(m_warning);
    column->addSpacing(paragraphGap);
    column->addWidget(m_fingerprint);

    connect(m_toggle, &ToggleSwitch::toggled, this, &MotionPairing::toggled);
    // Starts hidden until the owner calls refresh with true.
    refresh(false);
}

// The switch keeps its position when the lane goes away, so the lane is asked each time. A switch
// left on counts again once the lane is back.
bool MotionPairing::secureWanted() const { return m_toggle->isChecked() && m_admission.secureLane(); }

void MotionPairing::refresh(bool shown)
{
    setVisible(shown && m_admission.secureLane());
    // Does not depend on shown: when the whole widget is hidden, its labels are hidden with it.
    const bool on = secureWanted();
    m_warning->setVisible(on);
    m_fingerprint->setVisible(on);
    const QString fingerprint = m_admission.certificateFingerprint();
    m_warning->setText(
        QStringLiteral("For aiming by turning the phone, in Chrome. The phone warns once that the connection is "
                       "not private: this PC signed its own certificate, which no authority vouches for. Tap "
                       "Advanced, then Proceed. It is this PC if the certificate’s fingerprint begins with %1. "
                       "iPhones cannot use this yet.")
            .arg(unbroken(fingerprintStart(fingerprint))));
    m_fingerprint->setText(QStringLiteral("This PC’s certificate (SHA-256): %1").arg(unbroken(fingerprint)));
}

} // namespace corvane
