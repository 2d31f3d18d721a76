#pragma once

#include "page.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

namespace corvane {

// What a page may ask of the screen that shows it. The main screen implements it; tests
// fake it. Pages know nothing else of the screen.
class PageHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Switches to another page.
    virtual void go(Page page) = 0;
    // Shows a text floating at the bottom of the window for a while.
    virtual void showMessage(const QString &text, int durationMs) = 0;
    // The same with a button at its end that runs action (Undo). Without one: the text.
    virtual void showMessageWithAction(const QString &text, int durationMs, const QString &actionLabel,
                                       std::function<void()> action)
    {
        Q_UNUSED(actionLabel);
        Q_UNUSED(action);
        showMessage(text, durationMs);
    }

    // Whether a driver installation started from a page runs. It lives in the host so
    // that it outlasts the page that started it; a change is signalled.
    virtual bool installingDriver() const = 0;
    virtual void setInstallingDriver(bool installing) = 0;

    // The driver's download page in the browser; the Windows Game Controllers panel.
    // Neither reports a result.
    virtual void openDriverPage() = 0;
    virtual void openGameControllers() = 0;

    // When the window first saw that phone wait (invalid: not known); kept by the host
    // because a page is rebuilt each time it is entered.
    virtual QDateTime waitingSince(quint64 id) const
    {
        Q_UNUSED(id);
        return {};
    }

signals:
    void installingDriverChanged(bool installing);
};

} // namespace corvane
