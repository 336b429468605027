/*
 * Builds the page for a marked practical attempt as cards stacked in one column, all in the
 * constructor. The tasks are counted first, because the summary chips and the low-confidence
 * notice both need the totals. Then come the summary with its ring, the notice, a tile for each
 * task and the critical errors. The card helpers parent what they return to the widget they are
 * given, so Qt's parent tree owns the result. Score and lateness are judged apart: the score
 * colours the bar and the marks, while the time colours the tile border and the late chip.
 */
#include "features/practical/result_view.h"

#include "core/format.h"
#include "features/practical/score_ring.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/bare_box.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/framed_box.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/notice_banner.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "kit/widgets/styled_text.h"
#include "ui/score_color.h"
#include "ui/task_time_chip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zp {

QString titleCaseWord(const QString &word)
{
    if (word.isEmpty())
        return word;
    // The first letter of the whole string is raised and the rest lowered, later words included:
    // "VERY BAD" becomes "Very bad".
    return word.left(1).toUpper() + word.mid(1).toLower();
}

// ---------------------------------------------------------------------------------------------

namespace {

// An icon and a text in a small pill, tinted with the colour when there is one.
class InfoChip final : public QWidget {
public:
    // Without a colour the chip is neutral: bright text, a muted icon, and the raised fill with
    // the plain border in paintEvent. With one, the icon takes it unchanged and the text takes it
    // too, except for red.
    InfoChip(const QString &icon, const QString &value, std::optional<QColor> colour,
             QWidget *parent)
        : QWidget(parent), m_colour(colour)
    {
        // Red text reads as light red on the dark tint; the icon keeps the chip's own red.
        const QColor fg =
            !colour ? Palette::bright : (*colour == Palette::red ? Palette::redSoft : *colour);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 5, 12, 5);
        layout->setSpacing(6);
        auto *glyph = new IconGlyph(icon, colour ? *colour : Palette::muted, 16, this);
        glyph->setObjectName(QStringLiteral("chip-icon"));
        layout->addWidget(glyph);
        auto *label = styledText(value, TextStyles::smallText().withColour(fg), this);
        label->setObjectName(QStringLiteral("chip-text"));
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel is taken off each side so that a one-pixel outline runs through pixel
        // centres and stays inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The radius is half the height, which rounds the ends fully at any text size. The tint is
        // drawn faint inside (0.14) and stronger on the outline (0.45), so the text stays readable
        // on it.
        if (m_colour)
            painting::roundedBox(p, box, height() / 2.0, withAlpha(*m_colour, 0.14),
                                 withAlpha(*m_colour, 0.45));
        else
            painting::roundedBox(p, box, height() / 2.0, Palette::raised, Palette::border);
    }

private:
    // Empty means a neutral chip. It is kept because paintEvent needs it after the constructor has
    // coloured the icon and the text.
    std::optional<QColor> m_colour;
};

// One task's card, from top to bottom: the done mark, title and points, the share bar, the times,
// the evidence, and a note when the check was unsure. The last three are left out when the result
// has nothing for them.
QWidget *subtaskTile(const SubtaskResult &result, QWidget *parent)
{
    auto *card = new AppCard(parent);
    // A task worth 0 points would divide by zero, so it counts as an empty share. The clamp keeps
    // odd marks inside the bar: 3 of 4 gives 0.75, 5 of 4 gives 1.0 and -1 of 4 gives 0.0. The
    // marks text below still shows the unclamped points.
    const double fraction = result.maxPoints == 0.0
                                ? 0.0
                                : std::clamp(result.pointsAwarded / result.maxPoints, 0.0, 1.0);
    const QColor colour = scoreColor(fraction);
    // The border speaks of time alone, so a task with full marks can still have a red border. A
    // task that is on time keeps the card's own border.
    const TimeStatus status = timeStatus(result.durationSeconds, result.expectedSeconds);
    if (status == TimeStatus::farOver)
        card->setBorderColor(Palette::red);
    else if (status == TimeStatus::over)
        card->setBorderColor(Palette::amber);

    QWidget *body = bareBox(QBoxLayout::TopToBottom, 8, card);
    // QLayout::addWidget takes no stretch or alignment, hence the casts to the box layouts in
    // these helpers. static_cast checks nothing, so the class named has to match the direction
    // given to bareBox.
    auto *layout = static_cast<QVBoxLayout *>(body->layout());
    QWidget *top = bareBox(QBoxLayout::LeftToRight, 8, body);
    auto *topLayout = static_cast<QHBoxLayout *>(top->layout());
    topLayout->addWidget(new IconGlyph(result.completed ? QStringLiteral("check_circle")
                                                        : QStringLiteral("highlight_off"),
                                       result.completed ? Palette::green : Palette::red, 20, top));
    // The stretch of 1 gives the title all the spare width, which pushes the marks to the right
    // edge.
    topLayout->addWidget(styledText(result.title, TextStyles::label(), top), 1);
    auto *marks = styledText(formatScore(result.pointsAwarded) + QStringLiteral(" / ") +
                                 formatScore(result.maxPoints),
                             TextStyles::label().withColour(colour), top);
    marks->setObjectName(QStringLiteral("subtask-marks"));
    topLayout->addWidget(marks);
    layout->addWidget(top);
    layout->addWidget(new ShareBar(fraction, colour, body));

    // The row is made only when it will hold something; otherwise an empty widget would still add
    // the layout's spacing. A start without an end, or the reverse, does not count as a time span.
    if ((result.startTime && result.endTime) || result.durationSeconds) {
        auto *meta = new QWidget(body);
        auto *flow = new FlowLayout(meta, 12, 6);
        if (result.startTime && result.endTime) {
            QWidget *span = bareBox(QBoxLayout::LeftToRight, 4, meta);
            span->layout()->addWidget(
                new IconGlyph(QStringLiteral("schedule"), Palette::muted, 14, span));
            span->layout()->addWidget(
                styledText(*result.startTime + QStringLiteral(" → ") + *result.endTime,
                           TextStyles::smallText().withColour(Palette::muted), span));
            flow->addWidget(span);
        }
        // The duration stands on its own: it is shown even when the start and end times are
        // missing.
        if (result.durationSeconds)
            flow->addWidget(
                new TaskTimeChip(*result.durationSeconds, result.expectedSeconds, meta));
        layout->addWidget(meta);
    }
    if (!result.evidence.isEmpty())
        layout->addWidget(styledText(result.evidence, TextStyles::mutedBody(), body));
    if (result.lowConfidence()) {
        QWidget *unsure = bareBox(QBoxLayout::LeftToRight, 6, body);
        // The icon is aligned to the top so that it stays beside the first line when the text
        // wraps.
        static_cast<QHBoxLayout *>(unsure->layout())
            ->addWidget(new IconGlyph(QStringLiteral("help_outline"), Palette::amber, 16, unsure),
                        0, Qt::AlignTop);
        static_cast<QHBoxLayout *>(unsure->layout())
            ->addWidget(
                styledText(QStringLiteral("Our system was not sure about this one: the screen "
                                          "was too small or blurry to check it clearly. Keep "
                                          "documents at 100% zoom or larger next time."),
                           TextStyles::smallText().withColour(Palette::amber), unsure),
                1);
        layout->addWidget(unsure);
    }
    card->setChild(body);
    return card;
}

// One critical error: a warning icon, the description, and a line with the severity and the time,
// such as "Major · at " followed by the timestamp. The timestamp is shown as it was received.
QWidget *errorTile(const CriticalError &error, QWidget *parent)
{
    // Muted is the fallback for any severity that is not exactly "fatal" or "major", so an unknown
    // word still gets a readable tile.
    QColor colour = Palette::muted;
    if (error.severity == QLatin1String("fatal"))
        colour = Palette::red;
    else if (error.severity == QLatin1String("major"))
        colour = Palette::amber;
    auto *card = new AppCard(parent);
    card->setObjectName(QStringLiteral("critical-error"));
    QWidget *body = bareBox(QBoxLayout::LeftToRight, 10, card);
    auto *layout = static_cast<QHBoxLayout *>(body->layout());
    layout->addWidget(new IconGlyph(QStringLiteral("warning"), colour, 20, body), 0, Qt::AlignTop);
    QWidget *texts = bareBox(QBoxLayout::TopToBottom, 4, body);
    texts->layout()->addWidget(styledText(error.description, TextStyles::body(), texts));
    // This line shares the icon's colour, so the severity is told by both word and tint.
    auto *line =
        styledText(titleCaseWord(error.severity) + QStringLiteral(" · at ") + error.timestamp,
                   TextStyles::smallText().withColour(colour), texts);
    line->setObjectName(QStringLiteral("error-severity"));
    texts->layout()->addWidget(line);
    layout->addWidget(texts, 1);
    card->setChild(body);
    return card;
}

// What the summary counts of the tasks.
struct TaskCounts {
    // Counts tasks marked completed; points do not matter here, so a partly scored task that is
    // not completed is left out.
    int done = 0;
    // Tasks with low confidence. Any number above zero brings up the notice under the summary.
    int unsure = 0;
    // Tasks past their planned time, the far-over ones included.
    int late = 0;
    // True as soon as one task is far over; it turns the late chip from amber to red.
    bool farOver = false;
};

// Goes through the tasks once and judges time with the same timeStatus call as subtaskTile, so the
// late chip agrees with the tile borders. With one task on time, one over and one far over, late
// is 2 and farOver is true.
TaskCounts countTasks(const PracticalAttempt &attempt)
{
    TaskCounts counts;
    for (const SubtaskResult &result : attempt.analytics) {
        counts.done += result.completed ? 1 : 0;
        counts.unsure += result.lowConfidence() ? 1 : 0;
        const TimeStatus status = timeStatus(result.durationSeconds, result.expectedSeconds);
        if (status != TimeStatus::onTime) {
            ++counts.late;
            counts.farOver = counts.farOver || status == TimeStatus::farOver;
        }
    }
    return counts;
}

// Tasks done, the time used, the late tasks and when it was graded.
QWidget *resultChips(const PracticalAttempt &attempt, const TaskCounts &counts,
                     std::optional<qint64> timeLimitSeconds, QWidget *parent)
{
    const int late = counts.late;
    const bool farOver = counts.farOver;
    auto *chips = new QWidget(parent);
    chips->setObjectName(QStringLiteral("result-chips"));
    auto *flow = new FlowLayout(chips, 8, 8);
    // The total is the number of task results in the attempt, so an attempt without any reads "0
    // of 0 tasks fully done".
    auto *doneChip = new InfoChip(
        QStringLiteral("task_alt"),
        QStringLiteral("%1 of %2 tasks fully done").arg(counts.done).arg(attempt.analytics.size()),
        std::nullopt, chips);
    doneChip->setObjectName(QStringLiteral("done-chip"));
    flow->addWidget(doneChip);
    QString used = QStringLiteral("Time used ") + formatMmSs(attempt.timeTakenSeconds);
    // The limit is added only when the caller knows it; without one the chip shows just the time
    // used.
    if (timeLimitSeconds)
        used += QStringLiteral(" of ") + formatMmSs(*timeLimitSeconds);
    auto *timeChip = new InfoChip(QStringLiteral("timer"), used, std::nullopt, chips);
    timeChip->setObjectName(QStringLiteral("time-chip"));
    flow->addWidget(timeChip);
    // There is no chip for zero late tasks. A single far-over task is enough to make the chip red,
    // however many others are only slightly late.
    if (late > 0) {
        auto *lateChip =
            new InfoChip(farOver ? QStringLiteral("error_outline") : QStringLiteral("timer"),
                         late == 1 ? QStringLiteral("1 task took longer than planned")
                                   : QStringLiteral("%1 tasks took longer than planned").arg(late),
                         farOver ? Palette::red : Palette::amber, chips);
        lateChip->setObjectName(QStringLiteral("late-tasks-chip"));
        // InfoChip keeps its colour private, so the tint is also set as a property that can be
        // read from outside by name.
        lateChip->setProperty("tint", farOver ? Palette::red : Palette::amber);
        flow->addWidget(lateChip);
    }
    // An attempt without a grading time simply gets no chip here.
    if (attempt.evaluatedAt) {
        auto *graded = new InfoChip(
            QStringLiteral("event_available"),
            QStringLiteral("Graded ") + formatDateTime(*attempt.evaluatedAt), std::nullopt, chips);
        graded->setObjectName(QStringLiteral("graded-chip"));
        flow->addWidget(graded);
    }
    return chips;
}

// What the examiner wrote, in a darker box.
QWidget *feedbackBox(const QString &feedback, QWidget *parent)
{
    auto *box = new FramedBox({Palette::ink, Palette::border, 8}, parent);
    box->setObjectName(QStringLiteral("feedback-box"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(14, 12, 14, 12);
    boxLayout->setSpacing(6);
    boxLayout->addWidget(styledText(QStringLiteral("Examiner feedback"),
                                    TextStyles::smallText().withColour(Palette::muted), box));
    auto *label = styledText(feedback, TextStyles::body(), box);
    label->setObjectName(QStringLiteral("feedback-text"));
    boxLayout->addWidget(label);
    return box;
}

// The ring and the title with its chips, and the examiner's feedback under them.
QWidget *summaryCard(const PracticalAttempt &attempt, const QString &title,
                     const TaskCounts &counts, std::optional<qint64> timeLimitSeconds,
                     QWidget *parent)
{
    // An attempt without a score is shown as 0 rather than left blank.
    const double s = attempt.score.value_or(0.0);
    const auto m = double(attempt.maxScore);
    // Only the ring and the colour use the clamped share; the centre text shows the score as it
    // is. A score of 105 out of 100 therefore fills the ring and still reads 105. A maximum of 0
    // gives an empty ring instead of a division by zero.
    const double fraction = m == 0.0 ? 0.0 : std::clamp(s / m, 0.0, 1.0);
    const QColor colour = scoreColor(fraction);
    auto *summary = new AppCard(parent);
    QWidget *summaryBody = bareBox(QBoxLayout::TopToBottom, 14, summary);
    QWidget *top = bareBox(QBoxLayout::LeftToRight, 18, summaryBody);
    auto *ring = new ScoreRing(112, top);
    ring->setObjectName(QStringLiteral("score-ring"));
    ring->setValue(fraction);
    ring->setColour(colour);
    ring->setTexts(formatScore(s), QStringLiteral("out of ") + QString::number(attempt.maxScore));
    static_cast<QHBoxLayout *>(top->layout())->addWidget(ring, 0, Qt::AlignTop);
    QWidget *side = bareBox(QBoxLayout::TopToBottom, 10, top);
    auto *titleLabel = styledText(title, TextStyles::title(), side);
    titleLabel->setObjectName(QStringLiteral("result-title"));
    side->layout()->addWidget(titleLabel);
    side->layout()->addWidget(resultChips(attempt, counts, timeLimitSeconds, side));
    // The side column takes the spare width, so the title and the chips can spread while the ring
    // keeps its fixed size.
    static_cast<QHBoxLayout *>(top->layout())->addWidget(side, 1);
    summaryBody->layout()->addWidget(top);
    // Missing feedback and empty feedback are treated alike: no box, rather than a box with only
    // its heading.
    if (attempt.feedback && !attempt.feedback->isEmpty())
        summaryBody->layout()->addWidget(feedbackBox(*attempt.feedback, summaryBody));
    summary->setChild(summaryBody);
    return summary;
}

// Why some marks may be too low: the screen could not be read clearly.
QWidget *unsureNotice(int unsure, QWidget *parent)
{
    // The count must be at least 1, which the constructor checks. arg() belongs to the plural text
    // alone and fills just %1; the percent sign in "100% zoom" has no digit after it, so it is not
    // a placeholder.
    const QString message =
        unsure == 1 ? QStringLiteral("Our system could not read one task clearly, so that mark "
                                     "may be too low. Keep documents at 100% zoom or larger "
                                     "next time.")
                    : QStringLiteral("Our system could not read %1 tasks clearly, so those "
                                     "marks may be too low. Keep documents at 100% zoom or "
                                     "larger next time.")
                          .arg(unsure);
    // The label is created with no parent, so the banner that receives it has to take it in.
    auto *label = styledText(message, TextStyles::body(), nullptr);
    label->setObjectName(QStringLiteral("unsure-text"));
    return new NoticeBanner(QStringLiteral("zoom_in"), Palette::amber, label, std::nullopt, parent);
}

} // namespace

// ---------------------------------------------------------------------------------------------

PracticalResultView::PracticalResultView(const PracticalAttempt &attempt, const QString &title,
                                         std::optional<qint64> timeLimitSeconds, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("practical-result"));
    // Counted before any card is built, so that the chips and the notice work from the same
    // numbers. The view keeps nothing of the attempt, so a changed result needs a new view.
    const TaskCounts counts = countTasks(attempt);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(summaryCard(attempt, title, counts, timeLimitSeconds, this));
    if (counts.unsure > 0)
        layout->addWidget(unsureNotice(counts.unsure, this));

    layout->addWidget(styledText(QStringLiteral("Task breakdown"), TextStyles::title(), this));
    // The tiles follow the order of the attempt's results; nothing is sorted here.
    for (const SubtaskResult &result : attempt.analytics)
        layout->addWidget(subtaskTile(result, this));
    // The heading belongs to the list, so without errors both are left out.
    if (!attempt.criticalErrors.isEmpty()) {
        layout->addWidget(styledText(QStringLiteral("Critical errors"), TextStyles::title(), this));
        for (const CriticalError &error : attempt.criticalErrors)
            layout->addWidget(errorTile(error, this));
    }
}

} // namespace zp
