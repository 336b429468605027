#pragma once

// The dashboard's decision rules: pure functions over the dashboard of the active post, called
// on every rebuild. No widgets, no providers, no backend.

#include "data/practical_records.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace zp {

// The order is part of the contract; `unlock` is never recommended, runNext treats it as topUp.
enum class NextKind { practiceSet, interview, discussion, unlock, keepSharp, topUp };

struct NextAction {
    NextKind kind = NextKind::practiceSet;
    QString title;
    QString message;
    QString buttonLabel;
    std::optional<SetSummary> set;
    std::optional<PostPackage> post;
    std::optional<QString> category;

    friend bool operator==(const NextAction &, const NextAction &) = default;
};

struct ReadinessBand {
    QColor colour;
    QString label;
};

// A percentage as shown: rounded to a whole number, halves away from zero.
[[nodiscard]] qint64 roundedPercent(double percent);
// "<n>%".
[[nodiscard]] QString percentLabel(double percent);

// Not started: grey; from 75 green, from 40 amber, else red (NaN included).
[[nodiscard]] ReadinessBand readinessBand(bool started, double percent);

// The mastery items that count for `post`, in the dashboard's order.
[[nodiscard]] QList<MasteryItem> masteryFor(const Dashboard &dashboard, const PostPackage &post);
// The mean percent; 0 for none.
[[nodiscard]] double overallReadiness(const QList<MasteryItem> &items);
// The item with the strictly lowest percent, the earliest on ties; none for none.
[[nodiscard]] std::optional<MasteryItem> weakestSkill(const QList<MasteryItem> &items);

// The one step the candidate should take next; none when there is nothing to suggest.
[[nodiscard]] std::optional<NextAction> recommendNext(const Dashboard &dashboard);

enum class PlanKind { practical, typing, discussion, interview };

// "practical", "typing", "discussion", "interview": part of the tile keys.
[[nodiscard]] QString planKindName(PlanKind kind);

struct PlanItem {
    PlanKind kind = PlanKind::practical;
    QString icon; // a Material icon name
    QString title;
    QString subtitle;
    std::optional<qint64> minutes;
    std::optional<NextAction> action;
    std::optional<TypingProgress> typing;

    friend bool operator==(const PlanItem &, const PlanItem &) = default;
};

// Up to four tasks for today, in task order; none without an active post.
[[nodiscard]] QList<PlanItem> todaysPlan(const Dashboard &dashboard,
                                         const std::optional<NextAction> &action);

// "<n> task[s]" and, when some task has minutes, " · about <sum> min".
[[nodiscard]] QString planSummary(const QList<PlanItem> &items);

} // namespace zp
