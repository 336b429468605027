#pragma once

#include <QAnimationDriver>

#include <QVariantAnimation>

#include <chrono>
#include <memory>

namespace zp {

namespace test {

// Drives every Qt animation (QPropertyAnimation and friends) by hand: while installed, time
// moves only when a test calls advance(). Install before the animations start.
class ManualAnimationDriver final : public QAnimationDriver {
    Q_OBJECT
public:
    ManualAnimationDriver();
    ~ManualAnimationDriver() override;

    qint64 elapsed() const override { return m_elapsedMs; }
    // Moves animation time forward in frames of at most `step`, as a display would. Animations
    // started since the last call join first (Qt registers them through a queued call).
    void advanceBy(std::chrono::milliseconds by,
                   std::chrono::milliseconds step = std::chrono::milliseconds(16));

private:
    qint64 m_elapsedMs = 0;
    // Qt stops an idle driver and bridges the gap with the wall clock; an endless animation
    // keeps it running so that no real time leaks into the animations under test.
    std::unique_ptr<QVariantAnimation> m_keepAlive;
};

} // namespace test

} // namespace zp
