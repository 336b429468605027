#pragma once

#include "gate.h"
#include "services/screen_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace zp {

namespace test {

// A recorder that records its calls ("check", "start <file name>", "stop", "abort"), can be told
// to fail or to wait at a gate, and writes a small file on stop.
class FakeRecorder final : public ScreenRecorder {
public:
    QStringList calls;
    std::optional<QString> availability;
    std::optional<QString> startError;
    std::optional<QString> stopError;
    Gate *startGate = nullptr;
    Gate *stopGate = nullptr;
    bool recording = false;
    QString path;

    [[nodiscard]] QCoro::Task<std::optional<QString>> checkAvailable() override
    {
        calls << QStringLiteral("check");
        // A copy: QCoro 0.8 moves from a named value handed to co_return.
        co_return std::optional<QString>(availability);
    }
    [[nodiscard]] QCoro::Task<void> start(QString file) override
    {
        calls << QStringLiteral("start ") + QFileInfo(file).fileName();
        co_await pass(std::exchange(startGate, nullptr));
        if (startError)
            throw RecorderException(*startError);
        path = file;
        recording = true;
    }
    [[nodiscard]] QCoro::Task<QString> stop() override
    {
        calls << QStringLiteral("stop");
        co_await pass(std::exchange(stopGate, nullptr));
        recording = false;
        if (stopError)
            throw RecorderException(*stopError);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(2048, 'v'));
        // A copy: QCoro 0.8 moves from a named value handed to co_return.
        co_return QString(path);
    }
    [[nodiscard]] QCoro::Task<void> abort() override
    {
        calls << QStringLiteral("abort");
        recording = false;
        if (!path.isEmpty())
            QFile::remove(path);
        co_return;
    }
    bool isRecording() const override { return recording; }
    // Whether any start was asked for.
    [[nodiscard]] bool startedAny() const
    {
        return std::any_of(calls.cbegin(), calls.cend(),
                           [](const QString &c) { return c.startsWith(QLatin1String("start")); });
    }
};

} // namespace test

} // namespace zp
