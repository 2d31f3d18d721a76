#pragma once

#include <QStringList>
#include <QWidget>

namespace corvane {

class FlowLayout;

// "Not working? Try" and a copy chip for each address after the first; hidden while
// there is only one address.
class OtherAddresses : public QWidget {
    Q_OBJECT
public:
    explicit OtherAddresses(QWidget *parent = nullptr);
    // Each chip shows and copies an address with the port.
    void setAddresses(const QStringList &allIps, quint16 port);
    // The texts of the chips shown, in order.
    QStringList chipTexts() const;

private:
    FlowLayout *m_flow;
    QStringList m_shown;
};

} // namespace corvane
