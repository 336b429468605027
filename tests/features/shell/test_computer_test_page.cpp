// The computer section's page: its part tabs bound to the shell's stored tab, the practical
// tab's states, and the header and exams that work without a dashboard.
#include "../dashboard/actions_fixture.h"

#include "features/dashboard/package_list.h"
#include "features/shell/computer_test_page.h"
#include "features/shell/shell_state.h"
#include "features/shell/tab_chip.h"
#include "kit/widgets/app_button.h"
#include "ui/upcoming_exams.h"

#include <QtTest>

using namespace zp;
using namespace zp::test;

// Lets the enum be stored in a QVariant, which the data column in chips_data and QFETCH need.
Q_DECLARE_METATYPE(ComputerTab)

class TestComputerTestPage : public ActionsSuite {
    Q_OBJECT

public:
    TestComputerTestPage() : ActionsSuite(Start::withoutDashboard) {}

private:
    // Puts the page into the fixture's home widget, which owns it from then on. Call it once per
    // test: a widget that already has a layout does not accept a second one. Scripted answers and
    // changes of the stored tab that the page should start with have to be set up before this
    // call.
    ComputerTestPage *open()
    {
        auto *page = new ComputerTestPage(m_f->home);
        m_f->home->setLayout(new QVBoxLayout);
        m_f->home->layout()->addWidget(page);
        return page;
    }
    // Returns a copy of the state as it is now, so call it again after each click instead of
    // keeping the result.
    ShellState shell() { return m_f->backend->c().read(shellProvider); }
    // The tests rely on a null result for a widget that is not on show, as in
    // !visible("packages-list").
    QWidget *visible(const char *key)
    {
        return findVisible(QString::fromUtf8(key), m_f->window.get());
    }
    // Sets the answer for the dashboard request. Whether the request waits or fails depends on the
    // response passed in: a holdTag keeps it open, a status of 500 makes it fail.
    void holdDashboard(dev::Response answer)
    {
        m_f->backend->server.script("GET", QStringLiteral("/me/dashboard"), std::move(answer));
    }

private Q_SLOTS:
    void startsOnThePracticalSets();
    void chips_data();
    void chips();
    void tapOnTheSelectedChipChangesNothing();
    void tabChosenElsewhereIsShown();
    void loadingWithoutADashboard();
    void loadFailureWithRetry();
};

void TestComputerTestPage::startsOnThePracticalSets()
{
    open();
    QVERIFY(waitForVisible(QStringLiteral("packages-list"), 5000, m_f->window.get()));
    QVERIFY(visible("set-row-4"));
    QCOMPARE(textOf(QStringLiteral("page-title"), m_f->window.get()),
             QStringLiteral("Computer skill test"));
    auto *exams = qobject_cast<UpcomingExams *>(visible("computer-exams"));
    // The cast gives null both for a missing widget and for one of another class, so this has to
    // come before rowCount().
    QVERIFY(exams);
    QCOMPARE(exams->rowCount(), 1);
    QVERIFY(qobject_cast<TabChip *>(visible("tab-practical"))->isSelected());
    QVERIFY(!qobject_cast<TabChip *>(visible("tab-english"))->isSelected());
    // The notices were asked for this page and the active post.
    QTRY_VERIFY(!m_f->backend->server.log("GET", QStringLiteral("/catalog/notices")).isEmpty());
    // The latest request is the one to read, since one sent before the dashboard has arrived
    // carries no post_id, as loadingWithoutADashboard checks.
    const dev::Request notices =
        m_f->backend->server.log("GET", QStringLiteral("/catalog/notices")).constLast();
    QCOMPARE(notices.query.queryItemValue(QStringLiteral("screen")), QStringLiteral("computer"));
    QCOMPARE(notices.query.queryItemValue(QStringLiteral("post_id")), QStringLiteral("12"));
}

void TestComputerTestPage::chips_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<ComputerTab>("tab");
    QTest::addColumn<QString>("body");
    // The practical tab has no row of its own: each run starts on it and returns to it at the end.
    QTest::newRow("English typing") << QStringLiteral("tab-english") << ComputerTab::english
                                    << QStringLiteral("typing-tab-english");
    QTest::newRow("Nepali typing") << QStringLiteral("tab-nepali") << ComputerTab::nepali
                                   << QStringLiteral("typing-tab-nepali");
}

void TestComputerTestPage::chips()
{
    QFETCH(QString, chip);
    QFETCH(ComputerTab, tab);
    QFETCH(QString, body);
    ComputerTestPage *page = open();
    QVERIFY(waitForVisible(QStringLiteral("packages-list"), 5000, m_f->window.get()));
    QVERIFY(click(chip, m_f->window.get()));
    // A click must first reach the shell's stored state; the body, the page's shownTab() and the
    // chips are then checked to have followed it.
    QCOMPARE(shell().section, Section::computer);
    QCOMPARE(shell().computerTab, tab);
    QVERIFY(waitForVisible(body, 5000, m_f->window.get()));
    // Retried, because the old body may still be on show for a moment after the new one appears.
    QTRY_VERIFY(!visible("packages-list"));
    QCOMPARE(page->shownTab(), tab);
    QVERIFY(qobject_cast<TabChip *>(visible(chip.toUtf8().constData()))->isSelected());
    QVERIFY(!qobject_cast<TabChip *>(visible("tab-practical"))->isSelected());

    QVERIFY(click(QStringLiteral("tab-practical"), m_f->window.get()));
    QCOMPARE(shell().computerTab, ComputerTab::practical);
    QVERIFY(waitForVisible(QStringLiteral("packages-list"), 5000, m_f->window.get()));
}

void TestComputerTestPage::tapOnTheSelectedChipChangesNothing()
{
    open();
    QVERIFY(waitForVisible(QStringLiteral("packages-list"), 5000, m_f->window.get()));
    int changes = 0;
    // Counts each change of the shell state, so a click that stored the same tab again as a change
    // would be noticed.
    m_f->backend->c().listen(shellProvider, m_f->window.get(),
                             [&changes](const ShellState &, const ShellState &) { ++changes; });
    QWidget *list = visible("packages-list");
    QVERIFY(click(QStringLiteral("tab-practical"), m_f->window.get()));
    QCOMPARE(changes, 0);
    // Compares pointers: the same widget means that the list was kept and not built anew, which an
    // equal-looking list would not prove.
    QCOMPARE(visible("packages-list"), list);
}

void TestComputerTestPage::tabChosenElsewhereIsShown()
{
    // Done before the page exists, so the page has to read the stored tab when it is built and
    // cannot rely on hearing a change.
    m_f->backend->c().read(shellProvider.notifier()).go(Section::computer, ComputerTab::nepali);
    open();
    QVERIFY(waitForVisible(QStringLiteral("typing-tab-nepali"), 5000, m_f->window.get()));
    QVERIFY(qobject_cast<TabChip *>(visible("tab-nepali"))->isSelected());
    // Another change of the shell, not of the tab, leaves the body alone.
    QWidget *body = visible("typing-tab-nepali");
    m_f->backend->c().read(shellProvider.notifier()).toggleMenu(false);
    QCOMPARE(visible("typing-tab-nepali"), body);
}

void TestComputerTestPage::loadingWithoutADashboard()
{
    dev::Response held = dev::Response::json(nlohmann::ordered_json::object());
    // The request stays unanswered until release() is called with this same tag, which keeps the
    // page in its loading state for the checks below.
    held.holdTag = QStringLiteral("dashboard");
    holdDashboard(held);
    open();
    QVERIFY(waitForVisible(QStringLiteral("practical-loading"), 5000, m_f->window.get()));
    QVERIFY(!visible("packages-list"));
    // The header without a post, the notices without a post id, no exam card.
    QCOMPARE(textOf(QStringLiteral("page-title"), m_f->window.get()),
             QStringLiteral("Computer skill test"));
    QVERIFY(!visible("computer-exams"));
    QTRY_VERIFY(!m_f->backend->server.log("GET", QStringLiteral("/catalog/notices")).isEmpty());
    // The first request is read here, because the notices must be asked for at once and not wait
    // for a post that is still unknown.
    QVERIFY(!m_f->backend->server.log("GET", QStringLiteral("/catalog/notices"))
                 .constFirst()
                 .query.hasQueryItem(QStringLiteral("post_id")));
    // The typing tabs do not wait for it.
    QVERIFY(click(QStringLiteral("tab-english"), m_f->window.get()));
    QVERIFY(waitForVisible(QStringLiteral("typing-tab-english"), 5000, m_f->window.get()));
    m_f->backend->server.clearScripts();
    // Lets the held request finish before the test ends.
    m_f->backend->server.release(QStringLiteral("dashboard"));
}

void TestComputerTestPage::loadFailureWithRetry()
{
    holdDashboard(scripted(500, R"({"detail":"down"})"));
    open();
    QVERIFY(waitForVisible(QStringLiteral("practical-error"), 5000, m_f->window.get()));
    AppButton *retry = nullptr;
    for (AppButton *b : visible("practical-error")->findChildren<AppButton *>()) {
        // The button is found by its label within the error body, and retry stays null if there is
        // none, which the check after the loop reports.
        if (b->label() == u"Retry")
            retry = b;
    }
    QVERIFY(retry);
    // Read just before the click, so the comparison below shows that one retry makes exactly one
    // more fetch, not several.
    const qsizetype before = m_f->dashboardFetches();
    QVERIFY(click(retry));
    // The scripted 500 is not cleared by the test, so the list can only appear if that answer
    // served the first fetch alone.
    QVERIFY(waitForVisible(QStringLiteral("packages-list"), 5000, m_f->window.get()));
    QCOMPARE(m_f->dashboardFetches(), before + 1);
    QVERIFY(visible("set-row-4"));
}

// Widgets need a full application object, unlike the tests that run with QTEST_GUILESS_MAIN.
QTEST_MAIN(TestComputerTestPage)
#include "test_computer_test_page.moc"
