#pragma once

#include "features/practical/attempt_screen.h"

#include <QString>

#include <optional>

class QWidget;
namespace zp::state {
class Container;
}

// The attempt screen's view of the program: the attempt tracker (one entry), its clock, the
// backend's re-grading and the viewed-attempt holder.
class TrackerAttemptFeed final : public AttemptFeed {
    Q_OBJECT
public:
    TrackerAttemptFeed(zp::state::Container &container, qint64 attemptId,
                       QObject *parent = nullptr);

    [[nodiscard]] std::optional<AttemptSnapshot> entry(qint64 id) const override;
    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> trackId(qint64 id, QString title) override;
    void track(const PracticalAttempt &attempt, const QString &title) override;
    [[nodiscard]] QCoro::Task<PracticalAttempt> reEvaluate(qint64 id) override;
    [[nodiscard]] std::optional<qint64> viewedAttempt() const override;
    void setViewedAttempt(std::optional<qint64> id) override;

private:
    zp::state::Container &m_container;
};

// The attempt screen as every opener builds it (exam page, history rows, grading notices).
[[nodiscard]] AttemptScreen *makeAttemptScreen(const QWidget *context, qint64 attemptId,
                                               QString title,
                                               std::optional<qint64> timeLimitSeconds);
