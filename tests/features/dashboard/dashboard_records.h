/*
 * Builds dashboard records from plain values, for tests that need no backend. A caller fills a
 * spec with only the fields its case is about and hands it to the matching builder. The results
 * nest upwards: set summaries go into a post spec, and the post into a dashboard spec. The
 * builders share no state, and each returns a new value.
 */
#pragma once

#include "data/practical_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Small dashboards built in code, so each table row shows only what it is about.
namespace zp::test {

inline MasteryItem mastery(const char *category, const char *label, double percent,
                           qint64 attempts = 1)
{
    MasteryItem m;
    m.category = QString::fromUtf8(category);
    m.label = QString::fromUtf8(label);
    m.percent = percent;
    m.attempts = attempts;
    return m;
}

struct SetSpec {
    qint64 id = 1;
    const char *title = "Set";
    qint64 position = 1;
    QStringList categories;
    qint64 attempts = 0;
    std::optional<double> best;
    bool locked = false;
    // Decides alone whether `setOf` adds a latest attempt; `latestResultId` does the same for the
    // latest result, so a set can have either one without the other.
    const char *latestStatus = nullptr; // no latest attempt
    std::optional<qint64> latestResultId;
    qint64 timeLimitSeconds = 1200;
    qint64 taskCount = 3;
    qint64 maxScore = 50;
};

inline SetSummary setOf(const SetSpec &spec)
{
    SetSummary s;
    s.id = spec.id;
    s.title = QString::fromUtf8(spec.title);
    s.position = spec.position;
    s.categories = spec.categories;
    s.attempts = spec.attempts;
    s.bestScore = spec.best;
    s.locked = spec.locked;
    s.timeLimitSeconds = spec.timeLimitSeconds;
    s.taskCount = spec.taskCount;
    s.maxScore = spec.maxScore;
    // The attempt's id is derived from the set's: set 3 gets attempt 300, so different sets get
    // different attempt ids.
    if (spec.latestStatus)
        s.latestAttempt = AttemptBrief{spec.id * 100, QString::fromUtf8(spec.latestStatus)};
    if (spec.latestResultId)
        s.latestResult = AttemptBrief{*spec.latestResultId, QStringLiteral("completed")};
    return s;
}

struct PostSpec {
    qint64 id = 12;
    const char *name = "Computer Operator";
    bool subscribed = true;
    bool interviewOnly = false;
    bool hasDiscussion = true;
    QList<SetSummary> sets;
};

inline PostPackage postOf(const PostSpec &spec)
{
    PostPackage p;
    p.id = spec.id;
    p.name = QString::fromUtf8(spec.name);
    p.subscribed = spec.subscribed;
    p.interviewOnly = spec.interviewOnly;
    p.hasDiscussion = spec.hasDiscussion;
    p.sets = spec.sets;
    return p;
}

// The first number is the sum of the other two: `quota(5)` holds 6, 1 and 5. Even `quota(0)` holds
// 1, 1 and 0, a quota that is used up rather than absent.
inline QuotaItem quota(qint64 remaining)
{
    return QuotaItem{remaining + 1, 1, remaining};
}

struct DashboardSpec {
    std::optional<PostPackage> post;
    QList<MasteryItem> mastery;
    qint64 practicals = 5;
    qint64 interviews = 0;
    qint64 discussions = 0;
    QList<TypingProgress> typing;
};

inline Dashboard dashboardOf(const DashboardSpec &spec)
{
    Dashboard d;
    // The post is listed and made active together. Without one, the list stays empty and the
    // active id keeps its default.
    if (spec.post) {
        d.posts.append(*spec.post);
        d.activePostId = spec.post->id;
    }
    d.mastery = spec.mastery;
    d.practicals = quota(spec.practicals);
    d.interviews = quota(spec.interviews);
    d.discussions = quota(spec.discussions);
    d.typing = spec.typing;
    return d;
}

// `best` has no default, so each caller has to say whether there are marks yet; `std::nullopt`
// means none.
inline TypingProgress typing(TypingLanguage language, const char *label, qint64 attempts,
                             std::optional<double> best, double max = 2.5,
                             std::optional<double> nextWpm = std::nullopt)
{
    TypingProgress t;
    t.language = language;
    t.label = QString::fromUtf8(label);
    t.attempts = attempts;
    t.bestMarks = best;
    t.maxMarks = max;
    t.nextWpm = nextWpm;
    return t;
}

} // namespace zp::test
