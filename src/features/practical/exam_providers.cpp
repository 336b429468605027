/*
 * Gathers the services an exam page borrows and passes them to its controller as references.
 * readExamOutside fills the struct from the container; deps() then dereferences the pointers, so
 * the filled struct must outlive the controller made from it.
 */
#include "features/practical/exam_providers.h"

#include "data/providers.h"
#include "services/path_opener_provider.h"
#include "services/screen_recorder_provider.h"
#include "state/container.h"

namespace zp {

std::shared_ptr<StarterFiles> desktopStarterFiles(Ref &ref)
{
    // The container owns the client for as long as this value lives.
    ApiClient &api = *ref.watch(apiClientProvider);
    Clock *clock = ref.watch(clockProvider);
    return std::make_shared<DesktopStarterFiles>(api, *clock);
}

ExamController::Deps ExamOutside::deps() const
{
    // Positional: the values must stay in the order of the fields in Deps, and none of the
    // pointers may be null here.
    return {*api, *recorder, *starterFiles, *examWindow, *pathOpener, recordingsFolder, *clock};
}

ExamOutside readExamOutside(Container &container, QWidget *window)
{
    ExamOutside outside;
    // Made first, because the exam window takes a reference to this layer.
    outside.windowLayer = container.read(windowLayerProvider)(window);
    outside.examWindow = container.read(examWindowProvider)(*outside.windowLayer, window);
    outside.recorder = container.read(screenRecorderFactoryProvider)();
    outside.starterFiles = container.read(starterFilesProvider);
    outside.pathOpener = container.read(pathOpenerProvider);
    outside.api = container.read(apiClientProvider);
    outside.recordingsFolder = container.read(recordingsFolderProvider);
    outside.clock = container.read(clockProvider);
    return outside;
}

} // namespace zp
