#pragma once

#include "icons.h"
#include "output_backends.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace corvane {

class DeskButton;
class PageHost;

// The firewall command the Help page shows and copies: adds the same inbound rule that
// the server tries to add by itself at start.
QString firewallCommand();

// One troubleshooting card: a symbol tile, a title and a column of items.
class HelpCard : public QWidget {
    Q_OBJECT
public:
    HelpCard(Icon icon, const QString &title, QWidget *parent = nullptr);

    void addBullet(const QString &text);
    void addSpacing(int px);
    void addItem(QWidget *item);

private:
    QVBoxLayout *m_items;
};

// The firewall command as selectable text with a copy button.
class CodeBox : public QWidget {
    Q_OBJECT
public:
    explicit CodeBox(const QString &code, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The Help page body: three fixed troubleshooting cards; two buttons ask the host to open
// the Game Controllers panel and the driver's download page.
class HelpPage : public QWidget {
    Q_OBJECT
public:
    // With the uinput outputs (Linux) the Windows-only advice gives way to Linux's.
    explicit HelpPage(PageHost &host, OutputSystem system = OutputSystem::vigem, QWidget *parent = nullptr);
};

} // namespace corvane
