#pragma once

#include "data/live_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace zp {

class ExpandableTile;

// How a live session was marked: a bar per criterion present (always knowledge, relevance,
// clarity, expression), the sentence on marking out of 10 when there are criteria, and the
// marker's notes. Empty when there are neither criteria nor notes.
class MarkingCard final : public QWidget {
    Q_OBJECT
public:
    // `unit`: what one marked item is called ("answer", "contribution").
    MarkingCard(const CriteriaMarks &criteria, const QStringList &notes, const QString &unit,
                QWidget *parent = nullptr);

    // "Every <unit> is marked out of 10 on these four things. ..."
    [[nodiscard]] static QString sentence(const QString &unit);
};

// The mock interview answer by answer; each tile opens on the comment and the points a strong
// answer would have covered. Empty for no reviews.
class AnswerReviewList final : public QWidget {
    Q_OBJECT
public:
    explicit AnswerReviewList(const QList<AnswerReview> &reviews, QWidget *parent = nullptr);

    // "Knowledge k  ·  Relevance r  ·  Clarity c  ·  Expression e", plus "  ·  could not answer".
    [[nodiscard]] static QString marksLine(const AnswerReview &review);
};

// "<lead>  ·  you made <covered> of <count>".
[[nodiscard]] QString coveredLine(const QString &lead, qint64 covered, qsizetype count);

} // namespace zp
