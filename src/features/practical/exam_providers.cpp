#include "features/practical/exam_providers.h"

#include "data/providers.h"
#include "features/practical/widget_window_layer.h"
#include "services/native_windows.h"
#include "services/path_opener_provider.h"
#include "services/screen_recorder_provider.h"
#include "state/container.h"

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

    QCoro::Task<> enterHud() override { return m_window.enterHud(); }
    QCoro::Task<> placeBeside(WId window) override { return m_window.placeBeside(window); }
    QCoro::Task<> exitHud() override { return m_window.exitHud(); }

private:
    std::unique_ptr<NativeWindows> m_natives;
    WindowManagerExamWindow m_window;
};

} // namespace

WindowLayerFactory widgetWindowLayerFactory(Ref &)
{
    return [](QWidget *window) -> std::shared_ptr<WindowLayer> {
        return std::make_shared<WidgetWindowLayer>(window);
    };
}

ExamWindowFactory windowManagerExamWindowFactory(Ref &ref)
{
    Clock *clock = ref.watch(clockProvider);
    return [clock](WindowLayer &layer, QWidget *window) -> std::shared_ptr<ExamWindow> {
        QPointer<QWidget> mainWindow(window);
        return std::make_shared<NativeExamWindow>(
            layer, createNativeWindows([mainWindow] { return mainWindow.data(); }), *clock);
    };
}

std::shared_ptr<StarterFiles> desktopStarterFiles(Ref &ref)
{
    // The container owns the client for as long as this value lives.
    ApiClient &api = *ref.watch(apiClientProvider);
    Clock *clock = ref.watch(clockProvider);
    return std::make_shared<DesktopStarterFiles>(api, *clock);
}

PracticalUpload backendPracticalUpload(Ref &ref)
{
    return practicalUploadThrough(*ref.watch(apiClientProvider));
}

ExamController::Deps ExamOutside::deps() const
{
    return {upload, *recorder, *starterFiles, *examWindow, *pathOpener, recordingsFolder, *clock};
}

ExamOutside readExamOutside(Container &container, QWidget *window)
{
    ExamOutside outside;
    outside.windowLayer = container.read(windowLayerProvider)(window);
    outside.examWindow = container.read(examWindowProvider)(*outside.windowLayer, window);
    outside.recorder = container.read(screenRecorderFactoryProvider)();
    outside.starterFiles = container.read(starterFilesProvider);
    outside.pathOpener = container.read(pathOpenerProvider);
    outside.upload = container.read(practicalUploadProvider);
    outside.recordingsFolder = container.read(recordingsFolderProvider);
    outside.clock = container.read(clockProvider);
    return outside;
}

} // namespace zp
