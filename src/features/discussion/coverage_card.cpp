/*
 * Shows how far a discussion covered its topic: a summary sentence, then one row per aspect with
 * an icon, the aspect's text and a word for who covered it. The constructor takes the sentence
 * from line, which counts over the whole list, and the look of each row from coverageLook, which
 * judges one aspect at a time. The rows are gathered in a plain box that is wrapped in a card at
 * the end.
 */
#include "features/discussion/coverage_card.h"

#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace zp {

namespace {

// The pointers refer to string literals, which live as long as the program, so a look can be
// copied freely.
struct CoverageLook {
    const char *icon;
    QColor colour;
    const char *word;
};

// The candidate's own part is tested first: an aspect with both flags set shows "you" and not
// "others".
CoverageLook coverageLook(const AspectCoverage &aspect)
{
    if (aspect.you)
        return {"check_circle", Palette::green, "you"};
    if (aspect.group)
        return {"check_circle_outline", Palette::blue, "others"};
    return {"radio_button_unchecked", Palette::muted, "not covered"};
}

} // namespace

// Counts the two flags separately, so an aspect may add to both numbers. With 5 aspects, 3 covered
// by the group and 1 by the candidate, the text says 3 of 5 and then 1. Without a title the quoted
// part is left out; an empty list gives 0 of 0.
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
    auto *column = static_cast<QVBoxLayout *>(body->layout());
    column->addWidget(
        styledText(QStringLiteral("What the discussion covered"), TextStyles::label(), body));
    column->addWidget(styledText(line(coverage, topicTitle), TextStyles::smallText(), body,
                                 QStringLiteral("coverage-line")));
    int index = 0;
    for (const AspectCoverage &aspect : coverage) {
        const CoverageLook look = coverageLook(aspect);
        auto *row = new QWidget(body);
        // Rows are named by position from 0, while the parts inside them share their names, so a
        // part has to be looked up through its row.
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
        column->addWidget(row);
    }
    outer->addWidget(new AppCard(body, this));
}

} // namespace zp
