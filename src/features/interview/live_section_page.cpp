/*
 * Shows one section of live practice as a single scrolling column, with its texts and parts taken
 * from a LiveSectionSpec. bindDashboard() watches the dashboard and passes each state to
 * showDashboard(), which rebuilds the notices, the header and the start card only when what they
 * were made from has changed. The history below them is one body widget, swapped by
 * setHistoryBody() for a spinner, an error, an empty card or the rows. A press on the start card
 * opens the lobby, and when the lobby's route ends the history provider is invalidated.
 */
#include "features/interview/live_section_page.h"

#include "core/async.h"
#include "core/format.h"
#include "core/keyboard_scroll.h"
#include "core/theme.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_card.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/hover_card.h"
#include "core/widgets/icon_glyph.h"
#include "core/widgets/icon_tile.h"
#include "core/widgets/plain_label.h"
#include "data/api_failure.h"
#include "data/providers.h"
#include "features/dashboard/page_header.h"
#include "features/dashboard/upcoming_exams.h"
#include "features/interview/score_parts.h"
#include "features/shell/notice_strip.h"
#include "state/container.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcLiveSection, "zp.live.section")

namespace zp {

namespace {

// A slot keeps its place in the column while the widget inside it is replaced, so showDashboard()
// never has to work out positions.
QWidget *slotIn(QWidget *parent)
{
    auto *box = new QWidget(parent);
    (new QVBoxLayout(box))->setContentsMargins(0, 0, 0, 0);
    return box;
}

// Joins what the header is built from into one string that showDashboard() compares with the last
// one. A field shown by the header but left out here would not cause a rebuild when it changes.
QString headerInputs(const PostPackage *post, const QList<UpcomingExam> &upcoming)
{
    QStringList parts;
    if (post)
        parts << QString::number(post->id) << post->name << post->level.value_or(QString())
              << post->commission.value_or(QString());
    for (const UpcomingExam &e : upcoming)
        parts << QString::number(e.postId) << e.postName << examKindName(e.kind)
              << e.date.toString(Qt::ISODate)
              << (e.endDate ? e.endDate->toString(Qt::ISODate) : QString())
              << QString::number(e.daysUntil) << QString::number(int(e.running));
    // The separator is a control character that names do not normally contain. Without it "1" and
    // "23" would join to the same text as "12" and "3", and a change could go unnoticed.
    return parts.join(u'\x1f');
}

QString heroInputs(const PostPackage *post, std::optional<qint64> remaining,
                   std::optional<qint64> total)
{
    // An unknown count becomes "-", so it differs from a known 0 and the card is rebuilt when the
    // count arrives.
    const auto number = [](std::optional<qint64> n) {
        return n ? QString::number(*n) : QStringLiteral("-");
    };
    return (post ? post->name : QStringLiteral("-")) + u'\x1f' + number(remaining) + u'\x1f' +
           number(total);
}

} // namespace

// Only "completed" and "active" are recognised; any other status, an empty one included, reads
// "Ended early". Only a completed record is green.
LiveRecordStatus liveRecordStatus(const QString &status, const QString &completedLabel)
{
    if (status == QStringLiteral("completed"))
        return {completedLabel, Palette::green};
    if (status == QStringLiteral("active"))
        return {QStringLiteral("Unfinished"), Palette::muted};
    return {QStringLiteral("Ended early"), Palette::muted};
}

QString liveRecordLine(qint64 count, const QString &word, std::optional<qint64> durationSeconds,
                       const QString &statusLabel, std::optional<InterviewLanguage> language)
{
    // The separator goes between the parts that exist, so a missing duration or language leaves no
    // gap. With both missing, the count and the status remain with one dot between them.
    QStringList parts{countOf(count, word)};
    if (durationSeconds)
        parts << formatMmSs(*durationSeconds);
    parts << statusLabel;
    if (language)
        parts << interview_language::label(*language);
    return parts.join(QStringLiteral(" \u00b7 "));
}

void setLiveCredits(PracticeHeroContent &card, const QString &plural,
                    std::optional<qint64> remaining, std::optional<qint64> total,
                    std::function<void()> start, const QString &startLabel,
                    const QString &spentLabel)
{
    const QString totalText = QString::number(total.value_or(0));
    // With a plural of "interviews", 2 of 5 gives "2 of 5 interviews left." and 0 of 5 gives "All
    // 5 interviews are used. Top up to take more." An unknown count names no number at all.
    if (!remaining)
        card.subtitle = QStringLiteral("Your microphone and speakers are checked first.");
    else if (*remaining != 0)
        card.subtitle = QString::number(*remaining) + QStringLiteral(" of ") + totalText + u' ' +
                        plural + QStringLiteral(" left.");
    else
        card.subtitle = QStringLiteral("All ") + totalText + u' ' + plural +
                        QStringLiteral(" are used. Top up to take more.");
    card.remaining = remaining;
    card.total = total;
    // The spent label needs both a count of exactly 0 and no handler. An empty `remaining` is not
    // equal to 0, so an unknown count keeps the start label.
    card.buttonLabel = start || remaining != 0 ? startLabel : spentLabel;
    // Stays after the label's choice, which tests `start`; once moved from, it could no longer be
    // relied on there.
    card.onPressed = std::move(start);
}

// Hides a record only when both ids are known and differ: 7 is listed for post 7 and when no post
// is active, but not for post 9. A record without a post is listed everywhere.
bool LiveSectionPage::listed(std::optional<qint64> recordPost, std::optional<qint64> activePost)
{
    return !recordPost || !activePost || *recordPost == *activePost;
}

LiveSectionPage::LiveSectionPage(LiveSectionSpec spec, QWidget *parent)
    : QWidget(parent), m_spec(std::move(spec))
{
    setObjectName(m_spec.key);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new KeyboardScrollArea(this);
    scroll->setObjectName(m_spec.key + QStringLiteral("-scroll"));
    outer->addWidget(scroll);

    auto *content = new QWidget;
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 24, 24, 32);
    auto *columnBox = new QWidget(content);
    columnBox->setMaximumWidth(kMaxWidth);
    columnBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column takes the full width up to kMaxWidth; past that, the stretches on both sides
    // share the rest and keep it centred.
    centre->addStretch(0);
    centre->addWidget(columnBox, 1, Qt::AlignTop);
    centre->addStretch(0);
    m_column = new QVBoxLayout(columnBox);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);

    m_noticeSlot = slotIn(columnBox);
    m_column->addWidget(m_noticeSlot);
    m_headerSlot = slotIn(columnBox);
    m_column->addWidget(m_headerSlot);
    m_heroSlot = slotIn(columnBox);
    m_column->addWidget(m_heroSlot);
    // Made once with an empty list; showDashboard() fills it through setExams() instead of
    // replacing it.
    m_exams = new UpcomingExams({}, m_spec.examKind, m_spec.examsTitle, columnBox);
    m_exams->setObjectName(m_spec.screen + QStringLiteral("-exams"));
    m_column->addWidget(m_exams);
    QWidget *steps = m_spec.howItWorks(columnBox);
    steps->setObjectName(QStringLiteral("how-it-works"));
    m_column->addWidget(steps);
    m_column->addSpacing(4);
    m_column->addWidget(textLabel(m_spec.historyHeading, TextStyles::title(), columnBox,
                                  QStringLiteral("history-heading")));
    // Must remain the last item, because setHistoryBody() inserts just before it.
    m_column->addStretch(1);
    scroll->setChild(content);
}

void LiveSectionPage::bindDashboard()
{
    zp::Container &c = zp::Container::of(parentWidget() ? parentWidget() : this);
    c.watch(dashboardProvider, this, [this](const zp::AsyncValue<Dashboard> &d) {
        std::optional<Dashboard> loaded;
        // A value that comes with an error is treated like no value, so the page then shows its
        // state without a dashboard.
        if (d.hasValue() && !d.hasError())
            loaded = d.value();
        // The lambda holds its own copy, because the step may run after the watcher's value is
        // gone; the pointer refers to that copy.
        whenIdle([this, loaded] { showDashboard(loaded ? &*loaded : nullptr); });
    });
    // Queued, so the flag turns true only once control is back in the event loop. A dashboard
    // delivered before that is shown at once and the page does not first appear empty.
    QMetaObject::invokeMethod(
        this, [this] { m_made = true; }, Qt::QueuedConnection);
}

void LiveSectionPage::whenIdle(std::function<void()> step)
{
    if (!m_made) {
        step();
        return;
    }
    // Later steps wait for the event loop, so widgets are not replaced in the middle of the code
    // that sent the change. With the page as context, a step still waiting when the page is
    // destroyed is dropped.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void LiveSectionPage::showDashboard(const Dashboard *dashboard)
{
    // Keeps a copy for start(), since the pointer is good only during this call.
    m_dashboard = dashboard ? std::optional(*dashboard) : std::nullopt;
    const PostPackage *post = dashboard ? dashboard->activePost() : nullptr;
    const std::optional<qint64> postId = post ? std::optional(post->id) : std::nullopt;
    // Compared before m_activePostId is overwritten; the answer is needed at the end of the
    // method.
    const bool postChanged = m_activePostId != postId;
    m_activePostId = postId;
    if (!m_noticePost || *m_noticePost != postId) {
        m_noticePost = postId;
        if (m_notices) {
            // Hidden at once so that the old and the new strip never show together, but deleted
            // later because one of its own handlers may still be running. The header and the start
            // card are replaced in the same way.
            m_notices->hide();
            m_notices->deleteLater();
        }
        m_notices = makeNoticeStrip(m_spec.screen, postId, m_noticeSlot);
        m_noticeSlot->layout()->addWidget(m_notices);
    }

    const QList<UpcomingExam> upcoming = dashboard ? dashboard->upcoming : QList<UpcomingExam>{};
    const QString headerFrom = headerInputs(post, upcoming);
    // An unchanged header is kept, which avoids flicker when a new dashboard differs only in other
    // parts.
    if (!m_header || headerFrom != m_headerMadeFrom) {
        m_headerMadeFrom = headerFrom;
        if (m_header) {
            m_header->hide();
            m_header->deleteLater();
        }
        m_header = new PageHeader(m_spec.title, post ? std::optional(*post) : std::nullopt,
                                  upcoming, m_headerSlot);
        m_header->setObjectName(m_spec.screen + QStringLiteral("-header"));
        m_headerSlot->layout()->addWidget(m_header);
    }

    std::optional<qint64> remaining;
    std::optional<qint64> total;
    if (dashboard) {
        const QuotaItem credits = m_spec.credits(*dashboard);
        remaining = credits.remaining;
        total = credits.total;
    }
    // The handler needs no place in this text, because it follows from the count alone: an unknown
    // count or 2 gives one, 0 gives none.
    const QString heroFrom = heroInputs(post, remaining, total);
    if (!m_hero || heroFrom != m_heroMadeFrom) {
        m_heroMadeFrom = heroFrom;
        // Withheld only when the count is known to be spent; without a dashboard it does
        // nothing.
        std::function<void()> handler;
        if (!remaining || *remaining >= 1)
            handler = [this] { start(); };
        if (m_hero) {
            m_hero->hide();
            m_hero->deleteLater();
        }
        m_hero = new PracticeHero(m_spec.startCard(post ? std::optional(post->name) : std::nullopt,
                                                   remaining, total, std::move(handler)),
                                  m_heroSlot);
        m_hero->setObjectName(m_spec.screen + QStringLiteral("-start-card"));
        m_hero->button()->setObjectName(m_spec.screen + QStringLiteral("-start"));
        m_heroSlot->layout()->addWidget(m_hero);
    }
    m_exams->setExams(upcoming);
    // New credits or exams alone leave the history as it is; only another active post shows it
    // anew.
    if (postChanged)
        showHistory();
}

void LiveSectionPage::start()
{
    // A second press while the lobby fades in would open a second lobby.
    if (!m_dashboard || m_entering)
        return;
    // Set before the task starts and cleared in enterAndRefresh() when the lobby has ended, so
    // presses in between are ignored.
    m_entering = true;
    startDetached(
        enterAndRefresh(QPointer<LiveSectionPage>(this), DashboardActions(this, *m_dashboard)),
        lcLiveSection(), "entering the lobby");
}

// Waits for as long as the lobby is open, and the page may be destroyed meanwhile. It therefore
// holds a QPointer, tests it again after the wait and reaches members only through it.
QCoro::Task<void> LiveSectionPage::enterAndRefresh(QPointer<LiveSectionPage> page,
                                                   DashboardActions actions)
{
    if (!page)
        co_return;
    co_await page->enterLobby(std::move(actions));
    // The lobby's route has ended, closed or replaced by the session.
    if (page) {
        page->m_entering = false;
        // Marks the list as outdated, so that a session just held can appear in it.
        if (page->m_historyProvider)
            Container::of(page).invalidate(*page->m_historyProvider);
    }
}

void LiveSectionPage::showHistoryLoading()
{
    // Recognises the spinner by the name given below, so the two must match. Keeping the present
    // one stops its animation from starting over on repeated loading states.
    if (m_historyBody && m_historyBody->objectName() == u"history-loading")
        return;
    auto *box = new QWidget(historyParent());
    box->setObjectName(QStringLiteral("history-loading"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 32, 0, 32);
    layout->addWidget(new BusySpinner(32, box), 0, Qt::AlignHCenter);
    setHistoryBody(box);
}

void LiveSectionPage::showHistoryFailure(const std::exception_ptr &error)
{
    setHistoryBody(textLabel(m_spec.failurePrefix + failureMessage(error), TextStyles::mutedBody(),
                             historyParent(), QStringLiteral("history-error")));
}

void LiveSectionPage::showHistoryRows(const QList<QWidget *> &rows)
{
    // No rows is a result of its own and gets a card with the spec's text, so it cannot be
    // mistaken for a list still loading.
    if (rows.isEmpty()) {
        auto *card = new AppCard(textLabel(m_spec.emptyText, TextStyles::mutedBody(), nullptr,
                                           QStringLiteral("history-empty-text")),
                                 historyParent());
        card->setObjectName(QStringLiteral("history-empty"));
        card->setProminent(true);
        card->setPadding(QMargins(20, 20, 20, 20));
        setHistoryBody(card);
        return;
    }
    auto *list = new QWidget(historyParent());
    list->setObjectName(QStringLiteral("history-rows"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (QWidget *row : rows) {
        // Cards from recordCard() come without a parent. The list takes them over here, and they
        // are deleted together with it.
        row->setParent(list);
        column->addWidget(row);
    }
    setHistoryBody(list);
}

QWidget *LiveSectionPage::recordCard(const LiveRecordRow &content, std::function<void()> onOpen)
{
    auto *card = new HoverCard;
    card->setObjectName(content.key);
    card->setOnTap(std::move(onOpen));
    card->setPadding(QMargins(16, 12, 16, 12));
    auto *body = new QWidget(card);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto *tile = new IconTile(content.icon, content.iconColour, 40, body);
    tile->setObjectName(QStringLiteral("record-icon"));
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        textLabel(content.title, TextStyles::label(), body, QStringLiteral("record-title")));
    texts->addWidget(
        textLabel(content.line, TextStyles::smallText(), body, QStringLiteral("record-line")));
    row->addLayout(texts, 1);
    // A missing mark changes text, size and colour together: the row's unscoredText in small muted
    // type instead of the number with " / 100".
    const std::optional<double> &mark = content.score;
    const QString scoreText =
        mark ? formatScore(mark) + QStringLiteral(" / 100") : content.unscoredText;
    const QColor scoreColour = mark ? markColour(*mark) : Palette::muted;
    auto *score = textLabel(
        scoreText, (mark ? TextStyles::label() : TextStyles::smallText()).withColour(scoreColour),
        body, QStringLiteral("record-score"));
    // The mark stays on one line, and the title column with its stretch of 1 gets the remaining
    // width.
    score->setWordWrap(false);
    row->addWidget(score, 0, Qt::AlignVCenter);
    row->addWidget(new IconGlyph(QStringLiteral("chevron_right"), Palette::muted, 18, body), 0,
                   Qt::AlignVCenter);
    card->setChild(body);
    return card;
}

QWidget *LiveSectionPage::historyParent() const
{
    // The column's layout sits on the centred box, so history widgets get that box as parent and
    // not the page itself.
    return m_column->parentWidget();
}

void LiveSectionPage::setHistoryBody(QWidget *body)
{
    // Takes the old body out before the new one goes in, so there is only one at a time. On the
    // first call the column holds eight items with the stretch at index 7; the body goes in at 7
    // and the stretch moves to 8.
    removeFromLayout(m_column, m_historyBody);
    m_historyBody = body;
    // Before the stretch.
    m_column->insertWidget(m_column->count() - 1, body);
}

} // namespace zp
