/*
 * Compares records by value with std::tie, which builds tuples of references, so no field is
 * copied and the comparison stops at the first difference. The operators build on one another: a
 * Dashboard is compared through its quotas, mastery items, posts and other parts, so a change deep
 * inside makes the whole unequal. A field added to a record has to be added to both sides in the
 * same position, or a change in it goes unnoticed.
 */
#pragma once

// Field-by-field equality of the dashboard's records, so that a new dashboard keeps every card
// whose part of it did not change.

#include "data/models.h"
#include "features/dashboard/readiness.h"

#include <tuple>

namespace zp {

inline bool operator==(const QuotaItem &a, const QuotaItem &b)
{
    return std::tie(a.total, a.used, a.remaining) == std::tie(b.total, b.used, b.remaining);
}

// A NaN percent is unequal even to itself, so such an item counts as changed at each comparison.
inline bool operator==(const MasteryItem &a, const MasteryItem &b)
{
    return std::tie(a.category, a.label, a.percent, a.attempts) ==
           std::tie(b.category, b.label, b.percent, b.attempts);
}

// The status is part of it, so an attempt that moves on under the same id counts as a change.
inline bool operator==(const AttemptBrief &a, const AttemptBrief &b)
{
    return a.id == b.id && a.status == b.status;
}

inline bool operator==(const SetSummary &a, const SetSummary &b)
{
    return std::tie(a.id, a.title, a.position, a.timeLimitSeconds, a.taskCount, a.maxScore,
                    a.categories, a.locked, a.bestScore, a.attempts, a.latestAttempt,
                    a.latestResult) == std::tie(b.id, b.title, b.position, b.timeLimitSeconds,
                                                b.taskCount, b.maxScore, b.categories, b.locked,
                                                b.bestScore, b.attempts, b.latestAttempt,
                                                b.latestResult);
}

// The sets are compared too, so a new best score in one set makes its whole post unequal.
inline bool operator==(const PostPackage &a, const PostPackage &b)
{
    return std::tie(a.id, a.name, a.level, a.commission, a.minQualification, a.jobDetails,
                    a.interviewOnly, a.hasDiscussion, a.interviewLanguage, a.subscribed, a.daysLeft,
                    a.sets) == std::tie(b.id, b.name, b.level, b.commission, b.minQualification,
                                        b.jobDetails, b.interviewOnly, b.hasDiscussion,
                                        b.interviewLanguage, b.subscribed, b.daysLeft, b.sets);
}

// RecentItem's defaulted equality goes through this one, so it also decides whether RecentCard
// rebuilds its rows.
inline bool operator==(const RecentActivity &a, const RecentActivity &b)
{
    return std::tie(a.kind, a.title, a.score, a.at, a.attemptId, a.setId) ==
           std::tie(b.kind, b.title, b.score, b.at, b.attemptId, b.setId);
}

// Includes daysUntil, so an exam with unchanged dates still differs once the count drops from 5 to
// 4.
inline bool operator==(const UpcomingExam &a, const UpcomingExam &b)
{
    return std::tie(a.postId, a.postName, a.kind, a.date, a.endDate, a.daysUntil, a.running) ==
           std::tie(b.postId, b.postName, b.kind, b.date, b.endDate, b.daysUntil, b.running);
}

inline bool operator==(const TypingProgress &a, const TypingProgress &b)
{
    return std::tie(a.language, a.label, a.attempts, a.maxMarks, a.bestMarks, a.bestWpm, a.nextWpm,
                    a.nextMarks) == std::tie(b.language, b.label, b.attempts, b.maxMarks,
                                             b.bestMarks, b.bestWpm, b.nextWpm, b.nextMarks);
}

// Lists are equal only with the same length and order, so a mere reordering counts as a change.
inline bool operator==(const Dashboard &a, const Dashboard &b)
{
    return std::tie(a.activePostId, a.interviews, a.practicals, a.discussions, a.mastery, a.posts,
                    a.recent, a.upcoming,
                    a.typing) == std::tie(b.activePostId, b.interviews, b.practicals, b.discussions,
                                          b.mastery, b.posts, b.recent, b.upcoming, b.typing);
}

// Stricter than the test in HeroRow::setData, which leaves out set, post and category because its
// card does not show them.
inline bool operator==(const NextAction &a, const NextAction &b)
{
    return std::tie(a.kind, a.title, a.message, a.buttonLabel, a.set, a.post, a.category) ==
           std::tie(b.kind, b.title, b.message, b.buttonLabel, b.set, b.post, b.category);
}

inline bool operator==(const PlanItem &a, const PlanItem &b)
{
    return std::tie(a.kind, a.icon, a.title, a.subtitle, a.minutes, a.action, a.typing) ==
           std::tie(b.kind, b.icon, b.title, b.subtitle, b.minutes, b.action, b.typing);
}

} // namespace zp
