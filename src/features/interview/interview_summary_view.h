#pragma once

#include "features/live/live_summary_view.h"
#include "services/interview_events.h"

#include <functional>

namespace zp {

class AppButton;

// What the interview screen shows once the interview has ended: the marks that came with the
// end, or why there are none, and the figures of the candidate's speech. It scrolls by itself.
class InterviewSummaryView final : public LiveSummaryView {
    Q_OBJECT
public:
    // `answers`: the candidate's final answers counted during the interview.
    InterviewSummaryView(const SessionEnded &ended, qint64 answers, QWidget *parent = nullptr);

    // By default "Done" pops the page that holds the view, and "Run checks" puts the lobby of
    // the active post (no post id) in its place.
    void setOnRunChecks(std::function<void()> action);

    // The text of the refund row for a problem ("speech", "voice", anything else or none).
    [[nodiscard]] static QString refundText(const std::optional<QString> &problem);

private:
    void runChecks();

    std::function<void()> m_onRunChecks;
};

// The page in a navigator that holds `widget`, or null.
[[nodiscard]] QWidget *navigatorPageOf(QWidget *widget);

} // namespace zp
