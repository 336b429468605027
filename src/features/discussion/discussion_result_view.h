#pragma once

#include "data/live_records.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace zp {

// The marks of one group discussion. A plain column: the caller scrolls it.
class DiscussionResultView final : public QWidget {
    Q_OBJECT
public:
    DiscussionResultView(const DiscussionFeedback &feedback, std::optional<QString> topicTitle,
                         QWidget *parent = nullptr);
};

} // namespace zp
