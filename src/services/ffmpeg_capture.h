#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

namespace zp {

// How ffmpeg records the whole screen of one kind of desktop.
struct FfmpegCapture {
    QString device;     // ffmpeg's grabber
    QString input;      // what the grabber reads
    QString executable; // ffmpeg's file name beside the program
    QString installAdvice;
    // Why this desktop cannot be recorded at all; none when it can.
    std::optional<QString> unavailable;
};

[[nodiscard]] FfmpegCapture windowsFfmpegCapture();
// `display`: the X11 display; empty when there is none (a Wayland session, no desktop).
[[nodiscard]] FfmpegCapture x11FfmpegCapture(const QString &display);

// The command line for a recording into path (no shell, so nothing is quoted).
[[nodiscard]] QStringList ffmpegCaptureArgs(const FfmpegCapture &capture, int framesPerSecond,
                                            int maxWidth, const QString &path);

// One file per platform: this desktop's capture, read when a recording starts.
[[nodiscard]] FfmpegCapture platformFfmpegCapture();
// Before the start: the child is killed when the client ends for any reason, so a crash never
// leaves the screen being recorded.
void tieChildToClient(QProcess &process);

} // namespace zp
