#pragma once

#include "data/live_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace zp {

// The candidate's part in the group: how often they spoke and, when known, their share of the
// talk against the fair share of one in four.
class ParticipationCard final : public QWidget {
    Q_OBJECT
public:
    explicit ParticipationCard(const Participation &participation, QWidget *parent = nullptr);

    // "You spoke 3 times, asking for the floor 1 time and gave a closing remark. ..."
    [[nodiscard]] static QString sentence(const Participation &participation);
};

// The talk-share bar: green from 0.18 to 0.40, amber outside, a marker at a quarter.
class TalkShareBar final : public QWidget {
    Q_OBJECT
public:
    explicit TalkShareBar(double share, QWidget *parent = nullptr);
    [[nodiscard]] double fill() const { return m_fill; }
    [[nodiscard]] QColor colour() const { return m_colour; }
    [[nodiscard]] static QColor colourFor(double share);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fill;
    QColor m_colour;
};

// Which parts of the topic the group covered, and which of them the candidate spoke to.
class CoverageCard final : public QWidget {
    Q_OBJECT
public:
    CoverageCard(const QList<AspectCoverage> &coverage, const std::optional<QString> &topicTitle,
                 QWidget *parent = nullptr);

    [[nodiscard]] static QString line(const QList<AspectCoverage> &coverage,
                                      const std::optional<QString> &topicTitle);
};

// The contributions one by one; each opens on what was said and what a strong one would cover.
class ContributionList final : public QWidget {
    Q_OBJECT
public:
    explicit ContributionList(const QList<ContributionReview> &contributions,
                              QWidget *parent = nullptr);

    // "Knowledge k  ·  Relevance r  ·  Clarity c  ·  Expression e".
    [[nodiscard]] static QString marksLine(const ContributionReview &review);
    // The flag words that hold, in their order.
    [[nodiscard]] static QStringList flags(const ContributionReview &review);
};

// The marks of one group discussion. A plain column: the caller scrolls it.
class DiscussionResultView final : public QWidget {
    Q_OBJECT
public:
    DiscussionResultView(const DiscussionFeedback &feedback, std::optional<QString> topicTitle,
                         QWidget *parent = nullptr);
};

} // namespace zp
