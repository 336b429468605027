/*
 * Builds the widgets that explain the marks of a session: a card with a bar for each known
 * criterion and the notes, and a list with an expandable tile for each reviewed answer. Both are
 * filled in their constructors from the data passed in and have no update path here, so new marks
 * need new widgets. With nothing to show they stay as empty widgets with no margins. Score colours
 * come from markColour(), so bars and tile scores follow one scale.
 */
#include "features/live/marking_card.h"

#include "core/format.h"
#include "features/live/expandable_tile.h"
#include "features/live/score_bar_row.h"
#include "features/live/score_parts.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

namespace {

// The key is matched against the names in CriteriaMarks, the label is shown beside the bar, and
// the hint becomes the bar's tooltip.
struct Criterion {
    const char *key;
    const char *label;
    const char *hint;
};

// The table's order is the order of the bars, whatever order the marks arrive in, and a mark whose
// name is not listed here is not drawn. MarkingCard::sentence() speaks of "these four things", so
// a change in the number of entries needs a change there.
constexpr Criterion kCriteria[] = {
    {"knowledge", "Knowledge", "correct and specific, with depth"},
    {"relevance", "Relevance", "answers the question that was asked"},
    {"clarity", "Clarity", "complete sentences in a logical order"},
    {"expression", "Expression", "wording, tone and confidence"},
};

// Returns the first entry with this name, so a later duplicate is ignored. An empty result means
// the mark is absent, which keeps it apart from a real mark of 0.
std::optional<double> markOf(const CriteriaMarks &criteria, const QString &key)
{
    for (const auto &[name, value] : criteria) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

// Makes one tile in three parts: number, question and score in the title row, the criteria marks
// as subtitle, and the comment with the expected points as body. Each part is built without a
// parent and then given to the tile.
QWidget *reviewTile(const AnswerReview &review, QWidget *parent)
{
    auto *tile = new ExpandableTile(parent);
    tile->setObjectName(QStringLiteral("review-") + QString::number(review.no));

    auto *title = new QWidget;
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    auto *number = styledText(QString::number(review.no) + u'.', TextStyles::label(), title,
                              QStringLiteral("review-no"));
    number->setWordWrap(false);
    titleRow->addWidget(number, 0, Qt::AlignTop);
    // A review without a question text still gets a title: number 3 becomes "Answer 3".
    const QString question = review.question.isEmpty()
                                 ? QStringLiteral("Answer ") + QString::number(review.no)
                                 : review.question;
    auto *questionLabel =
        styledText(question, TextStyles::body(), title, QStringLiteral("review-question"));
    // Keeps a long question from stretching the title row; the stretch factor gives the question
    // the width that number and score leave over.
    questionLabel->setMaxLines(2);
    titleRow->addWidget(questionLabel, 1);
    auto *score = styledText(formatScore(review.score),
                             TextStyles::label().withColour(markColour(review.score)), title,
                             QStringLiteral("review-score"));
    score->setWordWrap(false);
    titleRow->addWidget(score, 0, Qt::AlignTop);
    tile->setTitleRow(title);

    auto *subtitle = new QWidget;
    auto *subtitleRow = new QHBoxLayout(subtitle);
    subtitleRow->setContentsMargins(24, 0, 0, 0);
    // The amber colour follows the same flag that makes marksLine() add "could not answer", so
    // colour and words agree.
    subtitleRow->addWidget(styledText(
        AnswerReviewList::marksLine(review),
        TextStyles::smallText().withColour(review.didNotKnow ? Palette::amber : Palette::muted),
        subtitle, QStringLiteral("review-marks")));
    tile->setSubtitle(subtitle);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 14);
    column->setSpacing(6);
    if (!review.comment.isEmpty())
        column->addWidget(
            styledText(review.comment, TextStyles::body(), body, QStringLiteral("review-comment")));
    // Skipped without expected points, which avoids a line such as "you made 0 of 0". With no
    // comment either, the tile gets an empty body.
    if (!review.expectedPoints.isEmpty()) {
        column->addWidget(
            styledText(coveredLine(QStringLiteral("A strong answer would cover"),
                                   review.pointsCovered, review.expectedPoints.size()),
                       TextStyles::smallText(), body, QStringLiteral("review-covered")));
        // Lists all expected points in their given order. The review supplies only a count of the
        // covered ones here, so the rows do not show which were made.
        for (const QString &point : review.expectedPoints) {
            QWidget *row = bulletRow(point, body);
            row->setObjectName(QStringLiteral("review-point"));
            column->addWidget(row);
        }
    }
    tile->setBody(body);
    return tile;
}

} // namespace

// With the lead "A strong answer would cover", 2 covered and a count of 5, the line ends in "you
// made 2 of 5". The numbers are printed as passed, without limiting one by the other.
QString coveredLine(const QString &lead, qint64 covered, qsizetype count)
{
    return lead + QStringLiteral("  \u00b7  you made ") + QString::number(covered) +
           QStringLiteral(" of ") + QString::number(count);
}

// The unit is a singular noun and appears twice: "answer" gives "Every answer is marked" and "an
// ordinary answer".
QString MarkingCard::sentence(const QString &unit)
{
    return QStringLiteral("Every ") + unit +
           QStringLiteral(" is marked out of 10 on these four things. 5 is an ordinary ") + unit +
           QStringLiteral("; 8 or more has to be earned.");
}

MarkingCard::MarkingCard(const CriteriaMarks &criteria, const QStringList &notes,
                         const QString &unit, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The layout is already in place at this point, so the early return leaves a valid widget
    // without a card or margins.
    if (criteria.isEmpty() && notes.isEmpty())
        return;
    auto *card = new AppCard(this);
    card->setObjectName(QStringLiteral("marking-card"));
    outer->addWidget(card);
    auto *body = new QWidget(card);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(styledText(QStringLiteral("How you were marked"), TextStyles::label(), body,
                                 QStringLiteral("marking-title")));
    // Notes can come without criteria; the card then shows its title and the notes but not the
    // sentence about marking.
    if (!criteria.isEmpty()) {
        column->addWidget(styledText(sentence(unit), TextStyles::smallText(), body,
                                     QStringLiteral("marking-sentence")));
        for (const Criterion &c : kCriteria) {
            const QString key = QString::fromLatin1(c.key);
            const std::optional<double> value = markOf(criteria, key);
            // A missing criterion is left out and not drawn as 0. Marks for knowledge and clarity
            // alone give two bars, in that order.
            if (!value)
                continue;
            auto *bar = new ScoreBarRow(QString::fromLatin1(c.label), *value, false, 110,
                                        markColour(*value), body);
            bar->setObjectName(QStringLiteral("criterion-") + key);
            bar->setToolTip(plainToolTip(QString::fromLatin1(c.hint)));
            column->addWidget(bar);
        }
    }
    for (const QString &note : notes) {
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("marking-note"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new IconGlyph(QStringLiteral("info_outline"), Palette::amber, 16, row), 0,
                        Qt::AlignTop);
        line->addWidget(styledText(note, TextStyles::mutedBody(), row, QStringLiteral("note-text")),
                        1);
        column->addWidget(row);
    }
    card->setChild(body);
}

// Marks of 7, 6, 5 and 8 read "Knowledge 7", "Relevance 6", "Clarity 5", "Expression 8", parted by
// middle dots. The marks are still printed when the candidate could not answer; the remark is only
// added at the end.
QString AnswerReviewList::marksLine(const AnswerReview &review)
{
    QString line = QStringLiteral("Knowledge ") + QString::number(review.knowledge) +
                   QStringLiteral("  \u00b7  Relevance ") + QString::number(review.relevance) +
                   QStringLiteral("  \u00b7  Clarity ") + QString::number(review.clarity) +
                   QStringLiteral("  \u00b7  Expression ") + QString::number(review.expression);
    if (review.didNotKnow)
        line += QStringLiteral("  \u00b7  could not answer");
    return line;
}

AnswerReviewList::AnswerReviewList(const QList<AnswerReview> &reviews, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // An empty list shows no heading and does not get the object name set below, so a search for
    // "answer-reviews" finds only a filled list.
    if (reviews.isEmpty())
        return;
    setObjectName(QStringLiteral("answer-reviews"));
    column->addWidget(styledText(QStringLiteral("Answer by answer"), TextStyles::title(), this));
    column->addWidget(styledText(
        QStringLiteral("Open an answer to see what a strong answer to that question would have "
                       "covered."),
        TextStyles::smallText(), this));
    // Tiles keep the order of the input, and their object names and numbers come from each
    // review's own number, not from its position in the list.
    for (const AnswerReview &review : reviews)
        column->addWidget(reviewTile(review, this));
}

} // namespace zp
