// The interview and discussion sections against the development backend with the real client:
// its notices, credits and stored sessions, a record opened from the list, and the history
// fetched again when the lobby's route ends.
#include "api_fixture.h"
#include "lobby_stand_in.h"
#include "navigator_window.h"
#include "recording_printer.h"
#include "ui_kit.h"

#include "app/screen_wiring.h"
#include "features/discussion/discussion_page.h"
#include "features/discussion/discussion_record_screen.h"
#include "features/interview/interview_page.h"
#include "features/interview/interview_record_screen.h"
#include "features/live/score_bar_row.h"
#include "features/shell/section_pages.h"
#include "kit/theme.h"
#include "kit/widgets/print_button.h"
#include "services/paper_printer_provider.h"
#include "ui/notice_strip.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <type_traits>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

class TestSectionsBackend : public QObject {
    Q_OBJECT
    std::shared_ptr<RecordingPrinter> m_printer;
    std::unique_ptr<ApiBackend> m_backend;
    std::unique_ptr<NavigatorWindow> m_shown;

    // The section's page as the shell makes it.
    template <class Page> Page *open()
    {
        const Section section =
            std::is_same_v<Page, InterviewPage> ? Section::interview : Section::discussion;
        auto *page = qobject_cast<Page *>(makeSectionPage(section, m_shown->home));
        if (!page)
            return nullptr;
        m_shown->home->layout()->addWidget(page);
        m_shown->window->show();
        if (!QTest::qWaitForWindowExposed(m_shown->window.get()))
            return nullptr;
        return page;
    }

    qsizetype fetches(const char *path) const
    {
        return m_backend->requests(QString::fromLatin1(path));
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        m_printer = std::make_shared<RecordingPrinter>();
        BackendOptions options;
        options.overrides.push_back(
            paperPrinterProvider.overrideWithValue(std::shared_ptr<PaperPrinter>(m_printer)));
        options.overrides.push_back(lobbyStandInOverride());
        for (Override &o : screenOverrides())
            options.overrides.push_back(std::move(o));
        m_backend = std::make_unique<ApiBackend>(std::move(options));
        QVERIFY(m_backend->signIn());
        m_shown = std::make_unique<NavigatorWindow>(
            m_backend->c(), NavigatorWindow::Hosts{&m_backend->clock, true});
        m_shown->window->resize(1100, 1100);
    }
    void cleanup()
    {
        if (m_shown)
            QVERIFY(m_shown->settled());
        m_shown.reset();
        m_backend.reset();
    }

    void interviewSection()
    {
        InterviewPage *page = open<InterviewPage>();
        QVERIFY(page);
        QVERIFY(waitForVisible(u"interview-record-71"_s, 5000, page));
        // The seeded record without a post is listed beside the active post's.
        QVERIFY(findVisible(u"interview-record-70"_s, page));
        QCOMPARE(textOf(u"record-line"_s, findVisible(u"interview-record-71"_s, page)),
                 u"2 answers · 18:00 · Scored · Nepali"_s);
        QCOMPARE(textOf(u"record-score"_s, findVisible(u"interview-record-71"_s, page)),
                 u"51 / 100"_s);
        QTRY_COMPARE(textOf(u"interview-credits"_s, page), u"2 of 3 interviews left."_s);
        QTRY_COMPARE(page->findChild<NoticeStrip *>()->barCount(), 1);
        const QList<dev::Request> asked = m_backend->server.log("GET", u"/me/interview-sessions"_s);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].query.queryItemValue(u"limit"_s), u"30"_s);
        QVERIFY(waitUntilLaidOut(m_shown->window.get()));
        QVERIFY(!saveScreenshot(m_shown->window.get(), u"interview-page-backend"_s).isEmpty());

        QVERIFY(click(u"interview-record-71"_s, page));
        QTRY_VERIFY(qobject_cast<InterviewRecordScreen *>(m_shown->nav->top()));
        QWidget *record = m_shown->nav->top();
        auto *overall = qobject_cast<ScoreBarRow *>(findVisible(u"score-overall"_s, record));
        QVERIFY(overall);
        QCOMPARE(overall->valueText(), u"51"_s);
        QVERIFY(findVisible(u"review-2"_s, record));
        QCOMPARE(textOf(u"review-question"_s, findVisible(u"review-2"_s, record)), u"Answer 2"_s);
        auto *print = qobject_cast<PrintButton *>(findVisible(u"record-print"_s, record));
        QVERIFY(print);
        QSignalSpy printed(print, &PrintButton::printFinished);
        QVERIFY(click(print));
        QTRY_COMPARE(printed.size(), 1);
        QCOMPARE(m_printer->shown.value(0), u"Mock_interview_71"_s);
        QVERIFY(m_printer->shown.value(1).contains(u"Why this post?"_s));
        QVERIFY(m_shown->settled());
        QVERIFY(waitUntilLaidOut(m_shown->window.get()));
        QVERIFY(!saveScreenshot(m_shown->window.get(), u"interview-record-backend"_s).isEmpty());
        QVERIFY(m_shown->nav->pop());
        QTRY_COMPARE(m_shown->nav->depth(), 1);
        // Closing a record fetches nothing.
        QCOMPARE(fetches("/me/interview-sessions"), 1);
    }

    void lobbyRouteEndRefreshesTheHistory()
    {
        InterviewPage *page = open<InterviewPage>();
        QVERIFY(page);
        QVERIFY(waitForVisible(u"interview-record-71"_s, 5000, page));
        // The page is built again when the dashboard comes: its buttons are those of after.
        QTRY_COMPARE(textOf(u"interview-credits"_s, page), u"2 of 3 interviews left."_s);
        QTRY_VERIFY(findVisible(u"interview-start"_s, page));
        const qsizetype dashboards = fetches("/me/dashboard");
        QVERIFY(click(u"interview-start"_s, page));
        QTRY_COMPARE(m_shown->nav->depth(), 2);
        QVERIFY(m_shown->settled());
        QVERIFY(m_shown->nav->pop());
        QTRY_COMPARE(fetches("/me/interview-sessions"), 2);
        QTRY_COMPARE(fetches("/me/dashboard"), dashboards + 1);
        QVERIFY(waitForVisible(u"interview-record-71"_s, 5000, page));
    }

    void discussionSection()
    {
        DiscussionPage *page = open<DiscussionPage>();
        QVERIFY(page);
        // The rows are built again when the dashboard comes: take those of after.
        QTRY_COMPARE(textOf(u"discussion-credits"_s, page), u"1 of 2 group discussions left."_s);
        QWidget *row = waitForVisible(u"discussion-record-81"_s, 5000, page);
        QVERIFY(row);
        QVERIFY(findVisible(u"discussion-record-80"_s, page));
        QCOMPARE(textOf(u"record-title"_s, row), u"Digital services in local government"_s);
        QCOMPARE(m_backend->server.log("GET", u"/me/discussion-sessions"_s)
                     .value(0)
                     .query.queryItemValue(u"limit"_s),
                 u"30"_s);

        QVERIFY(click(row));
        QTRY_VERIFY(qobject_cast<DiscussionRecordScreen *>(m_shown->nav->top()));
        QWidget *record = m_shown->nav->top();
        QVERIFY(findVisible(u"discussion-scores"_s, record));
        QVERIFY(findVisible(u"coverage-card"_s, record));
        QCOMPARE(textOf(u"share-line"_s, record),
                 u"Share of the group's talk: 17%  ·  a fair share is 25%"_s);
        QVERIFY(m_shown->settled());
        QVERIFY(waitUntilLaidOut(m_shown->window.get()));
        QVERIFY(!saveScreenshot(m_shown->window.get(), u"discussion-record-backend"_s).isEmpty());
    }
};

QTEST_MAIN(TestSectionsBackend)
#include "test_sections_backend.moc"
