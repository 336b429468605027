/*
 * Turns the dashboard into a row of stops leading to the selection and draws them as circles
 * joined by a line. The data is first reduced to plain stop values, each with its texts, colour
 * and a mark for the nearest exam; these are compared with the ones on show, and the views are
 * rebuilt from scratch when they differ. Without an active post there are no stops and the card
 * hides itself.
 */
#include "features/dashboard/exam_journey.h"

#include "core/format.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets/clear_layout.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace zp {

// What one stop shows, as plain values. The defaulted comparison covers all fields and decides
// whether the row is rebuilt, so whatever a view draws from should be held here.
struct ExamJourney::Stop {
    QString id;
    QString title;
    QString icon;
    QString note;
    std::optional<QString> date;
    std::optional<QColor> colour;
    bool next = false;

    friend bool operator==(const Stop &, const Stop &) = default;
};

namespace {

using Stop = ExamJourney::Stop;

Stop stopFor(const QString &id, const QString &title, const QString &icon, const UpcomingExam *exam,
             bool next, const std::optional<QString> &extra = {})
{
    // What a stop without an exam keeps: no date line, no colour, and not marked as next whatever
    // the caller passed.
    Stop stop{id, title, icon, QStringLiteral("Date not announced"), {}, {}, false};
    if (!exam)
        return stop;
    stop.note = exam->running ? QStringLiteral("Is running") : countdown(exam->daysUntil);
    QString date = QString::number(exam->date.day()) + QLatin1Char(' ') + monthShort(exam->date);
    if (extra)
        date += QStringLiteral(" · ") + *extra;
    stop.date = date;
    // Running wins over nearness. An exam 7 days away is amber, one 8 days away gets no colour of
    // its own.
    if (exam->running)
        stop.colour = Palette::green;
    else if (exam->daysUntil <= 7)
        stop.colour = Palette::amber;
    stop.next = next;
    return stop;
}

// Returns a pointer into the given list, or null if the kind is missing. It is valid as long as
// the list lives unchanged, and callers compare such pointers to tell exams apart.
const UpcomingExam *firstOf(const QList<UpcomingExam> &upcoming, ExamKind kind)
{
    const auto it = std::find_if(upcoming.cbegin(), upcoming.cend(),
                                 [kind](const UpcomingExam &e) { return e.kind == kind; });
    return it == upcoming.cend() ? nullptr : &*it;
}

QList<Stop> stopsOf(const Dashboard &dashboard, const PostPackage &post)
{
    // A kind the post does not have is left out here even if the list holds one, so that it cannot
    // become the next stop.
    const UpcomingExam *computer =
        post.interviewOnly ? nullptr : firstOf(dashboard.upcoming, ExamKind::computer);
    const UpcomingExam *discussion =
        post.hasDiscussion ? firstOf(dashboard.upcoming, ExamKind::discussion) : nullptr;
    const UpcomingExam *interview = firstOf(dashboard.upcoming, ExamKind::interview);

    // Found in kind order, so the stable sort breaks ties computer, discussion, interview.
    QList<const UpcomingExam *> found;
    for (const UpcomingExam *e : {computer, discussion, interview})
        if (e)
            found.append(e);
    std::stable_sort(found.begin(), found.end(), [](const UpcomingExam *a, const UpcomingExam *b) {
        // A running exam sorts as -1, ahead of one that is due today at 0. With the interview
        // running and the computer test in 3 days, the interview is next.
        const auto key = [](const UpcomingExam *e) { return e->running ? -1 : e->daysUntil; };
        return key(a) < key(b);
    });
    const UpcomingExam *next = found.isEmpty() ? nullptr : found.constFirst();

    std::optional<QString> progress;
    if (dashboard.discussions.total >= 1)
        progress = QString::number(dashboard.discussions.used) + QStringLiteral(" of ") +
                   QString::number(dashboard.discussions.total) + QStringLiteral(" practised");

    QList<Stop> stops;
    // The null check on next matters when no exam was found: both pointers are null then and would
    // compare equal.
    if (!post.interviewOnly)
        stops.append(stopFor(QStringLiteral("computer"), QStringLiteral("Computer test"),
                             QStringLiteral("computer"), computer, next && next == computer));
    // The practice count joins the date of a known exam, or stands as the note when there is none,
    // as in "2 of 5 practised". With neither exam nor credits the stop is left out.
    if (post.hasDiscussion) {
        if (discussion)
            stops.append(stopFor(QStringLiteral("discussion"), QStringLiteral("Group discussion"),
                                 QStringLiteral("groups"), discussion, next == discussion,
                                 progress));
        else if (progress)
            stops.append(Stop{QStringLiteral("discussion"),
                              QStringLiteral("Group discussion"),
                              QStringLiteral("groups"),
                              *progress,
                              {},
                              {},
                              false});
    }
    stops.append(stopFor(QStringLiteral("interview"), QStringLiteral("Interview"),
                         QStringLiteral("record_voice_over"), interview,
                         next && next == interview));
    // Added for each post, like the interview, so an empty list can come just from a missing post.
    stops.append(Stop{QStringLiteral("final"),
                      QStringLiteral("Selection"),
                      QStringLiteral("emoji_events"),
                      QStringLiteral("Your goal"),
                      {},
                      {},
                      false});
    return stops;
}

// The circle of one stop on the track; the track's halves reach the neighbours' circles.
class StopTrack final : public QWidget {
public:
    static constexpr int kCircle = 32;

    StopTrack(const Stop &stop, bool first, bool last, QWidget *parent)
        : QWidget(parent), m_icon(stop.icon), m_next(stop.next), m_first(first), m_last(last)
    {
        setFixedHeight(kCircle);
        // The width hint is ignored, so the circle's widget takes whatever share its stop is
        // given.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal mid = width() / 2.0;
        const QRectF circle(mid - kCircle / 2.0, 0, kCircle, kCircle);
        // The line is 2 thick, so starting at 15 puts it from 15 to 17, centred on the circle's
        // middle at 16.
        const qreal y = kCircle / 2.0 - 1;
        // The first stop has no left half and the last no right one. In a stop 100 wide the circle
        // spans 34 to 66, so the halves run from 0 to 34 and from 66 to 100 and meet those of the
        // neighbours.
        if (!m_first)
            p.fillRect(QRectF(0, y, circle.left(), 2), Palette::border);
        if (!m_last)
            p.fillRect(QRectF(circle.right(), y, width() - circle.right(), 2), Palette::border);
        p.setPen(QPen(m_next ? Palette::blue : Palette::border, 1));
        p.setBrush(m_next ? Palette::blue : Palette::raised);
        // A pen 1 wide is centred on the outline, so half a unit is taken off each side to keep
        // the stroke inside the widget.
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        icons::paint(p, circle, m_icon, m_next ? Palette::white : Palette::muted, 16);
    }

private:
    QString m_icon;
    bool m_next;
    bool m_first;
    bool m_last;
};

QWidget *stopView(const Stop &stop, bool first, bool last, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("journey-") + stop.id);
    view->setProperty("next", stop.next);
    // Equal shares whatever the texts: the track's spacing must not follow the words.
    view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(view);
    // No margin at the sides, since it would leave a break in the track between two stops.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new StopTrack(stop, first, last, view));
    // The texts keep a little room from the neighbours' texts; the track runs on unbroken.
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(4, 0, 4, 0);
    texts->setSpacing(0);
    column->addSpacing(8);

    const auto centred = [view](const QString &text, const TextStyle &style) {
        PlainLabel *label = centredText(text, style, view);
        label->setMaxLines(2);
        return label;
    };
    auto *title = centred(stop.title, TextStyles::label());
    title->setObjectName(QStringLiteral("journey-title-") + stop.id);
    texts->addWidget(title);
    // The stop's own colour goes before the brighter one of the next stop, so a next exam that is
    // running has a green note, still in the heavier weight.
    const QColor noteColour = stop.colour.value_or(stop.next ? Palette::bright : Palette::muted);
    TextStyle noteStyle = TextStyles::smallText().withColour(noteColour);
    if (stop.next)
        noteStyle = noteStyle.withWeight(QFont::DemiBold);
    auto *note = centred(stop.note, noteStyle);
    note->setObjectName(QStringLiteral("journey-note-") + stop.id);
    texts->addWidget(note);
    if (stop.date) {
        auto *date = centred(*stop.date, TextStyles::smallText().withColour(Palette::muted));
        date->setObjectName(QStringLiteral("journey-date-") + stop.id);
        texts->addWidget(date);
    }
    column->addLayout(texts);
    // Takes up the spare height, so stops with fewer lines of text keep their circles level with
    // the others.
    column->addStretch(1);
    return view;
}

} // namespace

ExamJourney::ExamJourney(const Dashboard &dashboard, QWidget *parent) : AppCard(parent)
{
    setObjectName(QStringLiteral("exam-journey"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *title = styledText(QStringLiteral("Your exam journey"), TextStyles::title(), content);
    title->setObjectName(QStringLiteral("exam-journey-title"));
    column->addWidget(title);
    m_track = new QWidget(content);
    auto *row = new QHBoxLayout(m_track);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addWidget(m_track);
    setChild(content);
    // Comes last, because it fills the track's layout and may hide the card.
    setDashboard(dashboard);
}

// Defined here, where Stop is a complete type, as destroying the stored list requires.
ExamJourney::~ExamJourney() = default;

void ExamJourney::setDashboard(const Dashboard &dashboard)
{
    const PostPackage *post = dashboard.activePost();
    QList<Stop> stops = post ? stopsOf(dashboard, *post) : QList<Stop>{};
    // The flag lets the first call through even when there are no stops: the empty list would
    // equal the initial one, and the card would not be hidden.
    if (m_built && stops == m_stops)
        return;
    m_built = true;
    m_stops = std::move(stops);
    // The ids and the next stop are collected again below, so both are emptied first; with no
    // stops they stay empty.
    m_stopIds.clear();
    m_next.clear();
    clearLayout(m_track->layout());
    if (m_stops.isEmpty()) {
        // No card and no room kept for it.
        hide();
        return;
    }
    auto *row = static_cast<QHBoxLayout *>(m_track->layout());
    for (int i = 0; i < m_stops.size(); ++i) {
        const Stop &stop = m_stops.at(i);
        m_stopIds.append(stop.id);
        if (stop.next)
            m_next = stop.id;
        // Equal stretch, together with the ignored width hints, gives equal shares: four stops in
        // 400 get 100 each.
        row->addWidget(stopView(stop, i == 0, i == m_stops.size() - 1, m_track), 1);
    }
    // Shown again only inside a page: alone it would open as a window of its own.
    if (parentWidget())
        show();
}

} // namespace zp
