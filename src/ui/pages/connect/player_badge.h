#pragma once

#include <QColor>
#include <QWidget>

namespace corvane {

// The "P<n>" badge of a player, in the player's colour.
class PlayerBadge : public QWidget {
    Q_OBJECT
public:
    explicit PlayerBadge(int number, QWidget *parent = nullptr);
    int number() const { return m_number; }
    QColor color() const;
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_number;
};

} // namespace corvane
