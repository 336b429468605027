#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps each benchmark's time per iteration, in its own unit, while printing as usual.
class BudgetReporter final : public benchmark::ConsoleReporter {
public:
    enum class Clock { real, processor };

    explicit BudgetReporter(Clock clock = Clock::real) : m_clock(clock) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            m_times[run.benchmark_name()] =
                m_clock == Clock::real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 for a benchmark that did not run.
    [[nodiscard]] double time(const std::string &name) const
    {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0.0 : it->second;
    }

private:
    Clock m_clock;
    std::map<std::string, double> m_times;
};
