/*
 * Turns exam dates into a card of rows, a wrapping line of badges, or a single badge. The card and
 * the ticker each keep their own list and rebuild from it in refresh(), which the constructor and
 * setExams both call. Exams appear in the order given, as nothing here sorts them. Rows and badges
 * take their colour from the same nearness rule and their countdown names from the same key.
 */
#include "ui/upcoming_exams.h"

#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/flow_layout.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/painting.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"
#include "kit/widgets/tag_badge.h"
#include "kit/widgets/visibility.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zp {

namespace {

// Uses the same limit as examNearnessColour, so change both together: 7 days is near, 8 is not. A
// running exam is near whatever its day count.
bool isNear(const UpcomingExam &exam)
{
    return exam.running || exam.daysUntil <= 7;
}

// Post and kind together, because one post can have a skill test and an interview at once. A card
// row and a ticker badge for the same exam get the same name, so a search by name should start
// from one of the two widgets.
QString countdownKey(const UpcomingExam &exam)
{
    return QStringLiteral("countdown-%1-%2").arg(exam.postId).arg(examKindName(exam.kind));
}

// The small day-and-month box at the start of a row.
class DateBox final : public QWidget {
public:
    // The texts are made once here, so another date needs another box; refresh() makes the rows
    // anew for that.
    DateBox(const QDate &day, bool near, QWidget *parent)
        : QWidget(parent), m_day(QString::number(day.day())), m_month(monthShort(day)), m_near(near)
    {
        setFixedSize(48, 52);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The offsets below fit the fixed height of 52: the day takes 6 to 30 and the month 29 to
        // 45. Near means amber here even for a running exam, whose countdown in the same row is
        // green.
        painting::roundedBox(p, rect(), theme::kRadius, Palette::ink,
                             m_near ? Palette::amber : Palette::border);
        painting::elidedText(p, QRectF(0, 6, width(), 24), m_day, TextStyles::title(),
                             m_near ? Palette::amber : Palette::bright, Qt::AlignCenter);
        painting::elidedText(p, QRectF(0, 29, width(), 16), m_month, TextStyles::smallText(),
                             Palette::muted, Qt::AlignCenter);
    }

private:
    QString m_day;
    QString m_month;
    bool m_near;
};

QWidget *examRow(const UpcomingExam &exam, bool showKind, QWidget *parent)
{
    const QColor c = examNearnessColour(exam.running, exam.daysUntil);
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new DateBox(exam.date, isNear(exam), row));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The kind is named only in a card without a kind filter, where rows of different kinds can
    // stand together.
    const QString label =
        showKind ? examRowLabel(exam.kind) + QStringLiteral(" · ") + exam.postName : exam.postName;
    auto *title = new PlainLabel(label, row);
    title->setWordWrap(false);
    // scriptStyle judges the post name, which is where Nepali comes from.
    applyTextStyle(*title, scriptStyle(TextStyles::label(), exam.postName));
    texts->addWidget(title);
    // An end date equal to the first day counts as a single day, so the text does not read as a
    // day "to" itself.
    const bool range = exam.endDate && *exam.endDate != exam.date;
    const QString days =
        range ? formatDay(exam.date) + QStringLiteral(" to ") + formatDay(*exam.endDate)
              : formatDay(exam.date);
    auto *when = styledText(days, TextStyles::smallText(), row);
    when->setWordWrap(false);
    texts->addWidget(when);
    h->addLayout(texts, 1);

    h->addWidget(new IconGlyph(QStringLiteral("timer"), c, 16, row), 0, Qt::AlignVCenter);
    // The day count is put into words only for an exam that is not running; a running one ignores
    // it, as its colour does.
    auto *count = styledText(exam.running ? QStringLiteral("Running") : countdown(exam.daysUntil),
                             TextStyles::label().withColour(c), row);
    count->setWordWrap(false);
    count->setObjectName(countdownKey(exam));
    h->addWidget(count, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

QColor examNearnessColour(bool running, qint64 daysUntil)
{
    // Running is tested first because it overrides the day count. Below that, everything up to 7
    // is amber, which includes 0 and negative counts.
    if (running)
        return Palette::green;
    return daysUntil > 7 ? Palette::muted : Palette::amber;
}

QString examPillLabel(ExamKind kind)
{
    switch (kind) {
    case ExamKind::computer:
        return QStringLiteral("Skill test");
    case ExamKind::discussion:
        return QStringLiteral("Group discussion");
    case ExamKind::interview:
        return QStringLiteral("Interview");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is added without a label.
    return {};
}

QString examRowLabel(ExamKind kind)
{
    return kind == ExamKind::computer ? QStringLiteral("Computer skill test") : examPillLabel(kind);
}

QString examToolTipText(const UpcomingExam &exam)
{
    return exam.postName + QStringLiteral(" · ") + formatDay(exam.date);
}

UpcomingExams::UpcomingExams(QList<UpcomingExam> exams, std::optional<ExamKind> kind,
                             std::optional<QString> title, QWidget *parent)
    : QWidget(parent), m_exams(std::move(exams)), m_kind(kind), m_title(std::move(title))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Comes after the layout is set, because refresh() adds the card to layout().
    refresh();
}

void UpcomingExams::setExams(QList<UpcomingExam> exams)
{
    m_exams = std::move(exams);
    refresh();
}

void UpcomingExams::refresh()
{
    QList<UpcomingExam> shown;
    for (const UpcomingExam &exam : m_exams) {
        if (!m_kind || exam.kind == *m_kind)
            shown.append(exam);
    }
    // Set before the early return below, so rowCount() is right for an empty list too.
    m_rows = int(shown.size());
    showWhen(this, !shown.isEmpty());
    // Returns only while no card exists yet. When a later list leaves nothing to show, the code
    // goes on, so the rows of the earlier list are cleared and not kept in the hidden card.
    if (shown.isEmpty() && !m_card)
        return;

    // Title and filter are fixed at construction, so a card made once stays right for every later
    // list.
    if (!m_card) {
        auto *body = new QWidget;
        auto *col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        col->addWidget(styledText(m_title.value_or(QStringLiteral("Upcoming exams")),
                                  TextStyles::title(), body));
        m_rowList = new QVBoxLayout;
        m_rowList->setContentsMargins(0, 0, 0, 0);
        m_rowList->setSpacing(12);
        col->addLayout(m_rowList);
        m_card = new AppCard(body, this);
        m_card->setObjectName(QStringLiteral("upcoming-exams"));
        // A card for one kind is set apart from the general one by its prominent look and blue
        // border.
        if (m_kind) {
            m_card->setProminent(true);
            m_card->setBorderColor(withAlpha(Palette::blue, 0.5));
        }
        layout()->addWidget(m_card);
    }
    zp::clearLayout(m_rowList);
    QWidget *body = m_card->child();
    for (const UpcomingExam &exam : shown)
        m_rowList->addWidget(examRow(exam, !m_kind, body));
}

UpcomingTicker::UpcomingTicker(QList<UpcomingExam> exams, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), m_exams(std::move(exams)), m_alignment(alignment)
{
    auto *flow = new FlowLayout(this, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setAlignment(alignment);
    setObjectName(QStringLiteral("upcoming-ticker"));
    // The flow layout must be in place by now: refresh() clears and fills layout().
    refresh();
}

void UpcomingTicker::setExams(QList<UpcomingExam> exams)
{
    m_exams = std::move(exams);
    refresh();
}

void UpcomingTicker::refresh()
{
    // Done for an empty list as well, so no old badge stays behind in the hidden widget.
    zp::clearLayout(layout());
    showWhen(this, !m_exams.isEmpty());
    for (const UpcomingExam &exam : m_exams) {
        const ExamDateWindow window{exam.running, exam.daysUntil};
        auto *badge = new TagBadge(examSays(examPillLabel(exam.kind), window),
                                   examNearnessColour(exam.running, exam.daysUntil),
                                   QStringLiteral("event"), false, this);
        badge->setObjectName(countdownKey(exam));
        // The badge itself shows only the kind and the time left, so the tooltip is where the post
        // name and the date appear.
        badge->setToolTip(plainToolTip(examToolTipText(exam)));
        layout()->addWidget(badge);
    }
}

// Unlike the ticker's badges, this one takes its label and object name from the caller and sets no
// tooltip. The text and the colour come from the same window, so they cannot disagree.
TagBadge *examBadge(const QString &label, const ExamDateWindow &window, const QString &key,
                    QWidget *parent)
{
    auto *badge =
        new TagBadge(examSays(label, window), examNearnessColour(window.running, window.daysUntil),
                     QStringLiteral("event"), true, parent);
    badge->setObjectName(key);
    return badge;
}

} // namespace zp
