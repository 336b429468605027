// The floor the program's start-up is measured against: a Qt Widgets window with one label and
// nothing else, no theme, no fonts of its own, no other library. With ZP_STARTUP_PROBE set it
// prints "first-frame" once its first paint is done and "idle" 1.5 s later, as the program does.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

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
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget != m_view && !m_view->isAncestorOf(widget))
            return false;
        qApp->removeEventFilter(this);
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
} // namespace zp

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    // The program's first size, so that both paint the same area.
    window.resize(1280, 800);
    auto *label = new QLabel(QStringLiteral("Hello"), &window);
    window.setCentralWidget(label);
    if (!qEnvironmentVariableIsEmpty("ZP_STARTUP_PROBE"))
        new zp::FirstPaint(&window);
    window.show();
    return QApplication::exec();
}
