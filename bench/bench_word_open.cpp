// How long `open` of a new typing document takes with the Writer helper: with a profile never
// used (LibreOffice lays it out first), cold (Writer not running, the profile laid out) and warm
// (Writer already running in the same helper). There is no budget; the figures are reported.
//
// Needs a display (DISPLAY, e.g. under xvfb-run) and LibreOffice Writer.
#include "services/helper_word_document.h"
#include "services/word_helper_command.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <exception>
#include <optional>

using namespace zp;

namespace {

bool g_failed = false;

template <class T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error,
                       bool *done)
{
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

QCoro::Task<void> keepVoid(QCoro::Task<void> task, bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
    *done = true;
}

// Runs the task on this thread's event loop to its end.
template <class T> T run(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    (void)keep(std::move(task), &value, &error, &done);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*value);
}

void finish(QCoro::Task<void> task)
{
    bool done = false;
    (void)keepVoid(std::move(task), &done);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

bool canRun(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") ||
        !QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/program/soffice.bin"))) {
        state.SkipWithError("needs a display and LibreOffice Writer");
        return false;
    }
    return true;
}

// Opens a new document and returns the seconds it took; the helper is left running. A failed
// open fails the program and ends the benchmark's loop.
double timedOpen(HelperWordDocument &doc, const QString &path, benchmark::State &state)
{
    QElapsedTimer timer;
    timer.start();
    try {
        (void)run(doc.open(TypingLanguage::english, path, NepaliStyle::unicode));
    } catch (const std::exception &error) {
        g_failed = true;
        state.SkipWithError(error.what());
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_OpenNewProfile(benchmark::State &state)
{
    if (!canRun(state)) {
        return;
    }
    for (auto _ : state) {
        QTemporaryDir root;
        HelperWordDocument doc(writerHelperCommand(root.filePath(QStringLiteral("profile"))));
        state.SetIterationTime(
            timedOpen(doc, root.filePath(QStringLiteral("Typing/a.docx")), state));
        finish(doc.close());
    }
}

void BM_OpenCold(benchmark::State &state)
{
    if (!canRun(state)) {
        return;
    }
    QTemporaryDir root;
    const QString profile = root.filePath(QStringLiteral("profile"));
    {
        // Lays the profile out once, outside the measurement.
        HelperWordDocument doc(writerHelperCommand(profile));
        (void)timedOpen(doc, root.filePath(QStringLiteral("Typing/warm-up.docx")), state);
        finish(doc.close());
    }
    int n = 0;
    for (auto _ : state) {
        HelperWordDocument doc(writerHelperCommand(profile));
        state.SetIterationTime(
            timedOpen(doc, root.filePath(QStringLiteral("Typing/cold-%1.docx").arg(++n)), state));
        finish(doc.close());
    }
}

void BM_OpenWarm(benchmark::State &state)
{
    if (!canRun(state)) {
        return;
    }
    QTemporaryDir root;
    HelperWordDocument doc(writerHelperCommand(root.filePath(QStringLiteral("profile"))));
    (void)timedOpen(doc, root.filePath(QStringLiteral("Typing/first.docx")), state);
    int n = 0;
    for (auto _ : state) {
        state.SetIterationTime(
            timedOpen(doc, root.filePath(QStringLiteral("Typing/warm-%1.docx").arg(++n)), state));
    }
    finish(doc.close());
}

BENCHMARK(BM_OpenNewProfile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCold)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWarm)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
