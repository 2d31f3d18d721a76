// The baseline for bench/startup/window_startup.py: an empty QWidget of the program's window
// size, shown the same way, printing the same start-up line when its first frame is on
// screen. What the program takes beyond this is ours.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

class FirstFrame : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // Stamped the way the program stamps it: the first thing after the expose.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        std::fprintf(stderr, "corvane: first_frame t_ns=%lld\n", static_cast<long long>(ns));
        std::fflush(stderr);
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setGeometry(100, 100, 1200, 800); // the program's window size
    window.winId();
    window.windowHandle()->installEventFilter(new FirstFrame(&window));
    window.show();
    return QApplication::exec();
}
