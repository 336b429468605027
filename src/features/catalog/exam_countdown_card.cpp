/*
 * Turns a post's exam dates into a card that counts down to the nearest round. The constructor
 * takes the sorted list from examRounds once, and the first entry becomes the headline and sets
 * both stored colours, while the others become rows. With no rounds the constructor stops early
 * and the card is zero high; with one round there are no dividers and nothing to rearrange.
 * arrange() addresses layout items by index, so the order in which the constructor adds them
 * matters. paintEvent draws the frame behind the child widgets from the stored colours.
 */
#include "features/catalog/exam_countdown_card.h"

#include "features/catalog/catalog_parts.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace zp {

namespace {

constexpr int kRadius = 14;
constexpr int kNearDays = 7;

qint64 sortKey(const ExamRound &round)
{
    // -1 puts a running round ahead of one that starts today, whose count is 0.
    return round.window.running ? -1 : round.window.daysUntil;
}

QColor nearnessColour(const ExamDateWindow &window)
{
    if (window.running)
        return Palette::green;
    // Exactly 7 days away is still amber; 8 is muted.
    return window.daysUntil > kNearDays ? Palette::muted : Palette::amber;
}

QString labelLine(const ExamRound &round)
{
    if (round.window.running)
        return round.label + QStringLiteral(" is");
    // Below 2 days the figure is a word, so the two lines read "Interview starts" and "Tomorrow";
    // from 2 on the figure is a count such as "5 days" and needs the "in".
    if (round.window.daysUntil < 2)
        return round.label + QStringLiteral(" starts");
    return round.label + QStringLiteral(" starts in");
}

QString badgeText(const ExamDateWindow &window)
{
    return window.running ? QStringLiteral("Running") : countdown(window.daysUntil);
}

QWidget *headline(const ExamRound &round, const QColor &colour, const QColor &accent,
                  QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("post-countdown-headline"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(new IconGlyph(QStringLiteral("timer"), accent, 16, box), 0, Qt::AlignVCenter);
    top->addWidget(styledText(labelLine(round), TextStyles::body().withColour(Palette::muted), box,
                              QStringLiteral("post-countdown-label")),
                   1);
    column->addLayout(top);
    column->addSpacing(6);
    // A distant round has the muted colour, which the large figure replaces with the bright one;
    // green and amber pass through unchanged.
    const QColor figureColour = colour == Palette::muted ? Palette::bright : colour;
    auto *figure =
        styledText(examRoundFigure(round.window),
                   TextStyles::body().withSize(30).withWeight(QFont::Bold).withColour(figureColour),
                   box, QStringLiteral("post-countdown-figure"));
    figure->setWordWrap(false);
    column->addWidget(figure);
    column->addSpacing(4);
    column->addWidget(styledText(formatDayRange(round.start, round.end),
                                 TextStyles::body().withColour(Palette::muted), box,
                                 QStringLiteral("post-countdown-days")));
    // Takes up the spare height, so the texts stay together at the top when the rows beside them
    // are taller.
    column->addStretch(1);
    return box;
}

QWidget *furtherRound(const ExamRound &round, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("post-round-") + round.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        styledText(round.label, TextStyles::body(), row,
                   QStringLiteral("post-round-") + round.id + QStringLiteral("-label")));
    texts->addWidget(styledText(
        formatDayRange(round.start, round.end), TextStyles::smallText().withColour(Palette::muted),
        row, QStringLiteral("post-round-") + round.id + QStringLiteral("-days")));
    // The stretch of 1 gives the texts all the spare width and so pushes the badge to the right
    // edge.
    line->addLayout(texts, 1);
    auto *badge =
        new TagBadge(badgeText(round.window), nearnessColour(round.window), {}, true, row);
    badge->setObjectName(QStringLiteral("post-round-") + round.id + QStringLiteral("-badge"));
    line->addWidget(badge, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

QList<ExamRound> examRounds(const CatalogPost &post)
{
    QList<ExamRound> rounds;
    const auto add = [&rounds](const char *id, const char *label,
                               const std::optional<ExamDateWindow> &window,
                               const std::optional<QDate> &start, const std::optional<QDate> &end) {
        // Both are required because the start is dereferenced for the record; a missing end is
        // passed on as it is.
        if (window && start)
            rounds.append(
                {QString::fromLatin1(id), QString::fromLatin1(label), *start, end, *window});
    };
    add("skill", "Skill test", post.computerPhase(), post.computerTestDate,
        post.computerTestEndDate);
    add("discussion", "Group discussion", post.discussionPhase(), post.discussionDate,
        post.discussionEndDate);
    add("interview", "Interview", post.interviewPhase(), post.interviewDate, post.interviewEndDate);
    // Stability matters: the order of the add calls above settles ties. With a skill test and an
    // interview both 5 days off and a discussion running, the keys 5, -1, 5 give discussion, skill
    // test, interview.
    std::stable_sort(rounds.begin(), rounds.end(), [](const ExamRound &a, const ExamRound &b) {
        return sortKey(a) < sortKey(b);
    });
    return rounds;
}

QString examRoundFigure(const ExamDateWindow &window)
{
    if (window.running)
        return QStringLiteral("Running");
    // Catches 0 and anything below it, so the number at the end is 2 or more and "days" is always
    // the right form.
    if (window.daysUntil < 1)
        return QStringLiteral("Today");
    if (window.daysUntil == 1)
        return QStringLiteral("Tomorrow");
    return QString::number(window.daysUntil) + QStringLiteral(" days");
}

ExamCountdownCard::ExamCountdownCard(const CatalogPost &post, bool wide, QWidget *parent)
    : QWidget(parent), m_rounds(examRounds(post)), m_wide(wide)
{
    setObjectName(QStringLiteral("post-countdown"));
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setSpacing(0);
    // An empty card keeps its colours unset and its divider pointers null; paintEvent and
    // arrange() both check for this before using them.
    if (m_rounds.isEmpty()) {
        m_layout->setContentsMargins(0, 0, 0, 0);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(0);
        return;
    }
    m_layout->setContentsMargins(20, 20, 20, 20);
    const ExamRound &first = m_rounds.constFirst();
    m_colour = nearnessColour(first.window);
    // The accent is never muted: a distant round gets blue for its timer icon and frame.
    m_accent = m_colour == Palette::muted ? Palette::blue : m_colour;
    m_layout->addWidget(headline(first, m_colour, m_accent, this), 5);
    // A lone round needs no dividers or rows. The headline stays the layout's only item, and
    // setWide then merely stores the flag.
    if (m_rounds.size() == 1)
        return;
    // Both dividers are made up front and arrange() shows one at a time; a hidden widget takes no
    // room in the layout. They are items 1 and 2, after the headline at 0.
    m_sideDivider = new catalog::Divider(Qt::Vertical, 40, this);
    m_belowDivider = new catalog::Divider(Qt::Horizontal, 28, this);
    m_layout->addWidget(m_sideDivider);
    m_layout->addWidget(m_belowDivider);
    auto *others = new QWidget(this);
    others->setObjectName(QStringLiteral("post-countdown-rounds"));
    auto *column = new QVBoxLayout(others);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Starts at 1 because round 0 is already the headline.
    for (qsizetype i = 1; i < m_rounds.size(); ++i)
        column->addWidget(furtherRound(m_rounds.at(i), others));
    column->addStretch(1);
    m_layout->addWidget(others, 6);
    // Stacked in a taller box (beside the information panel), the rows stay together at the top.
    m_layout->addStretch(0);
    // Called directly, since setWide would return at once for the value m_wide already holds.
    arrange();
}

void ExamCountdownCard::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    arrange();
}

void ExamCountdownCard::arrange()
{
    // The divider exists only when there are at least two rounds, so this also guards the item
    // indexes used below.
    if (!m_sideDivider)
        return;
    m_layout->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_sideDivider->setVisible(m_wide);
    m_belowDivider->setVisible(!m_wide);
    // Side by side the two halves share the width 5:6; stacked each takes its own height.
    m_layout->setStretch(0, m_wide ? 5 : 0);
    // Item 3 is the box of further rounds and item 4 the trailing stretch. Adding or removing an
    // item in the constructor means renumbering these calls.
    m_layout->setStretch(3, m_wide ? 6 : 0);
    // Stacked, the trailing stretch is the only item with a factor, so it receives the spare
    // height; side by side it gets none and the 5:6 split holds.
    m_layout->setStretch(4, m_wide ? 0 : 1);
}

void ExamCountdownCard::paintEvent(QPaintEvent *)
{
    if (m_rounds.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-px pen on whole pixels, which keeps the straight edges
    // sharp and the outline inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, painting::blend(Palette::panel, withAlpha(m_accent, 0.14)));
    fill.setColorAt(1, Palette::panel);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(path, fill);
    // A distant round gets a fainter outline than one that is near or running.
    p.setPen(QPen(withAlpha(m_accent, m_colour == Palette::muted ? 0.35 : 0.6), 1));
    p.drawPath(path);
}

} // namespace zp
