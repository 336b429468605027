/*
 * Lists the candidate's contributions as expandable tiles under a heading. The constructor makes
 * one tile per review through contributionTile, which fills three parts: a title row with number,
 * aspect and score, a subtitle with the marks and flag words, and a body with the details.
 * marksLine supplies the subtitle's text, and flags gives the same flag words as plain strings.
 * The widgets are built once from the list and hold no link to it afterwards.
 */
#include "features/discussion/contribution_list.h"

#include "core/format.h"
#include "features/live/expandable_tile.h"
#include "features/live/marking_card.h"
#include "features/live/score_parts.h"
#include "kit/theme.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zp {

namespace {

// Title row, subtitle and body are each made without a parent, filled, and then handed to the tile
// through its setters. Object names inside a tile repeat from tile to tile; the tile's own name
// carries the review number and tells them apart.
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
    // A review without an aspect is titled by its number, such as "Contribution 3", so the title
    // row does not end up blank.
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

    // A flow layout lets the flag words move to a new line when the marks and the words do not fit
    // side by side.
    auto *subtitle = new QWidget;
    auto *flow = new FlowLayout(subtitle, 10, 4);
    flow->setContentsMargins(24, 0, 0, 0);
    auto *marks = styledText(ContributionList::marksLine(review), TextStyles::smallText(), subtitle,
                             QStringLiteral("contribution-marks"));
    marks->setWordWrap(false);
    flow->addWidget(marks);
    // These words, their order and their conditions match those in flags(), which is written out
    // separately; a change to one has to be made in the other as well. The table exists here
    // because each word also needs its colour.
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
    // What was said, the comment and the expected points are each left out when empty, so a body
    // may hold any mix of them, or nothing at all.
    if (!review.said.isEmpty()) {
        col->addWidget(styledText(QStringLiteral("What you said"), TextStyles::smallText(), body));
        auto *said =
            styledText(review.said, TextStyles::body(), body, QStringLiteral("contribution-said"));
        // Starts from the label's own font and changes the slant alone, which keeps the size and
        // weight of the body style.
        QFont italic = said->font();
        italic.setItalic(true);
        said->setFont(italic);
        col->addWidget(said);
    }
    if (!review.comment.isEmpty())
        col->addWidget(styledText(review.comment, TextStyles::body(), body,
                                  QStringLiteral("contribution-comment")));
    if (!review.expectedPoints.isEmpty()) {
        // The heading sets the number of points covered against the length of the list. The
        // bullets below name all expected points and do not show which of them were covered.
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

} // namespace

// The four marks are written as plain numbers in a fixed order, with a middle dot between them.
// The tile keeps this line from wrapping.
QString ContributionList::marksLine(const ContributionReview &r)
{
    return QStringLiteral("Knowledge ") + QString::number(r.knowledge) +
           QStringLiteral("  \u00b7  Relevance ") + QString::number(r.relevance) +
           QStringLiteral("  \u00b7  Clarity ") + QString::number(r.clarity) +
           QStringLiteral("  \u00b7  Expression ") + QString::number(r.expression);
}

// Repeating others is dropped once the contribution also added something new: with both set, the
// result holds "new point" and not "repeated others". The other flags are independent, so a review
// may give several words or an empty list.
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
    // With no contributions the widget keeps an empty layout without margins, and neither the
    // heading nor the object name is set.
    if (contributions.isEmpty())
        return;
    setObjectName(QStringLiteral("contribution-list"));
    col->addWidget(
        styledText(QStringLiteral("Contribution by contribution"), TextStyles::title(), this));
    col->addWidget(styledText(QStringLiteral("Open one to see what you said and what a strong "
                                             "contribution would have covered."),
                              TextStyles::smallText(), this));
    // Tiles follow the order of the given list; nothing here sorts them by their number.
    for (const ContributionReview &review : contributions)
        col->addWidget(contributionTile(review, this));
}

} // namespace zp
