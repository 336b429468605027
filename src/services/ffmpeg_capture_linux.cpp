#include "services/ffmpeg_capture.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace zp {

FfmpegCapture platformFfmpegCapture()
{
    return x11FfmpegCapture(qEnvironmentVariable("DISPLAY"));
}

void tieChildToClient(QProcess &process)
{
    const pid_t parentPid = getpid();
    process.setChildProcessModifier([parentPid] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The client ended before the signal was asked for.
        if (getppid() != parentPid) {
            _exit(127);
        }
    });
}

} // namespace zp
