#include "app/startup_probe.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace zp {

namespace {

class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget *view) : QObject(view), m_view(view)
    {
        qApp->installEventFilter(this);
    }

protected:
    // The view's own paint event may never come when its children cover it, so the first paint
    // of the view or of anything inside it counts.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget != m_view && !m_view->isAncestorOf(widget))
            return false;
        qApp->removeEventFilter(this);
        // After this paint has been handled.
        QTimer::singleShot(0, this, [this] {
            std::printf("first-frame\n");
            std::fflush(stdout);
            QTimer::singleShot(1500, this, [] {
                std::printf("idle\n");
                std::fflush(stdout);
            });
        });
        return false;
    }

private:
    QWidget *m_view;
};

} // namespace

void installStartupProbe(QWidget *view)
{
    if (qEnvironmentVariableIsEmpty("ZP_STARTUP_PROBE"))
        return;
    new FirstPaint(view);
}

} // namespace zp
