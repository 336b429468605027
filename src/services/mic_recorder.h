#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace zp {

// How a capture is opened. The device gets no switches for gain, echo or noise: the live session
// cleans its capture in the program (see EchoCanceller) and the device checks hear the raw signal.
struct MicSettings {
    int sampleRate = 16000;
    int channels = 1;
};

// The microphone: raw s16le mono chunks, each as the device delivered it.
class MicRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual QCoro::Task<bool> hasPermission() = 0;
    // The labels of the input devices, the system's order.
    [[nodiscard]] virtual QCoro::Task<QStringList> inputDevices() = 0;
    // Asked when there are no input devices: false when that is because no sound server runs.
    [[nodiscard]] virtual QCoro::Task<bool> soundSystemRunning() { co_return true; }
    // Completes once chunks flow; throws std::exception (its what() is shown) when it cannot.
    [[nodiscard]] virtual QCoro::Task<void> start(MicSettings settings) = 0;
    // Never throws; a recorder that is not running ignores it.
    virtual void stop() = 0;

Q_SIGNALS:
    void chunk(const QByteArray &pcm);
};

using MicRecorderFactory = std::function<std::unique_ptr<MicRecorder>()>;

// The default input device, through the audio module.
[[nodiscard]] std::unique_ptr<MicRecorder> makeMicrophone();

} // namespace zp
