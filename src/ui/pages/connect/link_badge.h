#pragma once

#include "player_link.h"

#include <QColor>
#include <QWidget>

namespace corvane {

// A player's link on its row: a dot and the round trip ("12 ms", "no answer") in the
// band's colour; nothing before the phone first answers.
class LinkBadge : public QWidget {
    Q_OBJECT
public:
    explicit LinkBadge(QWidget *parent = nullptr);

    void setLink(const PlayerLink &link);
    const PlayerLink &link() const { return m_link; }
    QString text() const { return linkText(m_link); }
    QColor color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlayerLink m_link;
};

// The colour of a band: good success, fair warning, poor and no answer danger.
QColor linkColor(LinkBand band);

} // namespace corvane
