// The shell's discussion section: where it differs from the interview section (texts, credits,
// rows, statuses) and its own lobby and records.
#include "../interview_pages/pages_kit.h"
#include "../interview_pages/section_rig.h"

#include "features/discussion/discussion_page.h"
#include "features/discussion/discussion_record_screen.h"
#include "kit/theme.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/plain_label.h"
#include "ui/upcoming_exams.h"

#include <QApplication>
#include <QRegularExpression>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

// QTest stores data columns and hands them to QFETCH through Qt's meta-type system, which is how
// these optionals travel from the _data functions to the tests.
Q_DECLARE_METATYPE(std::optional<zp::QuotaItem>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Post 12 is the one the page under test works for: the lobby opened from it is asked for 12. A
// record made with the default therefore belongs in the page's list, while a test that wants a
// foreign record passes another post.
DiscussionRecord discussion(qint64 id, std::optional<qint64> post = 12)
{
    return pastRecord<DiscussionRecord>(id, post);
}

// The list starts with a turn by the chair, and the argument counts only the candidate's own turns
// after it. spoke(3) gives four turns and spoke(0) still gives one, so a line that counted the
// whole transcript would be one too high.
QList<DiscussionTurn> spoke(int times)
{
    QList<DiscussionTurn> turns{DiscussionTurn{u"chair"_s, u"Chair"_s, u"Begin."_s}};
    for (int i = 0; i < times; ++i)
        turns << DiscussionTurn{u"you"_s, QString(), u"A point."_s};
    return turns;
}

} // namespace

// The tests fill the rig's backend first and open the page afterwards, because the page loads its
// dashboard and history from there. Data set after open() could miss that first load.
class TestDiscussionPage : public SectionTest {
    Q_OBJECT

private Q_SLOTS:
    // The quota numbers read as total, used and left: {3, 1, 2} becomes "2 of 3", and {3, 3, 0}
    // disables the button and changes its label. With no dashboard the card falls back to a
    // general title, and the button stays enabled.
    void startCard_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<std::optional<QuotaItem>>("credits");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no dashboard")
            << false << std::optional<QuotaItem>() << u"Ready to join the group?"_s
            << u"Your microphone and speakers are checked first."_s << u"Start discussion"_s
            << true;
        QTest::newRow("2 of 3 left")
            << true << std::optional(QuotaItem{3, 1, 2})
            << u"Group discussion for Computer Operator"_s << u"2 of 3 group discussions left."_s
            << u"Start discussion"_s << true;
        QTest::newRow("none left reads no credits left")
            << true << std::optional(QuotaItem{3, 3, 0})
            << u"Group discussion for Computer Operator"_s
            << u"All 3 group discussions are used. Top up to take more."_s << u"No credits left"_s
            << false;
    }
    void startCard()
    {
        QFETCH(bool, loaded);
        QFETCH(std::optional<QuotaItem>, credits);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        // The first quota is the interview one. Its 5 differs from the discussion's 3, so a card
        // that read the wrong quota would show the wrong numbers.
        if (loaded)
            m_rig->backend.dashboard = dashboardWith(QuotaItem{5, 0, 5}, credits);
        DiscussionPage *page = m_rig->open<DiscussionPage>();
        QVERIFY(page);
        checkStartCard(page, u"discussion"_s, subtitle, title, label, enabled,
                       u"Group discussion"_s);
    }

    // Durations are in seconds and print as minutes and seconds: 1500 gives 25:00 and 60 gives
    // 01:00. A missing duration drops out together with its separator instead of printing as zero.
    // One contribution takes the singular, none takes the plural.
    void recordLines_data()
    {
        QTest::addColumn<int>("spoke");
        QTest::addColumn<std::optional<qint64>>("duration");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("two spaces after the date, one later")
            << 3 << std::optional<qint64>(1500) << u"completed"_s
            << u"5 Jan 2025, 3:07 PM  ·  3 contributions · 25:00 · Marked · Nepali"_s;
        QTest::newRow("one contribution, unfinished, no duration")
            << 1 << std::optional<qint64>() << u"active"_s
            << u"5 Jan 2025, 3:07 PM  ·  1 contribution · Unfinished · Nepali"_s;
        QTest::newRow("none, ended early")
            << 0 << std::optional<qint64>(60) << u"abandoned"_s
            << u"5 Jan 2025, 3:07 PM  ·  0 contributions · 01:00 · Ended early · Nepali"_s;
    }
    void recordLines()
    {
        QFETCH(int, spoke);
        QFETCH(std::optional<qint64>, duration);
        QFETCH(QString, status);
        QFETCH(QString, line);
        DiscussionRecord r = discussion(1);
        // The fetched column hides the helper of the same name, so the leading :: is needed to
        // reach the function.
        r.transcript = ::spoke(spoke);
        r.durationSeconds = duration;
        r.status = status;
        r.language = InterviewLanguage::nepali;
        // recordLine is static and works from the record alone, so no page is opened here.
        QCOMPARE(DiscussionPage::recordLine(r), line);
    }

    // The two cases cover both optional fields, set and unset: a missing topic falls back to
    // "Group discussion", and a missing score reads "Not marked" in the muted colour instead of a
    // number.
    void rows_data()
    {
        QTest::addColumn<std::optional<QString>>("topic");
        QTest::addColumn<std::optional<double>>("score");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("scoreText");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("a topic and a score")
            << std::optional<QString>(u"Fiscal federalism"_s) << std::optional(39.5)
            << u"Fiscal federalism"_s << u"39.5 / 100"_s << Palette::red;
        QTest::newRow("no topic, not marked")
            << std::optional<QString>() << std::optional<double>() << u"Group discussion"_s
            << u"Not marked"_s << Palette::muted;
    }
    void rows()
    {
        QFETCH(std::optional<QString>, topic);
        QFETCH(std::optional<double>, score);
        QFETCH(QString, title);
        QFETCH(QString, scoreText);
        QFETCH(QColor, colour);
        m_rig->backend.dashboard = dashboardWith(QuotaItem{}, QuotaItem{3, 0, 3});
        DiscussionRecord r = discussion(5);
        r.topicTitle = topic;
        r.overallScore = score;
        // Another post's record stays out of the list.
        m_rig->backend.discussions = {r, discussion(6, 7)};
        DiscussionPage *page = m_rig->open<DiscussionPage>();
        QVERIFY(page);
        QWidget *row = waitForVisible(u"discussion-record-5"_s, 5000, page);
        QVERIFY(row);
        // Checked only after row 5 has appeared. Before that the list might still be empty, and
        // the absence of row 6 would prove nothing.
        QVERIFY(!findVisible(u"discussion-record-6"_s, page));
        // The label names are the same in each row, so the search starts from the row and not from
        // the page.
        QCOMPARE(textOf(u"record-title"_s, row), title);
        QCOMPARE(textOf(u"record-score"_s, row), scoreText);
        QCOMPARE(colourOf(u"record-score"_s, row), colour);
        QCOMPARE(textOf(u"history-heading"_s, page), u"Your previous discussions"_s);
    }

    // The failure text is the page's own sentence followed by the message of the exception, here
    // "No internet connection." The empty case leaves the backend's discussions unset and expects
    // a different label, which is why the label's name is a column too.
    void historyFailureAndEmpty_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("failure") << true << u"history-error"_s
                                 << u"Could not load your discussions. No internet connection."_s;
        QTest::newRow("empty") << false << u"history-empty-text"_s
                               << u"No discussions yet. Your first one will appear here."_s;
    }
    void historyFailureAndEmpty()
    {
        QFETCH(bool, fails);
        QFETCH(QString, key);
        QFETCH(QString, text);
        if (fails)
            m_rig->backend.historyError =
                ApiException(u"No internet connection."_s, std::nullopt, true);
        DiscussionPage *page = m_rig->open<DiscussionPage>();
        QVERIFY(page);
        // The history arrives after the page has opened, so the text is polled.
        QTRY_COMPARE(textOf(key, page), text);
    }

    void startOpensTheDiscussionLobby()
    {
        m_rig->backend.dashboard = dashboardWith(QuotaItem{}, QuotaItem{3, 1, 2});
        DiscussionPage *page = m_rig->open<DiscussionPage>();
        QVERIFY(page);
        QTRY_VERIFY(findVisible(u"discussion-start"_s, page)->isEnabled());
        QVERIFY(click(u"discussion-start"_s, page));
        QTRY_COMPARE(m_rig->nav->top()->objectName(), u"lobby"_s);
        QCOMPARE(m_rig->backend.lobbies.size(), 1);
        QCOMPARE(m_rig->backend.lobbies[0].first, LobbyRoom::discussion);
        QCOMPARE(m_rig->backend.lobbies[0].second, std::optional<qint64>(12));
        // Opening the page fetches the history once. Coming back from the lobby fetches it again,
        // making two, so a discussion just finished can show up in the list. The pop waits until
        // the rig has settled.
        QCOMPARE(m_rig->backend.discussionFetches, 1);
        QVERIFY(m_rig->settled());
        QVERIFY(m_rig->nav->pop());
        QTRY_COMPARE(m_rig->backend.discussionFetches, 2);
        // The interview history is not this page's.
        QCOMPARE(m_rig->backend.interviewFetches, 0);
    }

    void rowOpensItsRecord()
    {
        m_rig->backend.dashboard = dashboardWith(QuotaItem{}, QuotaItem{3, 1, 2});
        m_rig->backend.discussions = {discussion(81)};
        DiscussionPage *page = m_rig->open<DiscussionPage>();
        QVERIFY(page);
        // The id 81 appears twice: in the name of the row to press and as the record the opened
        // screen must be for.
        checkRowOpens<DiscussionRecordScreen>(page, u"discussion-record-81"_s, 81);
    }

    // The dashboard holds one upcoming exam of each kind. A single row shows that the interview
    // was filtered out; without the filter there would be two.
    void nextDiscussion()
    {
        m_rig->backend.dashboard = dashboardWith(QuotaItem{}, QuotaItem{3, 1, 2}, true,
                                                 {ExamKind::interview, ExamKind::discussion});
        DiscussionPage *page = m_rig->open<DiscussionPage>();
        QVERIFY(page);
        auto *exams = page->findChild<UpcomingExams *>(u"discussion-exams"_s);
        QVERIFY(exams);
        QTRY_COMPARE(exams->rowCount(), 1);
    }

    // The two records differ as much as possible so that one picture covers both looks: a marked
    // one with a score, a duration and contributions, and one ended early after 240 seconds, with
    // a Devanagari title and no post at all.
    void screenshot()
    {
        m_rig->backend.dashboard =
            dashboardWith(QuotaItem{}, QuotaItem{3, 1, 2}, true, {ExamKind::discussion});
        DiscussionRecord marked = discussion(2);
        marked.topicTitle = u"Digital services in local government"_s;
        marked.overallScore = 68;
        marked.durationSeconds = 1500;
        marked.language = InterviewLanguage::nepali;
        marked.transcript = spoke(3);
        DiscussionRecord early = discussion(1, std::nullopt);
        early.topicTitle = u"सङ्घीयता र स्थानीय सरकार"_s;
        early.status = u"abandoned"_s;
        early.durationSeconds = 240;
        m_rig->backend.discussions = {marked, early};
        QVERIFY(pageShot<DiscussionPage>(1450, u"discussion-record-1"_s, u"discussion-page"_s));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included at the end, after the
// full class definition.
QTEST_MAIN(TestDiscussionPage)
#include "test_discussion_page.moc"
