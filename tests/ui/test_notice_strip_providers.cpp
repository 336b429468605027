/*
 * Runs the notice strip made by makeNoticeStrip against a provider container, from the fetch to
 * the bars, the opened link and the set of closed notices. Overrides replace the notice source and
 * the URL opener, and each test attaches its container to the page before it makes a strip on that
 * page. The notices arrive asynchronously, so the tests wait for the bar count before they click
 * anything.
 */
#include "data/list_providers.h"
#include "data/providers.h"
#include "fake_clock.h"
#include "fake_url_opener.h"
#include "fake_xdg_open.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "services/system_opener.h"
#include "ui/notice_strip.h"
#include "ui_kit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

using namespace zp;

namespace {

// The queries servedNotices has received, oldest first. It is a global because that plain function
// has nowhere else to keep them, and init() empties it so that each test counts from zero.
QList<NoticeQuery> g_asked;

// Gives the same two notices whatever the query, so differences between strips come from the
// strips and the closed set. Only notice 1 has a link. The query is taken by value, which keeps it
// alive in the coroutine's own frame.
QCoro::Task<QList<AppNotice>> servedNotices(zp::Ref, NoticeQuery query)
{
    g_asked.append(query);
    co_return QList<AppNotice>{AppNotice{1, QStringLiteral("Exam date moved"), NoticeLevel::warning,
                                         QStringLiteral("Read more"),
                                         QStringLiteral("https://example.org/notice")},
                               AppNotice{2, QStringLiteral("New sets added"), NoticeLevel::info,
                                         std::nullopt, std::nullopt}};
}

} // namespace

class TestNoticeStripProviders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        g_asked.clear();
    }

    void fetchesClosesAndOpensThroughTheProviders()
    {
        QList<QUrl> opened;
        std::vector<zp::Override> overrides;
        overrides.push_back(noticesProvider.overrideWith(&servedNotices));
        overrides.push_back(urlOpenerProvider.overrideWithValue(
            zp::test::recordingUrlOpener([&opened](const QUrl &url) { opened.append(url); })));
        zp::Container container(std::move(overrides));
        QWidget page;
        container.attach(&page);
        NoticeStrip *strip = makeNoticeStrip(QStringLiteral("dashboard"), 12, &page);
        page.resize(800, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The bars appear only once the event loop has run the fetch, so this check retries
        // instead of comparing once.
        QTRY_COMPARE(strip->barCount(), 2);
        QCOMPARE(g_asked.size(), 1);
        // The id and the strip's name must both reach the query as they were given to
        // makeNoticeStrip.
        QCOMPARE(g_asked[0], (NoticeQuery{12, QStringLiteral("dashboard")}));

        QVERIFY(zp::test::click(QStringLiteral("notice-link-1"), &page));
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/notice"))});

        QVERIFY(zp::test::click(QStringLiteral("notice-close-1"), &page));
        QTRY_COMPARE(strip->barCount(), 1);
        // Closing has to write the id to the shared provider and not just drop the bar, or the
        // second strip below would show the notice again.
        QVERIFY(container.read(closedNoticesProvider).contains(1));

        // Another strip in the same run keeps the closed notice hidden.
        NoticeStrip *again = makeNoticeStrip(QStringLiteral("computer"), std::nullopt, &page);
        // The source still serves both notices, so a count of 1 shows that the new strip took the
        // closed set into account.
        QTRY_COMPARE(again->barCount(), 1);
        QCOMPARE(g_asked.last(), (NoticeQuery{std::nullopt, QStringLiteral("computer")}));
    }

    // The desktop's own opener, whose xdg-open finds no browser (it exits 4): the link says so.
    void aLinkThatDoesNotOpenIsTold()
    {
        // Stands in for xdg-open for the whole test and exits with code 4, so the real openUrl
        // runs without starting a browser.
        const zp::test::FakeXdgOpen fake(4);
        zp::test::FakeClock clock(QDateTime::currentDateTime());
        std::vector<zp::Override> overrides;
        overrides.push_back(noticesProvider.overrideWith(&servedNotices));
        overrides.push_back(urlOpenerProvider.overrideWithValue(
            UrlOpener([](const QUrl &url) { return openUrl(url); })));
        zp::Container container(std::move(overrides));
        QWidget page;
        container.attach(&page);
        auto *snacks = new SnackHost(&page, clock);
        NoticeStrip *strip = makeNoticeStrip(QStringLiteral("dashboard"), 12, &page);
        page.resize(800, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(strip->barCount(), 2);
        QVERIFY(zp::test::click(QStringLiteral("notice-link-1"), &page));
        // The failure is known only after the started process has ended, so the message is waited
        // for.
        QTRY_VERIFY(snacks->isShowing());
        QCOMPARE(snacks->currentText(), QStringLiteral("The page could not be opened."));
        // Comparing the whole list shows that the opener ran once, with the complete URL as its
        // only argument, and was not tried again after failing.
        QCOMPARE(fake.runs(), QStringList{QStringLiteral("xdg-open https://example.org/notice")});
    }
};

QTEST_MAIN(TestNoticeStripProviders)
#include "test_notice_strip_providers.moc"
