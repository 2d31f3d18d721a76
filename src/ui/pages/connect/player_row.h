#pragma once

#include "output_interfaces.h"
#include "player_link.h"

#include <QWidget>

class QLineEdit;

namespace corvane {

class DeskButton;
class DeskLabel;
class IconButton;
class LinkBadge;

// One connected phone on the Connect page: its "P<n>" badge, "Player <n>", the phone's
// address with its virtual controller (or why it has none), its link, a "Buzz" button
// that makes that phone vibrate for a moment (so the players can tell whose phone is
// which), and a button that disconnects it. The buttons ask through its signals.
class PlayerRow : public QWidget {
    Q_OBJECT
public:
    PlayerRow(int number, const QString &address, bool hasPad, OutputSystem system, QWidget *parent = nullptr);

    DeskButton *buzzButton() const { return m_buzz; }
    IconButton *disconnectButton() const { return m_disconnect; }
    LinkBadge *linkBadge() const { return m_link; }
    void setLink(const PlayerLink &link);
    // The owner's name for the phone ("Player 1 · Anna’s phone"); renamable: a Name
    // button lets the owner type one (empty removes it), told by renameRequested.
    void setName(const QString &name, bool renamable = false);
    DeskButton *renameButton() const { return m_rename; }
    QLineEdit *nameField() const { return m_nameField; }
    bool naming() const;

signals:
    void disconnectRequested();
    void buzzRequested();
    // The name typed (empty: none); the row is rebuilt with it.
    void renameRequested(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _startNaming();
    void _endNaming(bool keep);

    int m_number = 0;
    QString m_name;
    bool m_renamable = false;
    DeskLabel *m_title;
    QLineEdit *m_nameField;
    DeskButton *m_rename;
    LinkBadge *m_link;
    DeskButton *m_buzz;
    IconButton *m_disconnect;
};

} // namespace corvane
