/*
 * Lays out the marks of one discussion as a column of cards, top to bottom in reading order. The
 * constructor decides which cards appear, and the helpers above it each build one block from the
 * feedback. Everything but the closing row of figures depends on scores being present. The widgets
 * are filled once, and nothing here updates them later.
 */
#include "features/discussion/discussion_result_view.h"

#include "features/discussion/contribution_list.h"
#include "features/discussion/coverage_card.h"
#include "features/discussion/participation_card.h"
#include "features/live/list_card.h"
#include "features/live/marking_card.h"
#include "features/live/metric_chip.h"
#include "features/live/score_bar_row.h"
#include "features/live/score_parts.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/framed_box.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

namespace {

// The cast is unchecked: box must carry a vertical box layout, as the bareBox(TopToBottom) bodies
// in this file do.
QVBoxLayout *columnOf(QWidget *box)
{
    return static_cast<QVBoxLayout *>(box->layout());
}

// An empty key leaves the card without an object name.
AppCard *cardOf(QWidget *child, QWidget *parent, const QString &key = {})
{
    auto *card = new AppCard(child, parent);
    if (!key.isEmpty())
        card->setObjectName(key);
    return card;
}

// Each score becomes one bar row, and the first row is set apart as the overall mark.
QWidget *scoresCard(const DiscussionScores &s, QWidget *parent)
{
    struct Row {
        const char *key;
        const char *label;
        double value;
        const char *hint;
    };
    // Labels and field names differ: Communication shows fluency, Listening & building shows
    // interaction, and Conduct shows composure. Overall has to stay first, because the loop knows
    // it by its position.
    const Row rows[] = {
        {"score-overall", "Overall", s.overall, nullptr},
        {"score-content", "Content", s.content, "what you knew: correct, specific, relevant"},
        {"score-communication", "Communication", s.fluency, "clear sentences and good wording"},
        {"score-listening", "Listening & building", s.interaction,
         "answering others and adding something new"},
        {"score-participation", "Participation", s.participation,
         "how often and how fairly you took part"},
        {"score-conduct", "Conduct", s.composure, "courtesy, listening, not dominating"},
    };
    QWidget *body = bareBox(QBoxLayout::TopToBottom, 10, parent);
    for (const Row &r : rows) {
        // Comparing addresses works because r is a reference into rows; a copy would never match.
        const bool overall = &r == &rows[0];
        auto *row = new ScoreBarRow(QString::fromLatin1(r.label), r.value, overall, 150,
                                    summaryScoreColour(r.value), body);
        row->setObjectName(QString::fromLatin1(r.key));
        // Overall has a null hint and so gets no tooltip; the check also keeps the null pointer
        // away from fromLatin1.
        if (r.hint)
            row->setToolTip(plainToolTip(QString::fromLatin1(r.hint)));
        columnOf(body)->addWidget(row);
        // Extra space on top of the body's own spacing parts the overall mark from the five below
        // it.
        if (overall)
            columnOf(body)->addSpacing(8);
    }
    return cardOf(body, parent, QStringLiteral("discussion-scores"));
}

// Holds the missed points, the model contribution, or both. The heading is added regardless, so
// the caller must make sure that at least one of them is there.
QWidget *couldHaveAdded(const DiscussionFeedback &feedback, QWidget *parent)
{
    QWidget *body = bareBox(QBoxLayout::TopToBottom, 8, parent);
    columnOf(body)->addWidget(
        styledText(QStringLiteral("What you could have added"), TextStyles::label(), body));
    for (const QString &point : feedback.missedPoints) {
        QWidget *row = bulletRow(point, body);
        row->setObjectName(QStringLiteral("missed-point"));
        columnOf(body)->addWidget(row);
    }
    // Both an absent text and an empty one leave out the caption together with its box.
    if (feedback.modelContribution && !feedback.modelContribution->isEmpty()) {
        columnOf(body)->addWidget(
            styledText(QStringLiteral("A strong contribution could have gone like this"),
                       TextStyles::smallText(), body));
        // The raised box that holds the model contribution.
        auto *box = new RoundedPanel({Palette::raised, std::nullopt, theme::kRadius}, body);
        (new QVBoxLayout(box))->setContentsMargins(12, 12, 12, 12);
        box->setObjectName(QStringLiteral("model-box"));
        box->layout()->addWidget(styledText(*feedback.modelContribution, TextStyles::body(), box,
                                            QStringLiteral("model-contribution")));
        columnOf(body)->addWidget(box);
    }
    return cardOf(body, parent, QStringLiteral("could-have-added"));
}

// Gives null for metrics that are not an object, for a missing key and for a JSON null alike, so
// callers need a single test. The pointer leads into metrics and is good only as long as that
// value lives unchanged.
const Json *presentValue(const Json &metrics, const char *key)
{
    if (!metrics.is_object())
        return nullptr;
    const auto it = metrics.find(key);
    return it == metrics.end() || it->is_null() ? nullptr : &*it;
}

// A row of chips that wraps when the width runs out. The three measured figures are left out when
// they have no value, so a missing pace shows no chip instead of a zero.
QWidget *figures(const DiscussionFeedback &feedback, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("discussion-metrics"));
    auto *flow = new FlowLayout(box, 8, 8);
    const auto add = [&](const char *key, const char *label, const QString &value) {
        auto *chip = new MetricChip(QString::fromLatin1(label), value, box);
        chip->setObjectName(QString::fromLatin1(key));
        flow->addWidget(chip);
    };
    if (const Json *pace = presentValue(feedback.metrics, "avg_words_per_minute"))
        add("metric-pace", "Pace", jsonValueText(*pace) + QStringLiteral(" wpm"));
    if (const Json *filler = presentValue(feedback.metrics, "filler_words"))
        add("metric-filler", "Filler words", jsonValueText(*filler));
    if (const Json *start = presentValue(feedback.metrics, "avg_response_latency_seconds"))
        add("metric-latency", "Avg. time to start", jsonValueText(*start) + QStringLiteral(" s"));
    // The count comes from participation, not from the metrics, so this chip is there even when
    // the metrics are empty.
    add("metric-contributions", "Contributions",
        QString::number(feedback.participation.contributions));
    return box;
}

} // namespace

DiscussionResultView::DiscussionResultView(const DiscussionFeedback &feedback,
                                           std::optional<QString> topicTitle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("discussion-result"));
    auto *list = new QVBoxLayout(this);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    // Without scores the reader gets the figures alone, even if the feedback holds a summary or
    // lists.
    if (feedback.scores) {
        list->addWidget(scoresCard(*feedback.scores, this));
        // The label is made without a parent because the card takes it in the same expression.
        if (feedback.summary && !feedback.summary->isEmpty())
            list->addWidget(cardOf(styledText(*feedback.summary, TextStyles::body(), nullptr,
                                              QStringLiteral("summary-text")),
                                   this, QStringLiteral("summary-card")));
        auto *lists = new QHBoxLayout;
        lists->setSpacing(12);
        auto *strengths = new ListCard(QStringLiteral("Strengths"), feedback.strengths,
                                       Palette::green, QStringLiteral("thumb_up"), this);
        strengths->setObjectName(QStringLiteral("strengths"));
        auto *improve = new ListCard(QStringLiteral("To improve"), feedback.improvements,
                                     Palette::amber, QStringLiteral("trending_up"), this);
        improve->setObjectName(QStringLiteral("improvements"));
        // Equal stretch gives both lists the same width, and the top alignment keeps the shorter
        // one from being drawn out to the height of the longer.
        lists->addWidget(strengths, 1, Qt::AlignTop);
        lists->addWidget(improve, 1, Qt::AlignTop);
        list->addLayout(lists);
        list->addWidget(new ParticipationCard(feedback.participation, this));
        if (!feedback.coverage.isEmpty())
            list->addWidget(new CoverageCard(feedback.coverage, topicTitle, this));
        // Either part is reason enough for the card, which is given both.
        if (!feedback.criteria.isEmpty() || !feedback.scoreNotes.isEmpty())
            list->addWidget(new MarkingCard(feedback.criteria, feedback.scoreNotes,
                                            QStringLiteral("contribution"), this));
        // The same test as inside couldHaveAdded(), widened by the missed points; the two must
        // stay in step, or the card could appear with a heading and nothing under it.
        if (!feedback.missedPoints.isEmpty() ||
            (feedback.modelContribution && !feedback.modelContribution->isEmpty()))
            list->addWidget(couldHaveAdded(feedback, this));
        if (!feedback.contributions.isEmpty()) {
            list->addSpacing(4);
            list->addWidget(new ContributionList(feedback.contributions, this));
        }
    }
    list->addWidget(figures(feedback, this));
    // Given more height than it needs, the column keeps to the top.
    list->addStretch(1);
}

} // namespace zp
