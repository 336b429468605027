/*
 * Describes how ffmpeg grabs the screen on each kind of desktop and turns such a description into
 * a command line. The two factories differ in grabber, input, file name and advice, while the
 * encoding arguments are shared, so a change to them affects both desktops.
 */
#include "services/ffmpeg_capture.h"

namespace zp {

FfmpegCapture windowsFfmpegCapture()
{
    // Filled by position, so the values must keep the order of the struct's fields.
    return {QStringLiteral("gdigrab"), QStringLiteral("desktop"), QStringLiteral("ffmpeg.exe"),
            QStringLiteral("ffmpeg was not found. Install it with the Windows package manager "
                           "(winget install ffmpeg), put ffmpeg.exe next to this program, or give "
                           "the path of ffmpeg.exe in the build-time setting FFMPEG_PATH."),
            std::nullopt};
}

FfmpegCapture x11FfmpegCapture(const QString &display)
{
    FfmpegCapture capture{
        QStringLiteral("x11grab"), display, QStringLiteral("ffmpeg"),
        QStringLiteral("ffmpeg was not found. Install it with the system's package manager (for "
                       "example apt install ffmpeg), put ffmpeg next to this program, or give the "
                       "path of ffmpeg in the build-time setting FFMPEG_PATH."),
        std::nullopt};
    // x11grab would record nothing.
    if (display.isEmpty()) {
        // The other fields stay filled in, so a caller has to look at this one before starting
        // ffmpeg.
        capture.unavailable = QStringLiteral(
            "Screen capture needs an X11 desktop, but none was found (DISPLAY is not set). A "
            "Wayland session or a computer without a desktop cannot be recorded; sign in to an X11 "
            "session and try again.");
    }
    return capture;
}

QStringList ffmpegCaptureArgs(const FfmpegCapture &capture, int framesPerSecond, int maxWidth,
                              const QString &path)
{
    // Options before -i apply to the grabber, those after it to the output, and -y overwrites an
    // existing file. The width is capped but never enlarged, and both sides are made even, as
    // yuv420p with libx264 needs: a 1367 pixel screen with a limit of 1920 gives 1366. The comma
    // is escaped because a bare one would separate two filters.
    return {
        QStringLiteral("-hide_banner"),
        QStringLiteral("-loglevel"),
        QStringLiteral("warning"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        capture.device,
        QStringLiteral("-framerate"),
        QString::number(framesPerSecond),
        QStringLiteral("-draw_mouse"),
        QStringLiteral("1"),
        QStringLiteral("-i"),
        capture.input,
        QStringLiteral("-vf"),
        QStringLiteral("scale=trunc(min(%1\\,iw)/2)*2:-2").arg(maxWidth),
        QStringLiteral("-c:v"),
        QStringLiteral("libx264"),
        QStringLiteral("-preset"),
        QStringLiteral("veryfast"),
        QStringLiteral("-crf"),
        QStringLiteral("22"),
        QStringLiteral("-pix_fmt"),
        QStringLiteral("yuv420p"),
        QStringLiteral("-movflags"),
        QStringLiteral("+faststart"),
        path,
    };
}

} // namespace zp
