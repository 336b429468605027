#pragma once

#include "data/live_records.h"

#include <QList>

#include <optional>

namespace zp {

// The marked discussions that count for a post, newest start first. A record without a post
// counts for every post; without a post given, every marked record counts.
[[nodiscard]] QList<DiscussionRecord> markedDiscussions(const QList<DiscussionRecord> &records,
                                                        std::optional<qint64> postId);

} // namespace zp
