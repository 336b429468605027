#include "app/startup_probe.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget *view) : QObject(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After this paint has been handled.
            QTimer::singleShot(0, this, [this] {
                std::printf("first-frame\n");
                std::fflush(stdout);
                QTimer::singleShot(1500, this, [] {
                    std::printf("idle\n");
                    std::fflush(stdout);
                });
            });
        }
        return false;
    }
};

} // namespace

void installStartupProbe(QWidget *view)
{
    if (qEnvironmentVariableIsEmpty("ZP_STARTUP_PROBE"))
        return;
    new FirstPaint(view);
}
