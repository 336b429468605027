#pragma once

// The collaborators of an exam page that touch the outside world, each replaceable in a test's
// container. The recorder comes from services/screen_recorder_provider.h, the opener from
// services/path_opener_provider.h, the printer from services/paper_printer_provider.h and the
// backend client and the clock from data/providers.h; readExamOutside reads them all for one page.

#include "features/exam/window_providers.h"
#include "features/practical/exam_controller.h"
#include "features/practical/starter_files.h"
#include "state/state.h"

#include <memory>

namespace zp {

class Container;

// The starter files saved on the candidate's Desktop, downloaded by the backend client.
[[nodiscard]] std::shared_ptr<StarterFiles> desktopStarterFiles(Ref &ref);
inline const Provider<std::shared_ptr<StarterFiles>> starterFilesProvider{&desktopStarterFiles};

// Where the recordings wait until the backend has them.
inline const Provider<QString> recordingsFolderProvider{
    [](Ref &) { return ExamController::defaultRecordingsDir(); }};

// What one exam page holds of the outside world, read from its container in one place. The page
// keeps it for as long as it lives; its controller borrows it.
struct ExamOutside {
    // Declared in the order they are made; each may borrow the ones above it.
    std::shared_ptr<WindowLayer> windowLayer;
    std::shared_ptr<ExamWindow> examWindow;
    std::shared_ptr<ScreenRecorder> recorder;
    std::shared_ptr<StarterFiles> starterFiles;
    std::shared_ptr<PathOpener> pathOpener;
    std::shared_ptr<ApiClient> api; // the recording goes to the backend through it
    QString recordingsFolder;
    Clock *clock = nullptr;

    [[nodiscard]] ExamController::Deps deps() const;
};

// For the program's window `window`.
[[nodiscard]] ExamOutside readExamOutside(Container &container, QWidget *window);

} // namespace zp
