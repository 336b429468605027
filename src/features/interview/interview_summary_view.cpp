/*
 * Builds the closing page of an interview, once, from the SessionEnded event. With scores it
 * stacks the score bars, the summary, the strengths and improvements, the marking and the answer
 * reviews; without them a single card says why there are none. The figures of the speech follow in
 * both cases. A press on "Run checks" ends in runChecks(), which prefers the action set by the
 * owner and otherwise uses navigatorPageOf() to put the lobby in the page's place.
 */
#include "features/interview/interview_summary_view.h"

#include "core/async.h"
#include "features/live/list_card.h"
#include "features/live/marking_card.h"
#include "features/live/metric_chip.h"
#include "features/live/score_bar_row.h"
#include "features/live/score_parts.h"
#include "kit/navigation/navigator.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "state/container.h"
#include "ui/screen_providers.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcInterviewSummary, "zp.interview.summary")

AppCard *cardOf(QWidget *child, QWidget *parent, const QString &key)
{
    auto *card = new AppCard(child, parent);
    card->setObjectName(key);
    return card;
}

// Tells a missing key from one sent as null: the first gives a null pointer, the second a pointer
// to a JSON null. Metrics that are not an object count as having no keys. The result points into
// `metrics` and must not outlive it.
const Json *presentValue(const Json &metrics, const char *key)
{
    if (!metrics.is_object())
        return nullptr;
    const auto it = metrics.find(key);
    return it == metrics.end() ? nullptr : &*it;
}

QWidget *metricsRow(const Json &metrics, qint64 answers, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("summary-metrics"));
    auto *flow = new FlowLayout(box, 8, 8);
    const auto add = [&](const QString &key, const QString &label, const QString &value) {
        auto *chip = new MetricChip(label, value, box);
        chip->setObjectName(key);
        flow->addWidget(chip);
    };
    // Pace and response time have no sensible default, so a missing value and a null both leave
    // the chip out.
    if (const Json *pace = presentValue(metrics, "avg_words_per_minute"); pace && !pace->is_null())
        add(QStringLiteral("metric-pace"), QStringLiteral("Pace"),
            jsonValueText(*pace) + QStringLiteral(" wpm"));
    // A missing count reads 0; a count the server sent as null is left out.
    const Json *filler = presentValue(metrics, "filler_words");
    if (!filler)
        add(QStringLiteral("metric-filler"), QStringLiteral("Filler words"), QStringLiteral("0"));
    else if (!filler->is_null())
        add(QStringLiteral("metric-filler"), QStringLiteral("Filler words"),
            jsonValueText(*filler));
    if (const Json *latency = presentValue(metrics, "avg_response_latency_seconds");
        latency && !latency->is_null())
        add(QStringLiteral("metric-latency"), QStringLiteral("Avg. time to respond"),
            jsonValueText(*latency) + QStringLiteral(" s"));
    // The server's count wins over the one kept during the interview: 5 from the server shows 5
    // even if `answers` is 6. Only a missing or null count falls back to `answers`, so this chip
    // is shown in every case.
    const Json *count = presentValue(metrics, "answers");
    add(QStringLiteral("metric-answers"), QStringLiteral("Answers"),
        count && !count->is_null() ? jsonValueText(*count) : QString::number(answers));
    return box;
}

QWidget *noScoresCard(const SessionEnded &ended, qint64 answers, QWidget *parent,
                      const std::function<void()> &runChecks)
{
    QWidget *body = bareBox(QBoxLayout::TopToBottom, 12, parent);
    // The cast relies on bareBox() giving a vertical box a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(body->layout());
    // Answers without scores mean that the scoring failed, and the card then offers neither the
    // refund row nor the checks. Those belong to the case below, where nothing was said that could
    // be scored.
    if (answers != 0) {
        layout->addWidget(
            styledText(QStringLiteral("Your transcript is saved, but scoring failed: ") +
                           ended.evaluationError.value_or(QStringLiteral("unknown error")),
                       TextStyles::body(), body, QStringLiteral("no-scores-text")));
        return cardOf(body, parent, QStringLiteral("summary-no-scores"));
    }
    layout->addWidget(
        styledText(QStringLiteral("No answers were recorded, so there is nothing to score."),
                   TextStyles::body(), body, QStringLiteral("no-scores-text")));
    // The refund row and the button depend on different fields. A refund without a named problem
    // shows the general text and no button; a problem without a refund shows the button alone.
    if (ended.creditRefunded)
        addRefundRow(layout, InterviewSummaryView::refundText(ended.problem), body);
    if (ended.problem) {
        auto *button = new AppButton(QStringLiteral("Run checks"), body);
        button->setObjectName(QStringLiteral("summary-run-checks"));
        button->setIconName(QStringLiteral("fact_check"));
        button->setVariant(AppButtonVariant::outline);
        button->setOnPressed(runChecks);
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    return cardOf(body, parent, QStringLiteral("summary-no-scores"));
}

} // namespace

// Climbs from the widget itself through its parents and returns the first one that the navigator
// contains. The result is null for a null widget, outside a navigator, or when no ancestor is one
// of its pages.
QWidget *navigatorPageOf(QWidget *widget)
{
    Navigator *nav = widget ? Navigator::of(widget) : nullptr;
    if (!nav)
        return nullptr;
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (nav->contains(w))
            return w;
    }
    return nullptr;
}

QString InterviewSummaryView::refundText(const std::optional<QString> &problem)
{
    // An empty optional equals no string, so a missing problem passes both tests and gets the
    // general text, as an unknown one does.
    if (problem == QStringLiteral("speech"))
        return QStringLiteral(
            "Speech recognition could not be reached or was lost (usually the internet "
            "connection), so this interview did not count: your interview credit has been "
            "returned. Run the checks, then try again.");
    if (problem == QStringLiteral("voice"))
        return QStringLiteral("The panel's voice had a problem, so this interview did not count: "
                              "your interview credit has been returned and you can try again.");
    return QStringLiteral("Something went wrong on our side, so this interview did not count: "
                          "your interview credit has been returned and you can try again.");
}

InterviewSummaryView::InterviewSummaryView(const SessionEnded &ended, qint64 answers,
                                           QWidget *parent)
    : LiveSummaryView(QStringLiteral("interview-summary"), QStringLiteral("Interview complete"),
                      parent)
{
    QWidget *content = this->content();
    QVBoxLayout *list = this->list();

    if (!ended.scores) {
        // The lambda looks up the action when pressed, not now. An action given to
        // setOnRunChecks() after construction therefore still counts, although the button is
        // already built.
        list->addWidget(noScoresCard(ended, answers, content, [this] { runChecks(); }));
    } else {
        const InterviewScores &s = *ended.scores;
        QWidget *rows = bareBox(QBoxLayout::TopToBottom, 10, content);
        const struct {
            const char *key;
            const char *label;
            double value;
        } scoreRows[] = {{"score-overall", "Overall", s.overall},
                         {"score-content", "Content", s.content},
                         {"score-composure", "Composure", s.composure},
                         {"score-fluency", "Fluency", s.fluency}};
        for (const auto &r : scoreRows) {
            // The first row is recognised by its address in the array, so the loop must go by
            // reference; a copy would never match. That row is drawn as the overall mark and gets
            // extra space below it.
            const bool overall = &r == &scoreRows[0];
            auto *row = new ScoreBarRow(QString::fromLatin1(r.label), r.value, overall, 110,
                                        summaryScoreColour(r.value), rows);
            row->setObjectName(QString::fromLatin1(r.key));
            rows->layout()->addWidget(row);
            if (overall)
                static_cast<QVBoxLayout *>(rows->layout())->addSpacing(8);
        }
        list->addWidget(cardOf(rows, content, QStringLiteral("summary-scores")));
        // A summary that is missing or empty gets no card, so no blank frame appears.
        if (ended.summary && !ended.summary->isEmpty())
            list->addWidget(cardOf(styledText(*ended.summary, TextStyles::body(), content,
                                              QStringLiteral("summary-text")),
                                   content, QStringLiteral("summary-card")));
        auto *lists = new QHBoxLayout;
        lists->setSpacing(12);
        auto *strengths = new ListCard(QStringLiteral("Strengths"), ended.strengths, Palette::green,
                                       QStringLiteral("thumb_up"), content);
        strengths->setObjectName(QStringLiteral("strengths"));
        auto *improve = new ListCard(QStringLiteral("To improve"), ended.improvements,
                                     Palette::amber, QStringLiteral("trending_up"), content);
        improve->setObjectName(QStringLiteral("improvements"));
        // Equal stretch gives both cards the same width, while the top alignment lets each keep
        // its own height when one list is longer.
        lists->addWidget(strengths, 1, Qt::AlignTop);
        lists->addWidget(improve, 1, Qt::AlignTop);
        list->addLayout(lists);
        // Either part is enough for the card: notes without criteria are still shown, and the
        // other way round.
        if (!ended.criteria.isEmpty() || !ended.scoreNotes.isEmpty())
            list->addWidget(new MarkingCard(ended.criteria, ended.scoreNotes,
                                            QStringLiteral("answer"), content));
        if (!ended.reviews.isEmpty()) {
            list->addSpacing(4);
            list->addWidget(new AnswerReviewList(ended.reviews, content));
        }
    }
    list->addWidget(metricsRow(ended.metrics, answers, content));
    list->addStretch(1);
}

void InterviewSummaryView::setOnRunChecks(std::function<void()> action)
{
    // An empty function brings back the default, since runChecks() tests for one.
    m_onRunChecks = std::move(action);
}

void InterviewSummaryView::runChecks()
{
    if (m_onRunChecks) {
        // The action may close the page and destroy this view with its member while it is still
        // running, so a local copy is called and nothing of the view is touched afterwards.
        const auto action = m_onRunChecks;
        action();
        return;
    }
    QWidget *page = navigatorPageOf(this);
    Navigator *nav = Navigator::of(this);
    // Without a navigator, or outside its pages, there is nothing to replace and the press has no
    // effect.
    if (!page || !nav)
        return;
    const LobbyScreenFactory make = zp::Container::of(this).read(lobbyScreenProvider);
    if (!make)
        return;
    // Nobody awaits the lobby's route.
    startDetached(nav->replace(page, make(nav, LobbyRoom::interview, std::nullopt)),
                  lcInterviewSummary(), "opening the lobby");
}

} // namespace zp
