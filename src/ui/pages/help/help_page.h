#pragma once

#include "icons.h"
#include "rounded_box.h"
#include "setup_advice.h"

#include <QString>
#include <QTextEdit>
#include <QWidget>

class QVBoxLayout;

namespace corvane {

class DeskButton;
class PageHost;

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

// A command as selectable text that wraps only at its spaces: a line broken after a "-"
// or a "/" would read as two words. (A word longer than the whole line still breaks.)
// Selecting and copying it by hand gives the command exactly.
class CommandText : public QTextEdit {
    Q_OBJECT
public:
    explicit CommandText(const QString &command, QWidget *parent = nullptr);

    QString command() const { return m_command; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_command;
};

// A command with a copy button, in its box.
class CodeBox : public RoundedBox {
    Q_OBJECT
public:
    explicit CodeBox(const QString &code, QWidget *parent = nullptr);
    CommandText *text() const { return m_text; }

private:
    CommandText *m_text;
};

// The Help page body: three troubleshooting cards. The fixes follow the system and the
// state of its set-up (the port the server listens on, whether the virtual controllers
// can be made); two buttons ask the host to open the Game Controllers panel and the
// driver's download page.
class HelpPage : public QWidget {
    Q_OBJECT
public:
    explicit HelpPage(PageHost &host, const SetupFacts &facts = {}, QWidget *parent = nullptr);

    // Rebuilds the cards when the facts changed.
    void setFacts(const SetupFacts &facts);
    const SetupFacts &facts() const { return m_facts; }

private:
    void _build();
    void _addItems(HelpCard *card, const HelpItems &items);

    PageHost &m_host;
    SetupFacts m_facts;
    QVBoxLayout *m_cards;
};

} // namespace corvane
