/*
 * Shows the typing tab in a test window and checks its heading, its rows and what a start does.
 * The lists of sets and the dashboard come from a plain struct through provider overrides, which
 * also count each fetch, while the single set a start asks for goes over the development server,
 * where a test can script the answer. A test fills the struct first, then calls showTab, then
 * waits for named widgets, since the lists arrive asynchronously. Refreshes are proved by the
 * fetch counters rising, rebuilds by a guarded pointer to an old row going null.
 */
#include "features/typing/typing_tab.h"

#include "backend_window.h"
#include "core/async.h"
#include "data/api_exception.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "features/practical/exam_providers.h"
#include "features/typing/typing_exam_screen.h"
#include "features/typing/typing_providers.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/plain_label.h"
#include "state/container.h"
#include "typing_rig.h"
#include "ui/screen_providers.h"
#include "ui_kit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

using namespace zp;
using namespace Qt::StringLiterals;
using zp::test::findVisible;
using zp::test::textOf;

Q_LOGGING_CATEGORY(lcTest, "zp.test")

namespace {

// What the overrides answer with and what they saw. It is a plain value, so a copy taken before a
// click serves as a snapshot to compare the counters with.
struct Backend {
    QList<TypingPostGroup> english;
    QList<TypingPostGroup> nepali;
    // Without a value the tab shows the groups of every post; with one it shows that post's group
    // alone.
    std::optional<qint64> activePost;
    int englishFetches = 0;
    int nepaliFetches = 0;
    int dashboardFetches = 0;
    // The post ids in the order they were opened; a test compares the whole list, so a second
    // opening would fail it.
    QList<qint64> postsOpened;
};

// Reads the struct when the fetch runs, not when the override is made, so a test can change the
// data and invalidate the provider to have the new data served.
QCoro::Task<QList<TypingPostGroup>> setsFrom(Backend *b, TypingLanguage language)
{
    ++(language == TypingLanguage::nepali ? b->nepaliFetches : b->englishFetches);
    // A copy: QCoro's co_return moves even from what it is given by reference.
    QList<TypingPostGroup> groups = language == TypingLanguage::nepali ? b->nepali : b->english;
    co_return groups;
}

QCoro::Task<Dashboard> dashboardFrom(Backend *b)
{
    ++b->dashboardFetches;
    Dashboard d;
    d.activePostId = b->activePost;
    co_return d;
}

// The backend refusing a set with its code.
dev::Response refusal(const char *code)
{
    // Both refusals share the status and the message and differ only in the code, so a difference
    // in what the tab does comes from the code: "not_subscribed" opens the post page, "forbidden"
    // shows the message.
    return dev::Response::json(
        403,
        dev::Json{{"detail", {{"code", code}, {"message", "You have not bought this post."}}}});
}

// Stands in for opening the post page: it records the id and finishes at once, so the caller goes
// on as if the page had been closed.
QCoro::Task<void> openPost(Backend *b, qint64 postId)
{
    b->postsOpened << postId;
    co_return;
}

// The best marks and speed are filled in only for an attempted set. For example, summary(6, 2)
// gives the line "Best 1.00 / 2.5 marks · 24.5 correct words/min · 2 attempts", while summary(5,
// 0) leaves both at their defaults.
TypingSetSummary summary(qint64 id, qint64 attempts, bool locked = false)
{
    TypingSetSummary s;
    s.id = id;
    s.title = u"Set %1"_s.arg(id);
    s.timeLimitSeconds = 300;
    s.wordCount = 200;
    s.locked = locked;
    s.attempts = attempts;
    if (attempts > 0) {
        s.bestMarks = 1.0;
        s.bestWpm = 24.5;
    }
    return s;
}

TypingPostGroup group(qint64 postId, QList<TypingSetSummary> sets)
{
    TypingPostGroup g;
    g.postId = postId;
    g.sets = std::move(sets);
    return g;
}

} // namespace

class TestTypingTab : public QObject {
    Q_OBJECT
    Backend m_backend;
    // The sets a start opens come from the development backend; the lists are the suite's own.
    zp::test::BackendWindow m_w;
    // A child of the rig's home widget, which owns it; each showTab points this at a new tab.
    TypingTab *m_tab = nullptr;

    // Builds the window with the overrides in place, puts the tab in it and shows it. The
    // overrides have to come before the tab, whose first fetch would otherwise go past them.
    void showTab(TypingLanguage language)
    {
        // The overrides capture this pointer by value. It stays good because the member is
        // declared before the window and init() assigns to it in place.
        Backend *b = &m_backend;
        QVERIFY(m_w.open(
            {
                typingSetsProvider.overrideWith(
                    [b](zp::Ref, TypingLanguage l) { return setsFrom(b, l); }),
                dashboardProvider.overrideWith([b](zp::Ref) { return dashboardFrom(b); }),
                postPageOpenerProvider.overrideWithValue(
                    PostPageOpener([b](QWidget *, qint64 id) { return openPost(b, id); })),
                // The typing page a start pushes touches nothing outside.
                windowLayerProvider.overrideWithValue(
                    [](QWidget *) -> std::shared_ptr<WindowLayer> {
                        return std::make_shared<zp::test::FakeWindowLayer>();
                    }),
                examWindowProvider.overrideWithValue(
                    [](WindowLayer &, QWidget *) -> std::shared_ptr<ExamWindow> {
                        return std::make_shared<zp::test::FakeExamWindow>();
                    }),
                wordDocumentFactoryProvider.overrideWithValue(
                    WordDocumentFactory([]() -> std::shared_ptr<WordDocument> {
                        return std::make_shared<zp::test::FakeWordDocument>();
                    })),
                clipboardGuardProvider.overrideWithValue(
                    ClipboardGuardFactory([](Clock &) -> std::shared_ptr<ClipboardGuard> {
                        return std::make_shared<zp::test::FakeClipboardGuard>();
                    })),
            },
            {.homeLayout = false}));
        // A widget takes one layout: a second QVBoxLayout on it would be refused with a warning,
        // and init() makes every warning a failure. The stretch below takes up the spare height
        // under the tab.
        auto *pageLayout = new QVBoxLayout(m_w.rig->home);
        m_tab = new TypingTab(m_w.window(), language, m_w.rig->home);
        pageLayout->addWidget(m_tab);
        pageLayout->addStretch();
        QVERIFY(m_w.show());
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // QTest drops the warning rule after each test function, so it is set again here. The fresh
    // struct starts the counters from zero.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        m_backend = Backend{};
    }
    // Runs after a failed test too. bestLines opens no window, so close() has to succeed in that
    // case as well.
    void cleanup() { QVERIFY(m_w.close()); }

    void headingIgnoresTheSets_data()
    {
        QTest::addColumn<TypingLanguage>("language");
        QTest::addColumn<QString>("words");
        QTest::newRow("nepali") << TypingLanguage::nepali << u"150 words"_s;
        QTest::newRow("english") << TypingLanguage::english << u"200 words"_s;
    }
    void headingIgnoresTheSets()
    {
        QFETCH(TypingLanguage, language);
        QFETCH(QString, words);
        // The set given says 200 words in both languages, yet the Nepali row expects 150, so a
        // heading that took its number from the sets would fail.
        m_backend.english = m_backend.nepali = {group(1, {summary(5, 0)})};
        showTab(language);
        auto *heading = qobject_cast<QLabel *>(
            zp::test::waitForVisible(u"typing-heading"_s, 5000, m_w.window()));
        QVERIFY(heading);
        // The heading holds rich text; the markup is stripped so that only the words are compared.
        const QString plain = QTextDocumentFragment::fromHtml(heading->text()).toPlainText();
        QCOMPARE(plain, words + u" in 5 minutes, typed in Word. Marked out of 2.5."_s);
        QVERIFY(
            findVisible(u"typing-attempt-tabs-"_s + typing_language::name(language), m_w.window()));
    }

    // Covers the two variable parts of the line: a missing speed becomes a dash, and "attempt" is
    // singular for 1 only.
    void bestLines_data()
    {
        QTest::addColumn<std::optional<double>>("wpm");
        QTest::addColumn<qint64>("attempts");
        QTest::addColumn<QString>("line");
        QTest::newRow("no speed, one attempt")
            << std::optional<double>() << qint64(1)
            << u"Best 2.00 / 2.5 marks · — correct words/min · 1 attempt"_s;
        QTest::newRow("twelve attempts")
            << std::optional<double>(31.5) << qint64(12)
            << u"Best 2.00 / 2.5 marks · 31.5 correct words/min · 12 attempts"_s;
    }
    void bestLines()
    {
        QFETCH(std::optional<double>, wpm);
        QFETCH(qint64, attempts);
        QFETCH(QString, line);
        TypingSetSummary s = summary(5, attempts);
        // Replaces the 1.0 and 24.5 that summary() put in. The marks are printed with two
        // decimals, so 2.0 reads "2.00".
        s.bestMarks = 2.0;
        s.bestWpm = wpm;
        QCOMPARE(typingBestLine(s), line);
    }

    void activePostFiltersGroups_data()
    {
        QTest::addColumn<std::optional<qint64>>("active");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("second");
        QTest::newRow("no active post shows all") << std::optional<qint64>() << true << true;
        QTest::newRow("active post 2 only") << std::optional<qint64>(2) << false << true;
    }
    void activePostFiltersGroups()
    {
        QFETCH(std::optional<qint64>, active);
        QFETCH(bool, first);
        QFETCH(bool, second);
        m_backend.activePost = active;
        m_backend.english = {group(1, {summary(5, 0)}), group(2, {summary(6, 0)}),
                             group(3, {summary(7, 2)})};
        showTab(TypingLanguage::english);
        // Set 6 is expected in both data rows, so waiting for it means the list has arrived and
        // the checks that follow need no wait of their own.
        QTRY_VERIFY(findVisible(u"typing-set-6"_s, m_w.window()));
        QCOMPARE(findVisible(u"typing-set-5"_s, m_w.window()) != nullptr, first);
        QCOMPARE(findVisible(u"typing-set-6"_s, m_w.window()) != nullptr, second);
        // Its only set is attempted: the group is left out of "Not attempted".
        QVERIFY(!findVisible(u"typing-post-3"_s, m_w.window()));
    }

    void noSetsShowTheEmptyCard()
    {
        // The list is not empty here, but its only group has no sets; that has to count as nothing
        // to show.
        m_backend.nepali = {group(1, {})};
        showTab(TypingLanguage::nepali);
        QVERIFY(zp::test::waitForVisible(u"typing-empty"_s, 5000, m_w.window()));
        QCOMPARE(textOf(findVisible(u"typing-empty"_s, m_w.window())->findChild<PlainLabel *>()),
                 u"No Nepali typing tests have been added to this post yet."_s);
    }

    // A Devanagari title is drawn in its style's weight, as a Latin one is.
    void setTitlesKeepTheirWeight()
    {
        TypingSetSummary nepali = summary(7, 0);
        nepali.title = u"नेपाली सेट १"_s;
        TypingSetSummary latin = summary(8, 0);
        latin.title = u"English set 1"_s;
        m_backend.nepali = {group(1, {nepali, latin})};
        showTab(TypingLanguage::nepali);
        QVERIFY(zp::test::waitForVisible(u"typing-set-7"_s, 5000, m_w.window()));
        QList<int> weights;
        for (const char *row : {"typing-set-7", "typing-set-8"}) {
            auto *title = findVisible(QString::fromLatin1(row), m_w.window())
                              ->findChild<PlainLabel *>(u"set-title"_s);
            QVERIFY(title);
            // This is the weight the font asks for; the next step measures the weight the text is
            // drawn with, which can differ when a fallback font supplies the Devanagari letters.
            QCOMPARE(title->font().weight(), TextStyles::label().weight);
            weights << zp::test::drawnWeights(title->text(), title->font());
        }
        QCOMPARE(weights, (QList<int>{TextStyles::label().weight, TextStyles::label().weight}));
        QVERIFY(zp::test::waitUntilLaidOut(m_w.window()));
        QVERIFY(!zp::test::saveScreenshot(m_w.window(), u"typing-tab-nepali"_s).isEmpty());
    }

    // A locked set offers only the unlock button, even with 3 attempts behind it. Both sets are
    // attempted, so the rows are expected without a tab being chosen first.
    void rowButtonsFollowTheSet()
    {
        m_backend.english = {group(1, {summary(5, 3, true), summary(6, 2)})};
        showTab(TypingLanguage::english);
        QVERIFY(zp::test::waitForVisible(u"typing-set-5"_s, 5000, m_w.window()));
        QVERIFY(findVisible(u"typing-unlock-5"_s, m_w.window()));
        QVERIFY(!findVisible(u"typing-start-5"_s, m_w.window()));
        QVERIFY(!findVisible(u"typing-history-5"_s, m_w.window()));
        QVERIFY(findVisible(u"typing-start-6"_s, m_w.window()));
        QVERIFY(findVisible(u"typing-history-6"_s, m_w.window()));
        QCOMPARE(textOf(u"typing-best-6"_s, m_w.window()),
                 u"Best 1.00 / 2.5 marks · 24.5 correct words/min · 2 attempts"_s);
        QCOMPARE(qobject_cast<PlainLabel *>(findVisible(u"typing-best-6"_s, m_w.window()))->color(),
                 Palette::amber);
        QVERIFY(zp::test::waitUntilLaidOut(m_w.window()));
        QVERIFY(!zp::test::saveScreenshot(m_w.window(), u"typing-tab"_s).isEmpty());
    }

    void notSubscribedOpensThePostPage()
    {
        m_backend.english = {group(4, {summary(5, 0)})};
        showTab(TypingLanguage::english);
        m_w.api->server.script("GET", u"/typing/sets/5"_s, refusal("not_subscribed"));
        QVERIFY(zp::test::waitForVisible(u"typing-start-5"_s, 5000, m_w.window()));
        // The tab shows English only, so the test watches the Nepali sets itself to see that the
        // refresh reaches both languages. Their first fetch must be counted before the snapshot is
        // taken, or it would pass for the refresh.
        m_w.api->c().watch(typingSetsProvider(TypingLanguage::nepali), m_tab, [](const auto &) {});
        QTRY_COMPARE(m_backend.nepaliFetches, 1);
        const Backend before = m_backend;
        QVERIFY(zp::test::click(u"typing-start-5"_s, m_w.window()));
        // The id is the group's post, 4, not the set's, 5.
        QTRY_COMPARE(m_backend.postsOpened, QList<qint64>({4}));
        QTRY_VERIFY(m_backend.englishFetches > before.englishFetches);
        QTRY_VERIFY(m_backend.nepaliFetches > before.nepaliFetches);
        QTRY_VERIFY(m_backend.dashboardFetches > before.dashboardFetches);
        QTRY_VERIFY(!DialogHost::of(m_w.window())->topDialog());
    }

    void aStartWaitsForTheSetThenShowsTheTest()
    {
        m_backend.english = {group(4, {summary(5, 0)})};
        showTab(TypingLanguage::english);
        // An English set of the backend's, held until the modal has shown.
        dev::Json set = *m_w.api->store.catalog.typingSet(21);
        set.erase("locked");
        dev::Response held = dev::Response::json(set);
        held.holdTag = u"set"_s;
        m_w.api->server.script("GET", u"/typing/sets/5"_s, held);
        QVERIFY(zp::test::waitForVisible(u"typing-start-5"_s, 5000, m_w.window()));
        m_w.api->c().watch(typingSetsProvider(TypingLanguage::nepali), m_tab, [](const auto &) {});
        QTRY_COMPARE(m_backend.nepaliFetches, 1);
        const Backend before = m_backend;
        QVERIFY(zp::test::click(u"typing-start-5"_s, m_w.window()));
        // The modal waits with the fetch; nothing is pushed yet.
        QTRY_VERIFY(DialogHost::of(m_w.window())->topDialog());
        // Depth 1 is the home page alone.
        QCOMPARE(m_w.nav()->depth(), 1);
        // The request has to be at the server before the release, or there would be no held answer
        // to let go.
        QTRY_COMPARE(m_w.api->server.heldCount(u"set"_s), 1);
        m_w.api->server.release(u"set"_s);
        QTRY_VERIFY(qobject_cast<TypingExamScreen *>(m_w.nav()->top()));
        QTRY_VERIFY(!DialogHost::of(m_w.window())->topDialog());
        QVERIFY(zp::test::waitForVisible(u"typing-intro"_s, 5000, m_w.window()));
        // The sets are fetched again only once the page has gone, in both languages.
        QCOMPARE(m_backend.englishFetches, before.englishFetches);
        // The back button is clicked only after the page has finished sliding in.
        QVERIFY(zp::test::waitUntil([this] { return !m_w.nav()->isAnimating(); }));
        QVERIFY(zp::test::click(u"intro-back"_s, m_w.window()));
        QTRY_COMPARE(m_w.nav()->depth(), 1);
        QTRY_VERIFY(m_backend.englishFetches > before.englishFetches);
        QTRY_VERIFY(m_backend.nepaliFetches > before.nepaliFetches);
    }

    void aSetThatCannotBeReadClosesTheModal()
    {
        m_backend.english = {group(4, {summary(5, 0)})};
        showTab(TypingLanguage::english);
        // Not a record of a set: the answer cannot be read.
        m_w.api->server.script("GET", u"/typing/sets/5"_s,
                               dev::Response::json(dev::Json{{"id", 5}}));
        QVERIFY(zp::test::waitForVisible(u"typing-start-5"_s, 5000, m_w.window()));
        QVERIFY(zp::test::click(u"typing-start-5"_s, m_w.window()));
        QVERIFY(zp::test::waitForVisible(u"snack-text"_s, 5000, m_w.window()));
        // Only the presence of a message is checked, not its wording.
        QVERIFY(!textOf(u"snack-text"_s, m_w.window()).isEmpty());
        QTRY_VERIFY(!DialogHost::of(m_w.window())->topDialog());
        QCOMPARE(m_w.nav()->depth(), 1);
        QVERIFY(m_backend.postsOpened.isEmpty());
    }

    // Other changes of the dashboard leave the list as it is; a new active post rebuilds it.
    void onlyANewActivePostRebuilds()
    {
        m_backend.activePost = 1;
        m_backend.english = {group(1, {summary(5, 0)}), group(2, {summary(6, 0)})};
        showTab(TypingLanguage::english);
        // The pointer goes null when the row is deleted, which tells the same row from a new one
        // built under the same name.
        const QPointer<QWidget> row =
            zp::test::waitForVisible(u"typing-set-5"_s, 5000, m_w.window());
        QVERIFY(row);
        QVERIFY(!findVisible(u"typing-set-6"_s, m_w.window()));
        const int fetches = m_backend.dashboardFetches;
        m_w.api->c().invalidate(dashboardProvider);
        // Waiting for the new fetch matters: without it the row could still be there merely
        // because the dashboard had not been asked again.
        QTRY_VERIFY(m_backend.dashboardFetches > fetches);
        // A rebuild would have deleted the row by now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(row);
        m_backend.activePost = 2;
        m_w.api->c().invalidate(dashboardProvider);
        QVERIFY(zp::test::waitForVisible(u"typing-set-6"_s, 5000, m_w.window()));
        // The old row may be deleted a little after the new one appears, so this check waits.
        QTRY_VERIFY(!row);
    }

    // The switcher keeps the tab the candidate chose when the sets come again, as after a test.
    void theChosenTabStaysAcrossARefresh()
    {
        m_backend.english = {group(1, {summary(5, 0), summary(6, 2)})};
        showTab(TypingLanguage::english);
        QVERIFY(zp::test::waitForVisible(u"typing-start-5"_s, 5000, m_w.window()));
        QVERIFY(zp::test::click(u"attempt-tab-attempted"_s, m_w.window()));
        QVERIFY(zp::test::waitForVisible(u"typing-history-6"_s, 5000, m_w.window()));
        // Taken from the old list; once it is null, the history button found next must belong to
        // the rebuilt one.
        const QPointer<QWidget> before = findVisible(u"typing-set-6"_s, m_w.window());
        const int fetches = m_backend.englishFetches;
        m_w.api->c().invalidate(typingSetsProvider(TypingLanguage::english));
        QTRY_VERIFY(m_backend.englishFetches > fetches);
        QTRY_VERIFY(!before);
        QVERIFY(zp::test::waitForVisible(u"typing-history-6"_s, 5000, m_w.window()));
        // Set 5 has no attempts, so it would be showing if the switcher had gone back to "Not
        // attempted".
        QVERIFY(!findVisible(u"typing-set-5"_s, m_w.window()));
    }

    void anotherRefusalShowsItsMessage()
    {
        m_backend.english = {group(4, {summary(5, 0)})};
        showTab(TypingLanguage::english);
        m_w.api->server.script("GET", u"/typing/sets/5"_s, refusal("forbidden"));
        QVERIFY(zp::test::waitForVisible(u"typing-start-5"_s, 5000, m_w.window()));
        QVERIFY(zp::test::click(u"typing-start-5"_s, m_w.window()));
        QVERIFY(zp::test::waitForVisible(u"snack-text"_s, 5000, m_w.window()));
        QCOMPARE(textOf(u"snack-text"_s, m_w.window()), u"You have not bought this post."_s);
        // The post page is for "not_subscribed" alone; with another code the server's message is
        // shown and the candidate stays on the tab.
        QVERIFY(m_backend.postsOpened.isEmpty());
        QTRY_VERIFY(!DialogHost::of(m_w.window())->topDialog());
    }
};

QTEST_MAIN(TestTypingTab)
#include "test_typing_tab.moc"
