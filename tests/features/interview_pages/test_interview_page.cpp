// The shell's interview section: the start card by the credits, the lobby and what it makes
// stale, the next interview, and the past interviews of the active post.
#include "idle.h"
#include "pages_kit.h"
#include "section_rig.h"

#include "features/interview/interview_page.h"
#include "features/interview/interview_record_screen.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/plain_label.h"
#include "kit/widgets/share_bar.h"
#include "ui/upcoming_exams.h"

#include <QApplication>
#include <QRegularExpression>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

// QTest::addColumn and QFETCH carry these types through QMetaType, so they are declared here, at
// global scope and ahead of the tables that use them.
Q_DECLARE_METATYPE(std::optional<zp::QuotaItem>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(QList<std::optional<qint64>>)

namespace {

// The default post is 12, the one dashboardWith() makes active, so a record made without a post
// argument passes the page's filter. Passing std::nullopt gives a record with no post at all. The
// start time comes from pastRecord(), and recordRows() relies on it for its title.
InterviewRecord interview(qint64 id, std::optional<qint64> post = 12)
{
    return pastRecord<InterviewRecord>(id, post);
}

// Each count adds a question from the panel and a reply from the candidate, so 6 gives 12 turns
// but the record line is expected to say "6 answers". Zero gives an empty transcript.
QList<InterviewTurn> answers(int count)
{
    QList<InterviewTurn> turns;
    for (int i = 0; i < count; ++i) {
        turns << InterviewTurn{u"panel"_s, u"Why?"_s, std::nullopt};
        turns << InterviewTurn{u"candidate"_s, u"Because."_s, std::nullopt};
    }
    return turns;
}

// The object names of the visible history rows, in child order. Only direct children are read,
// because the widgets inside a row would otherwise be listed too. While the container is not
// visible the list is empty, which a polling comparison simply treats as not there yet.
QStringList rowKeys(QWidget *root)
{
    QStringList keys;
    QWidget *rows = findVisible(u"history-rows"_s, root);
    if (!rows)
        return keys;
    for (QWidget *w : rows->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w->isVisible())
            keys << w->objectName();
    }
    return keys;
}

} // namespace

// Drives InterviewPage through the rig that the base class makes anew for each test. A test fills
// the rig's backend first and calls open() afterwards, since the page's first fetches run during
// open() and read whatever the backend holds then. Later changes to the backend reach the page
// only through another fetch, which the fetch counters make visible.
class TestInterviewPage : public SectionTest {
    Q_OBJECT

private Q_SLOTS:
    // The credits are written as total, used and left, so {5, 2, 3} reads "3 of 5" and fills 3 / 5
    // = 0.6 of the bar. An empty "bar" means that no bar may be visible, which differs from a bar
    // with a share of 0.
    void startCard_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("active");
        QTest::addColumn<std::optional<QuotaItem>>("credits");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<std::optional<double>>("bar");

        // With "loaded" false the backend keeps no dashboard and its fetch throws, so "active" and
        // the credits of this row are never used.
        QTest::newRow("no dashboard: enabled, checks first")
            << false << true << std::optional<QuotaItem>() << u"Ready for the panel?"_s
            << u"Your microphone and speakers are checked first."_s << u"Start interview"_s << true
            << std::optional<double>();
        QTest::newRow("3 of 5 left")
            << true << true << std::optional(QuotaItem{5, 2, 3})
            << u"Interview for Computer Operator"_s << u"3 of 5 interviews left."_s
            << u"Start interview"_s << true << std::optional(0.6);
        QTest::newRow("1 of 5 fills a fifth")
            << true << true << std::optional(QuotaItem{5, 4, 1})
            << u"Interview for Computer Operator"_s << u"1 of 5 interviews left."_s
            << u"Start interview"_s << true << std::optional(0.2);
        QTest::newRow("none left") << true << true << std::optional(QuotaItem{5, 5, 0})
                                   << u"Interview for Computer Operator"_s
                                   << u"All 5 interviews are used. Top up to take more."_s
                                   << u"No interviews left"_s << false << std::optional(0.0);
        // With a total of 0 there is no share to work out, so the bar is left out, whereas 0 of 5
        // above still draws an empty one. The button is disabled in both cases.
        QTest::newRow("a total of 0 draws no bar")
            << true << true << std::optional(QuotaItem{0, 0, 0})
            << u"Interview for Computer Operator"_s
            << u"All 0 interviews are used. Top up to take more."_s << u"No interviews left"_s
            << false << std::optional<double>();
        // Without an active post the title falls back to the general question, but the credits
        // still count: 2 of 3 left fills two thirds.
        QTest::newRow("no active post") << true << false << std::optional(QuotaItem{3, 1, 2})
                                        << u"Ready for the panel?"_s << u"2 of 3 interviews left."_s
                                        << u"Start interview"_s << true << std::optional(2.0 / 3.0);
    }
    void startCard()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, active);
        QFETCH(std::optional<QuotaItem>, credits);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        QFETCH(std::optional<double>, bar);
        if (loaded)
            m_rig->backend.dashboard = dashboardWith(credits, std::nullopt, active);
        InterviewPage *page = m_rig->open<InterviewPage>();
        QVERIFY(page);
        checkStartCard(page, u"interview"_s, subtitle, title, label, enabled, u"Mock interview"_s);
        // A failed check inside checkStartCard() returns only from that helper, so the test has to
        // stop itself here before it reads more of the page.
        if (QTest::currentTestFailed())
            return;
        auto *credit = qobject_cast<ShareBar *>(findVisible(u"practice-hero-credits"_s, page));
        // Comparing presence first also protects the next step: when a share is expected, the bar
        // is known to exist before it is dereferenced.
        QCOMPARE(credit != nullptr, bar.has_value());
        if (bar)
            QCOMPARE(credit->share(), *bar);
    }

    // The posts stand for records 1, 2 and 3 in that order: one of the active post 12, one of post
    // 7 and one with no post. With post 12 active, record 2 drops out; with none active, nothing
    // is filtered.
    void historyOfTheActivePost_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QList<std::optional<qint64>>>("posts");
        QTest::addColumn<QStringList>("rows");
        const QList<std::optional<qint64>> posts{12, 7, std::nullopt};
        QTest::newRow("another post's record is hidden, one without a post shown")
            << true << posts << QStringList{u"interview-record-1"_s, u"interview-record-3"_s};
        QTest::newRow("without an active post every record is shown")
            << false << posts
            << QStringList{u"interview-record-1"_s, u"interview-record-2"_s,
                           u"interview-record-3"_s};
    }
    void historyOfTheActivePost()
    {
        QFETCH(bool, active);
        QFETCH(QList<std::optional<qint64>>, posts);
        QFETCH(QStringList, rows);
        m_rig->backend.dashboard = dashboardWith(QuotaItem{5, 0, 5}, std::nullopt, active);
        // Ids are the position plus one, which ties posts[1], the foreign post 7, to the key
        // "interview-record-2".
        for (int i = 0; i < posts.size(); ++i)
            m_rig->backend.interviews << interview(i + 1, posts[i]);
        InterviewPage *page = m_rig->open<InterviewPage>();
        QVERIFY(page);
        // open() waits only until the history's loading mark is gone, and the filter also needs
        // the dashboard, so the rows are polled until they match.
        QTRY_COMPARE(rowKeys(page), rows);
        QCOMPARE(textOf(u"history-heading"_s, page), u"Your previous interviews"_s);
    }

    // Durations are in seconds and shown as minutes and seconds: 1300 is 21 × 60 + 40, so "21:40",
    // and 95 is "01:35" with a leading zero. A missing duration or language leaves its part out
    // together with the separator. One answer takes the singular, none takes the plural.
    void recordLines_data()
    {
        QTest::addColumn<int>("answers");
        QTest::addColumn<std::optional<qint64>>("duration");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("nepali");
        QTest::addColumn<QString>("line");
        QTest::newRow("every part") << 6 << std::optional<qint64>(1300) << u"completed"_s << true
                                    << u"6 answers · 21:40 · Scored · Nepali"_s;
        QTest::newRow("one answer, no duration, unfinished")
            << 1 << std::optional<qint64>() << u"active"_s << false
            << u"1 answer · Unfinished · English"_s;
        QTest::newRow("no answers, ended early, no language")
            << 0 << std::optional<qint64>(95) << u"abandoned"_s << false
            << u"0 answers · 01:35 · Ended early"_s;
    }
    // Calls the page's static recordLine() directly, so no page is opened. No score is set on the
    // record, which shows that "Scored" follows from the status "completed" and not from a number.
    void recordLines()
    {
        QFETCH(int, answers);
        QFETCH(std::optional<qint64>, duration);
        QFETCH(QString, status);
        QFETCH(bool, nepali);
        QFETCH(QString, line);
        InterviewRecord r = interview(1);
        // The fetched int named "answers" hides the helper of the same name, so the leading :: is
        // needed to reach the function.
        r.transcript = ::answers(answers);
        r.durationSeconds = duration;
        r.status = status;
        // The table has no column for English: the expected line decides it. The row that ends
        // with "Ended early" matches neither branch and keeps the record's language unset.
        if (nepali)
            r.language = InterviewLanguage::nepali;
        else if (line.endsWith(u"English"_s))
            r.language = InterviewLanguage::english;
        QCOMPARE(InterviewPage::recordLine(r), line);
    }

    // The rows sit on the edges of the colour bands: 39.5 is still red, 40 is already amber and 75
    // already green. They also fix the number format, as 39.5 keeps its decimal while 40.0 is
    // written "40".
    void recordRows_data()
    {
        QTest::addColumn<std::optional<double>>("score");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("39.5 is red")
            << std::optional(39.5) << u"completed"_s << u"39.5 / 100"_s << Palette::red;
        QTest::newRow("40 is amber")
            << std::optional(40.0) << u"completed"_s << u"40 / 100"_s << Palette::amber;
        QTest::newRow("75 is green")
            << std::optional(75.0) << u"completed"_s << u"75 / 100"_s << Palette::green;
        QTest::newRow("not scored")
            << std::optional<double>() << u"abandoned"_s << u"Not scored"_s << Palette::muted;
    }
    void recordRows()
    {
        QFETCH(std::optional<double>, score);
        QFETCH(QString, status);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        m_rig->backend.dashboard = dashboardWith(QuotaItem{5, 0, 5}, std::nullopt);
        InterviewRecord r = interview(4);
        r.overallScore = score;
        r.status = status;
        m_rig->backend.interviews = {r};
        InterviewPage *page = m_rig->open<InterviewPage>();
        QVERIFY(page);
        QWidget *row = waitForVisible(u"interview-record-4"_s, 5000, page);
        QVERIFY(row);
        // The title is the start time from pastRecord(), 15:07 on 5 January 2025, in 12-hour form.
        // The row is the search root here, so only its own labels are read.
        QCOMPARE(textOf(u"record-title"_s, row), u"5 Jan 2025, 3:07 PM"_s);
        QCOMPARE(textOf(u"record-score"_s, row), text);
        QCOMPARE(colourOf(u"record-score"_s, row), colour);
    }

    // On failure the page puts its own sentence before the exception's message. The empty case
    // does have a record, but it belongs to post 7 while 12 is active, so emptiness must be judged
    // after filtering and not on the fetched list.
    void historyFailureAndEmpty_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("failure") << true << u"history-error"_s
                                 << u"Could not load your interviews. Too many requests."_s;
        QTest::newRow("empty") << false << u"history-empty-text"_s
                               << u"No interviews yet. Your first one will appear here."_s;
    }
    void historyFailureAndEmpty()
    {
        QFETCH(bool, fails);
        QFETCH(QString, key);
        QFETCH(QString, text);
        m_rig->backend.dashboard = dashboardWith(QuotaItem{5, 0, 5}, std::nullopt);
        if (fails)
            m_rig->backend.historyError = ApiException(u"Too many requests."_s, 429, false);
        else
            m_rig->backend.interviews = {interview(1, 7)}; // hidden by the filter
        InterviewPage *page = m_rig->open<InterviewPage>();
        QVERIFY(page);
        QTRY_COMPARE(textOf(key, page), text);
        // A failed or empty history must not block a new interview, so Start stays enabled in both
        // cases.
        QVERIFY(findVisible(u"interview-start"_s, page)->isEnabled());
    }

    // Follows Start to the lobby and back, using the backend's counters to tell when data is
    // fetched. The lobby is the rig's plain widget, whose factory records the room and post it was
    // given.
    void startOpensTheLobbyAndRefreshesWhenItEnds()
    {
        m_rig->backend.dashboard = dashboardWith(QuotaItem{5, 2, 3}, std::nullopt);
        InterviewPage *page = m_rig->open<InterviewPage>();
        QVERIFY(page);
        QTRY_VERIFY(findVisible(u"interview-start"_s, page)->isEnabled());
        // The dashboard's count is taken as it stands and later compared as one more, while the
        // history must have been fetched exactly once by now.
        const int dashboards = m_rig->backend.dashboardFetches;
        QCOMPARE(m_rig->backend.interviewFetches, 1);
        QVERIFY(click(u"interview-start"_s, page));
        QTRY_COMPARE(m_rig->nav->top()->objectName(), u"lobby"_s);
        QCOMPARE(m_rig->backend.lobbies.size(), 1);
        QCOMPARE(m_rig->backend.lobbies[0].first, LobbyRoom::interview);
        QCOMPARE(m_rig->backend.lobbies[0].second, std::optional<qint64>(12));
        // Nothing is fetched while the lobby is open.
        QVERIFY(m_rig->settled());
        // Pending work is run to its end before the counter is read, so that a fetch set off by
        // opening the lobby would have been counted.
        QVERIFY(runUntilIdle());
        QCOMPARE(m_rig->backend.interviewFetches, 1);
        // Changed while the lobby is still open, so row 5 can reach the page only through the
        // fetch that follows the pop.
        m_rig->backend.interviews = {interview(5)};
        QVERIFY(m_rig->nav->pop());
        QTRY_COMPARE(m_rig->backend.interviewFetches, 2);
        QTRY_COMPARE(m_rig->backend.dashboardFetches, dashboards + 1);
        // The interview that has just begun shows in the list fetched again.
        QVERIFY(waitForVisible(u"interview-record-5"_s, 5000, page));
    }

    // Two presses in a row must lead to one lobby: depth 2 is the home page and a single route
    // above it. The page must also accept Start again once that lobby has ended, or the last check
    // would stay at 1.
    void aSecondPressOpensNoSecondLobby()
    {
        m_rig->backend.dashboard = dashboardWith(QuotaItem{5, 2, 3}, std::nullopt);
        InterviewPage *page = m_rig->open<InterviewPage>();
        QVERIFY(page);
        QTRY_VERIFY(findVisible(u"interview-start"_s, page)->isEnabled());
        auto *button = qobject_cast<AppButton *>(findVisible(u"interview-start"_s, page));
        // Both clicks go to the button found beforehand, so the second does not depend on finding
        // it by key again after the first.
        QVERIFY(click(button));
        QVERIFY(click(button));
        QTRY_COMPARE(m_rig->nav->depth(), 2);
        QCOMPARE(m_rig->backend.lobbies.size(), 1);
        QVERIFY(m_rig->settled());
        QVERIFY(m_rig->nav->pop());
        QTRY_COMPARE(m_rig->backend.interviewFetches, 2);
        // Back on the page, Start opens the lobby again.
        QTRY_VERIFY(findVisible(u"interview-start"_s, page));
        QVERIFY(click(u"interview-start"_s, page));
        QTRY_COMPARE(m_rig->backend.lobbies.size(), 2);
    }

    void windowClosesWithTheLobbyOpen()
    {
        // The navigator ends the lobby's route as it goes, and the dashboard and history are
        // invalidated while the window is being torn down.
        m_rig->backend.dashboard = dashboardWith(QuotaItem{5, 2, 3}, std::nullopt);
        InterviewPage *page = m_rig->open<InterviewPage>();
        QVERIFY(page);
        QTRY_VERIFY(findVisible(u"interview-start"_s, page)->isEnabled());
        QVERIFY(click(u"interview-start"_s, page));
        QTRY_COMPARE(m_rig->nav->depth(), 2);
        QVERIFY(m_rig->settled());
        // SectionRig lists SectionParts before NavigatorWindow among its bases, so the window is
        // destroyed first and the backend is still alive for anything fetched during teardown.
        // With the rig gone, cleanup() skips its settled check.
        m_rig.reset();
    }

    // Checks widget identity, not just text: a refetch that brings equal data must leave the start
    // card and header as the same objects, and changed credits must show while the header still
    // stays.
    void sameDashboardAgainKeepsTheCardsNewCreditsRemakeThem()
    {
        m_rig->backend.dashboard = dashboardWith(QuotaItem{5, 2, 3}, std::nullopt);
        InterviewPage *page = m_rig->open<InterviewPage>();
        QVERIFY(page);
        QTRY_COMPARE(textOf(u"interview-credits"_s, page), u"3 of 5 interviews left."_s);
        // QPointers are held because a new widget could be allocated at a deleted one's address,
        // and raw pointers would then compare equal by chance.
        const QPointer<QWidget> hero = findVisible(u"interview-start-card"_s, page);
        const QPointer<QWidget> header = findVisible(u"interview-header"_s, page);
        QVERIFY(hero && header);
        m_rig->container->invalidate(dashboardProvider);
        QTRY_COMPARE(m_rig->backend.dashboardFetches, 2);
        // The counter rises when a fetch begins, before its result is delivered, so the page is
        // given time to take the result before its widgets are compared.
        QVERIFY(runUntilIdle());
        QCOMPARE(findVisible(u"interview-start-card"_s, page), hero.data());
        QCOMPARE(findVisible(u"interview-header"_s, page), header.data());

        m_rig->backend.dashboard = dashboardWith(QuotaItem{5, 3, 2}, std::nullopt);
        m_rig->container->invalidate(dashboardProvider);
        QTRY_COMPARE(textOf(u"interview-credits"_s, page), u"2 of 5 interviews left."_s);
        // Only the header is held to the same widget here; the start card carries the credits and
        // may be another object by now.
        QCOMPARE(findVisible(u"interview-header"_s, page), header.data());
    }

    // The backend is left without a dashboard, so its fetch throws and no active post is known.
    // Start is enabled in that state, yet pressing it must open nothing.
    void startWithoutDashboardDoesNothing()
    {
        InterviewPage *page = m_rig->open<InterviewPage>();
        QVERIFY(page);
        QTRY_COMPARE(textOf(u"interview-credits"_s, page),
                     u"Your microphone and speakers are checked first."_s);
        QVERIFY(click(u"interview-start"_s, page));
        // An unwanted lobby could open later than the click, so all pending work runs before the
        // depth, 1 for the home page alone, is checked.
        QVERIFY(runUntilIdle());
        QCOMPARE(m_rig->nav->depth(), 1);
        QVERIFY(m_rig->backend.lobbies.isEmpty());
    }

    // Two records are served and the second is clicked, so a row that opened the first record
    // regardless of its key would fail.
    void rowOpensItsRecord()
    {
        m_rig->backend.dashboard = dashboardWith(QuotaItem{5, 0, 5}, std::nullopt);
        m_rig->backend.interviews = {interview(8), interview(9)};
        InterviewPage *page = m_rig->open<InterviewPage>();
        QVERIFY(page);
        checkRowOpens<InterviewRecordScreen>(page, u"interview-record-9"_s, 9);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_rig->settled());
        QVERIFY(m_rig->nav->pop());
        QTRY_COMPARE(m_rig->nav->depth(), 1);
        // Coming back from a record fetches nothing, unlike coming back from the lobby, since
        // reading a record changes neither the history nor the credits.
        QCOMPARE(m_rig->backend.interviewFetches, 1);
    }

    // dashboardWith() adds one upcoming exam for each kind listed. The page is to keep only those
    // of the interview kind, so computer and interview together give one row and discussion alone
    // gives none.
    void nextInterview_data()
    {
        QTest::addColumn<QList<ExamKind>>("upcoming");
        QTest::addColumn<int>("rows");
        QTest::newRow("an interview exam")
            << QList<ExamKind>{ExamKind::computer, ExamKind::interview} << 1;
        QTest::newRow("only other kinds") << QList<ExamKind>{ExamKind::discussion} << 0;
    }
    void nextInterview()
    {
        QFETCH(QList<ExamKind>, upcoming);
        QFETCH(int, rows);
        m_rig->backend.dashboard = dashboardWith(QuotaItem{5, 0, 5}, std::nullopt, true, upcoming);
        InterviewPage *page = m_rig->open<InterviewPage>();
        QVERIFY(page);
        // Looked up with findChild() and not findVisible(), because the widget must exist even
        // when it has no rows and is hidden.
        auto *exams = page->findChild<UpcomingExams *>(u"interview-exams"_s);
        QVERIFY(exams);
        QTRY_COMPARE(exams->rowCount(), rows);
        QCOMPARE(exams->isVisible(), rows > 0);
    }

    // One scored record with all its parts and one that ended early without a post, which the
    // active post's filter lets through, so the picture shows both kinds of row.
    void screenshot()
    {
        m_rig->backend.dashboard =
            dashboardWith(QuotaItem{5, 2, 3}, std::nullopt, true, {ExamKind::interview});
        InterviewRecord scored = interview(2);
        scored.overallScore = 72;
        scored.durationSeconds = 1300;
        scored.language = InterviewLanguage::nepali;
        scored.transcript = answers(6);
        InterviewRecord early = interview(1, std::nullopt);
        early.status = u"abandoned"_s;
        early.durationSeconds = 95;
        m_rig->backend.interviews = {scored, early};
        // pageShot() opens the page itself, so the backend has to be complete before this call. It
        // waits for record 1, the last one in the list, before saving.
        QVERIFY(pageShot<InterviewPage>(1350, u"interview-record-1"_s, u"interview-page"_s));
    }
};

QTEST_MAIN(TestInterviewPage)
#include "test_interview_page.moc"
