#pragma once

#include "data/practical_records.h"
#include "state/async_value.h"

#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace zp {

struct TimeLoss {
    bool anyTimed = false;     // some task has both times
    QList<SubtaskResult> late; // the worst first, at most three
};

// Late: expected above 0 and a duration above 1.1 × expected, as reals; by overrun, stable.
[[nodiscard]] TimeLoss timeLossOf(const PracticalAttempt &attempt);

// "Where you lose time" for the latest practical attempt; nothing while it loads, when it
// fails, or when no task has both times. A click anywhere opens the attempt. An attempt still
// being marked has no task times yet: the card fetches it again once the tracker has it marked.
class TimeLossCard final : public QWidget {
    Q_OBJECT
public:
    TimeLossCard(RecentActivity activity, std::function<void()> onOpen, QWidget *parent = nullptr);

private:
    void showAttempt(const zp::AsyncValue<PracticalAttempt> &attempt);
    void awaitMarks();

    RecentActivity m_activity;
    std::function<void()> m_onOpen;
    QVBoxLayout *m_column;
    QWidget *m_card = nullptr;
    bool m_followsTracker = false;
    // The shown attempt was still being marked.
    bool m_awaitingMarks = false;
};

} // namespace zp
