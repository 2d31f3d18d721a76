#pragma once

#include "phone_trust.h"

#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace corvane {

class DeskButton;
class DeskLabel;
class ToggleSwitch;
class AdmissionView;

// One phone the owner has allowed: what it is, where it last came from and since when,
// and Forget.
class RememberedPhoneRow : public QWidget {
    Q_OBJECT
public:
    // name: the one the owner gave it, shown as its title (else what kind of phone it is).
    RememberedPhoneRow(const RememberedPhone &phone, const QString &name, QWidget *parent = nullptr);

    DeskButton *forgetButton() const { return m_forget; }

signals:
    void forgetRequested();

private:
    DeskButton *m_forget;
};

// "NEW PHONES": the setting "Ask before a new phone joins" and the phones allowed so
// far, each with Forget. Follows the admission view itself.
class ApprovalSettings : public QWidget {
    Q_OBJECT
public:
    explicit ApprovalSettings(AdmissionView &admission, QWidget *parent = nullptr);

    void refresh();
    ToggleSwitch *askSwitch() const { return m_ask; }
    std::vector<RememberedPhoneRow *> rememberedRows() const;

private:
    AdmissionView &m_admission;
    ToggleSwitch *m_ask;
    DeskLabel *m_askDetail;
    QVBoxLayout *m_remembered;
    std::vector<RememberedPhone> m_shown;
    QStringList m_shownNames;
    bool m_built = false;
};

} // namespace corvane
