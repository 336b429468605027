#pragma once

#include "data/live_records.h"
#include "services/interview_events.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace zp {

// What the discussion screen shows once the discussion has ended: the result when the feedback
// has scores, else why there are none (and the refund). It scrolls by itself.
class DiscussionSummaryView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 860;

    DiscussionSummaryView(const SessionEnded &ended, const DiscussionFeedback &feedback,
                          std::optional<QString> topicTitle, QWidget *parent = nullptr);

    // By default "Done" pops the page that holds the view.
    void setOnDone(std::function<void()> action);

    [[nodiscard]] static QString refundText(const std::optional<QString> &problem);

private:
    std::function<void()> m_onDone;
};

} // namespace zp
