#include "services/ffmpeg_capture.h"

#include "platform/win32/win_process.h"

#include <QLoggingCategory>
#include <QProcess>

namespace zp {

namespace {
Q_LOGGING_CATEGORY(lcCapture, "zp.recorder")
} // namespace

FfmpegCapture platformFfmpegCapture()
{
    return windowsFfmpegCapture();
}

void tieChildToClient(QProcess &process)
{
    // A console program started by a program without a console gets no window from QProcess.
    QObject::connect(&process, &QProcess::started, &process, [child = &process] {
        if (!win32::killWithThisProgram(static_cast<unsigned long>(child->processId())))
            qCWarning(lcCapture) << "ffmpeg could not be tied to the client's end";
    });
}

} // namespace zp
