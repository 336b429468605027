/*
 * Filters discussion records down to those with an overall score that fit the post, then sorts the
 * copies by start time, leaving the input list untouched.
 */
#include "features/dashboard/marked_discussions.h"

#include <algorithm>

namespace zp {

QList<DiscussionRecord> markedDiscussions(const QList<DiscussionRecord> &records,
                                          std::optional<qint64> postId)
{
    QList<DiscussionRecord> marked;
    for (const DiscussionRecord &record : records) {
        if (!record.overallScore)
            continue;
        // Drops a record only when both ids are known and differ.
        if (postId && record.postId && *record.postId != *postId)
            continue;
        marked.append(record);
    }
    // Stable: records that started at the same time keep the backend's order.
    std::stable_sort(marked.begin(), marked.end(),
                     [](const DiscussionRecord &a, const DiscussionRecord &b) {
                         return a.startedAt > b.startedAt;
                     });
    return marked;
}

} // namespace zp
