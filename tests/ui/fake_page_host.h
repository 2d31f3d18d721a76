#pragma once
// A stand-in for the screen around a page: records what the page asks of it.
#include "page_host.h"
#include "transient_message.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace corvane::test {

class FakePageHost : public PageHost {
public:
    // Messages show in this widget's window when it is set, for messageMs when that is
    // set (tests keep them short) or else as long as the page asked.
    QPointer<QWidget> messagesIn;
    int messageMs = 0;
    std::vector<Page> visits;
    QStringList messages;
    std::vector<int> messageDurations; // as the page asked, in ms
    int driverPages = 0;
    int gameControllers = 0;
    bool installing = false;

    void go(Page page) override { visits.push_back(page); }
    void showMessage(const QString &text, int durationMs) override
    {
        messages << text;
        messageDurations.push_back(durationMs);
        if (messagesIn)
            TransientMessage::show(messagesIn, text, messageMs > 0 ? messageMs : durationMs);
    }
    // The action of the last message that had one.
    std::function<void()> messageAction;
    QString messageActionLabel;
    void showMessageWithAction(const QString &text, int durationMs, const QString &label,
                               std::function<void()> action) override
    {
        messageAction = action;
        messageActionLabel = label;
        messages << text;
        messageDurations.push_back(durationMs);
        if (messagesIn)
            TransientMessage::show(messagesIn, text, messageMs > 0 ? messageMs : durationMs, label, std::move(action));
    }
    bool installingDriver() const override { return installing; }
    void setInstallingDriver(bool on) override
    {
        installing = on;
        emit installingDriverChanged(on);
    }
    void openDriverPage() override { ++driverPages; }
    void openGameControllers() override { ++gameControllers; }

    int visitsTo(Page page) const { return int(std::count(visits.begin(), visits.end(), page)); }
};

} // namespace corvane::test
