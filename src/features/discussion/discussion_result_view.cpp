#include "features/discussion/discussion_result_view.h"

#include "core/format.h"
#include "core/theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/bare_box.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/framed_box.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/painting.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/styled_text.h"
#include "features/live/marking_card.h"
#include "features/live/score_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

QVBoxLayout *columnOf(QWidget *box)
{
    return static_cast<QVBoxLayout *>(box->layout());
}

AppCard *cardOf(QWidget *child, QWidget *parent, const QString &key = {})
{
    auto *card = new AppCard(child, parent);
    if (!key.isEmpty())
        card->setObjectName(key);
    return card;
}

QString times(qint64 count)
{
    return countOf(count, QStringLiteral("time"));
}

QWidget *scoresCard(const DiscussionScores &s, QWidget *parent)
{
    struct Row {
        const char *key;
        const char *label;
        double value;
        const char *hint;
    };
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
        const bool overall = &r == &rows[0];
        auto *row = new ScoreBarRow(QString::fromLatin1(r.label), r.value, overall, 150,
                                    summaryScoreColour(r.value), body);
        row->setObjectName(QString::fromLatin1(r.key));
        if (r.hint)
            row->setToolTip(plainToolTip(QString::fromLatin1(r.hint)));
        columnOf(body)->addWidget(row);
        if (overall)
            columnOf(body)->addSpacing(8);
    }
    return cardOf(body, parent, QStringLiteral("discussion-scores"));
}

struct CoverageLook {
    const char *icon;
    QColor colour;
    const char *word;
};

CoverageLook coverageLook(const AspectCoverage &aspect)
{
    if (aspect.you)
        return {"check_circle", Palette::green, "you"};
    if (aspect.group)
        return {"check_circle_outline", Palette::blue, "others"};
    return {"radio_button_unchecked", Palette::muted, "not covered"};
}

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

QWidget *contributionTile(const ContributionReview &review, QWidget *parent)
{
    auto *tile = new ExpandableTile(parent);
    tile->setObjectName(QStringLiteral("contribution-") + QString::number(review.no));

    auto *title = new QWidget;
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    auto *number = styledText(QString::number(review.no) + u'.', TextStyles::label(), title,
                              QStringLiteral("contribution-no"));
    number->setWordWrap(false);
    titleRow->addWidget(number, 0, Qt::AlignTop);
    const QString aspect = review.aspect.isEmpty()
                               ? QStringLiteral("Contribution ") + QString::number(review.no)
                               : review.aspect;
    auto *aspectLabel =
        styledText(aspect, TextStyles::body(), title, QStringLiteral("contribution-aspect"));
    aspectLabel->setMaxLines(2);
    titleRow->addWidget(aspectLabel, 1);
    auto *score = styledText(formatScore(review.score),
                             TextStyles::label().withColour(markColour(review.score)), title,
                             QStringLiteral("contribution-score"));
    score->setWordWrap(false);
    titleRow->addWidget(score, 0, Qt::AlignTop);
    tile->setTitleRow(title);

    auto *subtitle = new QWidget;
    auto *flow = new FlowLayout(subtitle, 10, 4);
    flow->setContentsMargins(24, 0, 0, 0);
    auto *marks = styledText(ContributionList::marksLine(review), TextStyles::smallText(), subtitle,
                             QStringLiteral("contribution-marks"));
    marks->setWordWrap(false);
    flow->addWidget(marks);
    const struct {
        bool holds;
        const char *word;
        QColor colour;
    } flagWords[] = {
        {review.offTopic, "off the topic", Palette::amber},
        {review.repeatedOthers && !review.addedNewPoint, "repeated others", Palette::amber},
        {review.addedNewPoint, "new point", Palette::green},
        {review.builtOnOthers, "built on others", Palette::green},
    };
    for (const auto &f : flagWords) {
        if (!f.holds)
            continue;
        auto *word =
            styledText(QString::fromLatin1(f.word), TextStyles::smallText().withColour(f.colour),
                       subtitle, QStringLiteral("contribution-flag"));
        word->setWordWrap(false);
        flow->addWidget(word);
    }
    tile->setSubtitle(subtitle);

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(16, 0, 16, 14);
    col->setSpacing(6);
    if (!review.said.isEmpty()) {
        col->addWidget(styledText(QStringLiteral("What you said"), TextStyles::smallText(), body));
        auto *said =
            styledText(review.said, TextStyles::body(), body, QStringLiteral("contribution-said"));
        QFont italic = said->font();
        italic.setItalic(true);
        said->setFont(italic);
        col->addWidget(said);
    }
    if (!review.comment.isEmpty())
        col->addWidget(styledText(review.comment, TextStyles::body(), body,
                                  QStringLiteral("contribution-comment")));
    if (!review.expectedPoints.isEmpty()) {
        col->addWidget(styledText(coveredLine(QStringLiteral("A strong contribution would cover"),
                                              review.pointsCovered, review.expectedPoints.size()),
                                  TextStyles::smallText(), body,
                                  QStringLiteral("contribution-covered")));
        for (const QString &point : review.expectedPoints) {
            QWidget *row = bulletRow(point, body);
            row->setObjectName(QStringLiteral("contribution-point"));
            col->addWidget(row);
        }
    }
    tile->setBody(body);
    return tile;
}

const Json *presentValue(const Json &metrics, const char *key)
{
    if (!metrics.is_object())
        return nullptr;
    const auto it = metrics.find(key);
    return it == metrics.end() || it->is_null() ? nullptr : &*it;
}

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
    add("metric-contributions", "Contributions",
        QString::number(feedback.participation.contributions));
    return box;
}

} // namespace

QString ParticipationCard::sentence(const Participation &p)
{
    QString text = QStringLiteral("You spoke ") + times(p.contributions);
    if (p.voluntary >= 1)
        text += QStringLiteral(", asking for the floor ") + times(p.voluntary);
    if (p.finalRemark)
        text += QStringLiteral(" and gave a closing remark");
    text += u'.';
    if (p.skipped >= 1)
        text += QStringLiteral(" You were given the floor ") + times(p.skipped) +
                QStringLiteral(" and did not speak.");
    return text;
}

ParticipationCard::ParticipationCard(const Participation &participation, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("participation-card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget *body = bareBox(QBoxLayout::TopToBottom, 8, this);
    columnOf(body)->addWidget(
        styledText(QStringLiteral("Your part in the group"), TextStyles::label(), body));
    columnOf(body)->addWidget(styledText(sentence(participation), TextStyles::mutedBody(), body,
                                         QStringLiteral("participation-sentence")));
    if (const std::optional<double> share = participation.talkShare) {
        const long percent = std::isfinite(*share) ? std::lround(*share * 100.0) : 0;
        columnOf(body)->addWidget(
            styledText(QStringLiteral("Share of the group's talk: ") + QString::number(percent) +
                           QStringLiteral("%  \u00b7  a fair share is 25%"),
                       TextStyles::smallText(), body, QStringLiteral("share-line")));
        auto *bar = new TalkShareBar(*share, body);
        bar->setObjectName(QStringLiteral("share-bar"));
        columnOf(body)->addWidget(bar);
    }
    outer->addWidget(cardOf(body, this));
}

QColor TalkShareBar::colourFor(double share)
{
    return share >= 0.18 && share <= 0.40 ? Palette::green : Palette::amber;
}

TalkShareBar::TalkShareBar(double share, QWidget *parent)
    : QWidget(parent), m_fill(std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0)),
      m_colour(colourFor(share))
{
    // 14 px of bar and the marker's 2 px above and below.
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TalkShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 2, width(), 14);
    painting::roundedBox(p, track, 7, Palette::border, std::nullopt);
    if (m_fill > 0)
        painting::roundedBox(p, QRectF(0, 2, width() * m_fill, 14), 7, m_colour, std::nullopt);
    p.fillRect(QRectF(width() / 4.0 - 1, 0, 2, height()), Palette::bright);
}

QString CoverageCard::line(const QList<AspectCoverage> &coverage,
                           const std::optional<QString> &topicTitle)
{
    const auto group = std::count_if(coverage.begin(), coverage.end(),
                                     [](const AspectCoverage &a) { return a.group; });
    const auto you = std::count_if(coverage.begin(), coverage.end(),
                                   [](const AspectCoverage &a) { return a.you; });
    QString text = QStringLiteral("The group covered ") + QString::number(group) +
                   QStringLiteral(" of ") + QString::number(coverage.size()) +
                   QStringLiteral(" parts of the topic");
    if (topicTitle)
        text += QStringLiteral(" \"") + *topicTitle + u'"';
    return text + QStringLiteral("; you spoke to ") + QString::number(you) + u'.';
}

CoverageCard::CoverageCard(const QList<AspectCoverage> &coverage,
                           const std::optional<QString> &topicTitle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("coverage-card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget *body = bareBox(QBoxLayout::TopToBottom, 8, this);
    columnOf(body)->addWidget(
        styledText(QStringLiteral("What the discussion covered"), TextStyles::label(), body));
    columnOf(body)->addWidget(styledText(line(coverage, topicTitle), TextStyles::smallText(), body,
                                         QStringLiteral("coverage-line")));
    int index = 0;
    for (const AspectCoverage &aspect : coverage) {
        const CoverageLook look = coverageLook(aspect);
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("coverage-") + QString::number(index++));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *icon = new IconGlyph(QString::fromLatin1(look.icon), look.colour, 16, row);
        icon->setObjectName(QStringLiteral("coverage-icon"));
        layout->addWidget(icon, 0, Qt::AlignTop);
        layout->addWidget(
            styledText(aspect.aspect, TextStyles::body(), row, QStringLiteral("coverage-aspect")),
            1);
        auto *word = styledText(QString::fromLatin1(look.word),
                                TextStyles::smallText().withColour(look.colour), row,
                                QStringLiteral("coverage-word"));
        word->setWordWrap(false);
        layout->addWidget(word, 0, Qt::AlignTop);
        columnOf(body)->addWidget(row);
    }
    outer->addWidget(cardOf(body, this));
}

QString ContributionList::marksLine(const ContributionReview &r)
{
    return QStringLiteral("Knowledge ") + QString::number(r.knowledge) +
           QStringLiteral("  \u00b7  Relevance ") + QString::number(r.relevance) +
           QStringLiteral("  \u00b7  Clarity ") + QString::number(r.clarity) +
           QStringLiteral("  \u00b7  Expression ") + QString::number(r.expression);
}

QStringList ContributionList::flags(const ContributionReview &r)
{
    QStringList words;
    if (r.offTopic)
        words << QStringLiteral("off the topic");
    if (r.repeatedOthers && !r.addedNewPoint)
        words << QStringLiteral("repeated others");
    if (r.addedNewPoint)
        words << QStringLiteral("new point");
    if (r.builtOnOthers)
        words << QStringLiteral("built on others");
    return words;
}

ContributionList::ContributionList(const QList<ContributionReview> &contributions, QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    if (contributions.isEmpty())
        return;
    setObjectName(QStringLiteral("contribution-list"));
    col->addWidget(
        styledText(QStringLiteral("Contribution by contribution"), TextStyles::title(), this));
    col->addWidget(styledText(QStringLiteral("Open one to see what you said and what a strong "
                                             "contribution would have covered."),
                              TextStyles::smallText(), this));
    for (const ContributionReview &review : contributions)
        col->addWidget(contributionTile(review, this));
}

DiscussionResultView::DiscussionResultView(const DiscussionFeedback &feedback,
                                           std::optional<QString> topicTitle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("discussion-result"));
    auto *list = new QVBoxLayout(this);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    if (feedback.scores) {
        list->addWidget(scoresCard(*feedback.scores, this));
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
        lists->addWidget(strengths, 1, Qt::AlignTop);
        lists->addWidget(improve, 1, Qt::AlignTop);
        list->addLayout(lists);
        list->addWidget(new ParticipationCard(feedback.participation, this));
        if (!feedback.coverage.isEmpty())
            list->addWidget(new CoverageCard(feedback.coverage, topicTitle, this));
        if (!feedback.criteria.isEmpty() || !feedback.scoreNotes.isEmpty())
            list->addWidget(new MarkingCard(feedback.criteria, feedback.scoreNotes,
                                            QStringLiteral("contribution"), this));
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
