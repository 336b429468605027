#pragma once

// The heap as the machine counts it: the anonymous memory of this process (malloc's arenas,
// thread stacks and other memory backed by no file), from /proc/self/smaps_rollup.
#include <QFile>

#include <vector>

namespace zp::bench {

// In MB; -1 when it cannot be read.
[[nodiscard]] inline double anonymousMb()
{
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("Anonymous:"))
            return line.mid(10).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Samples taken at known minutes of work; the growth is the least-squares slope, so that one
// sample taken while a buffer is briefly held does not decide it.
class HeapGrowth {
public:
    void sample(double minute) { m_samples.push_back({minute, anonymousMb()}); }

    [[nodiscard]] double first() const { return m_samples.empty() ? -1 : m_samples.front().mb; }
    [[nodiscard]] double last() const { return m_samples.empty() ? -1 : m_samples.back().mb; }
    [[nodiscard]] double minutes() const
    {
        return m_samples.size() < 2 ? 0 : m_samples.back().minute - m_samples.front().minute;
    }
    // MB per minute.
    [[nodiscard]] double slope() const
    {
        const double n = double(m_samples.size());
        if (n < 2)
            return 0;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const Sample &s : m_samples) {
            sx += s.minute;
            sy += s.mb;
            sxx += s.minute * s.minute;
            sxy += s.minute * s.mb;
        }
        const double d = n * sxx - sx * sx;
        return d == 0 ? 0 : (n * sxy - sx * sy) / d;
    }

private:
    struct Sample {
        double minute;
        double mb;
    };
    std::vector<Sample> m_samples;
};

} // namespace zp::bench
