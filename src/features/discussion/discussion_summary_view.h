#pragma once

#include "data/live_records.h"
#include "features/live/live_summary_view.h"
#include "services/interview_events.h"

#include <optional>

namespace zp {

// What the discussion screen shows once the discussion has ended: the result when the feedback
// has scores, else why there are none (and the refund). It scrolls by itself.
class DiscussionSummaryView final : public LiveSummaryView {
    Q_OBJECT
public:
    DiscussionSummaryView(const SessionEnded &ended, const DiscussionFeedback &feedback,
                          std::optional<QString> topicTitle, QWidget *parent = nullptr);

    [[nodiscard]] static QString refundText(const std::optional<QString> &problem);
};

} // namespace zp
