#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zp::bench {

[[nodiscard]] inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The machine's one-minute load average, printed beside every figure: a figure taken while
// other work runs is not the same figure.
[[nodiscard]] inline std::string loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return file.readLine().split(' ').first().toStdString();
}

// One line per figure, in the same shape for every program, so that ./dev bench reads as a
// table: the figure, its budget, what it is compared with, and whether it held.
struct Figure {
    std::string name;
    double value = 0;
    std::string unit;
    double budget = 0;
    bool lowerIsBetter = true;
    std::string floor; // what the figure is measured against, with its own value

    [[nodiscard]] bool held() const { return lowerIsBetter ? value <= budget : value >= budget; }
};

// Prints the figure and returns whether it held.
inline bool report(const Figure &f)
{
    std::printf("%-34s %10.2f %-6s budget %s %-8.2g %-4s floor %s  (load %s)\n", f.name.c_str(),
                f.value, f.unit.c_str(), f.lowerIsBetter ? "<=" : ">=", f.budget,
                f.held() ? "ok" : "OVER", f.floor.c_str(), loadAverage().c_str());
    std::fflush(stdout);
    return f.held();
}

// A figure that is shown but has no budget (a goal, a comparison).
inline void note(const std::string &name, double value, const std::string &unit,
                 const std::string &against)
{
    std::printf("%-34s %10.2f %-6s %s  (load %s)\n", name.c_str(), value, unit.c_str(),
                against.c_str(), loadAverage().c_str());
    std::fflush(stdout);
}

[[nodiscard]] inline std::string format(const char *pattern, double value)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The exit status of a program that could not reach what it measures: ./dev bench tells it
// apart from a budget missed (status 1).
constexpr int kNotMeasured = 2;

// Says why nothing was measured and returns the status to exit with.
[[nodiscard]] inline int notMeasured(const char *why)
{
    std::fprintf(stderr, "not measured: %s\n", why);
    std::fflush(stderr);
    return kNotMeasured;
}

// Runs the event loop until `condition` holds; false when `timeoutMs` passed first.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Seconds a call takes, on the wall clock.
template <class Call> [[nodiscard]] double secondsOf(Call &&call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace zp::bench
