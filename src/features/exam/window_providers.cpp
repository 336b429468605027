/*
 * Builds the factories that join the exam window to real widgets: one wraps a widget in a window
 * layer, the other combines a layer, the native windows and the clock.
 */
#include "features/exam/window_providers.h"

#include "data/providers.h"
#include "features/exam/widget_window_layer.h"
#include "services/native_windows.h"

#include <QPointer>
#include <QWidget>

namespace zp {

namespace {

// The window-manager exam window together with the native windows it borrows.
class NativeExamWindow final : public ExamWindow {
public:
    NativeExamWindow(WindowLayer &layer, std::unique_ptr<NativeWindows> natives, Clock &clock)
        : m_natives(std::move(natives)), m_window(layer, *m_natives, clock)
    {}

    [[nodiscard]] QCoro::Task<> enterHud() override { return m_window.enterHud(); }
    [[nodiscard]] QCoro::Task<> placeBeside(WId window) override
    {
        return m_window.placeBeside(window);
    }
    [[nodiscard]] QCoro::Task<> exitHud() override { return m_window.exitHud(); }

private:
    // Must stay declared before m_window, which keeps a reference to it: it is then built first
    // and destroyed last.
    std::unique_ptr<NativeWindows> m_natives;
    WindowManagerExamWindow m_window;
};

} // namespace

WindowLayerFactory widgetWindowLayerFactory(Ref &)
{
    return [](QWidget *window) -> std::shared_ptr<WindowLayer> {
        // Created without a QObject parent, since a parent would delete an object the shared
        // pointer already owns.
        return std::make_shared<WidgetWindowLayer>(window);
    };
}

ExamWindowFactory windowManagerExamWindowFactory(Ref &ref)
{
    Clock *clock = ref.watch(clockProvider);
    return [clock](WindowLayer &layer, QWidget *window) -> std::shared_ptr<ExamWindow> {
        // The callback yields null once the widget is gone, not a dangling pointer.
        QPointer<QWidget> mainWindow(window);
        return std::make_shared<NativeExamWindow>(
            layer, createNativeWindows([mainWindow] { return mainWindow.data(); }), *clock);
    };
}

} // namespace zp
