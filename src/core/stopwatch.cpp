/*
 * Adds finished runs up in m_banked and works out the current run from m_since when asked, so no
 * timer has to tick.
 */
#include "core/stopwatch.h"

namespace zp {

void Stopwatch::start()
{
    if (m_running)
        return;
    m_since = m_clock->monotonicMs();
    m_running = true;
}

void Stopwatch::stop()
{
    if (!m_running)
        return;
    // Runs of 300 ms and 200 ms bank 500; the pause between them is not counted.
    m_banked += m_clock->monotonicMs() - m_since;
    m_running = false;
}

void Stopwatch::reset()
{
    m_banked = 0;
    m_since = m_clock->monotonicMs();
}

std::chrono::milliseconds Stopwatch::elapsed() const
{
    const qint64 running = m_running ? m_clock->monotonicMs() - m_since : 0;
    return std::chrono::milliseconds(m_banked + running);
}

} // namespace zp
