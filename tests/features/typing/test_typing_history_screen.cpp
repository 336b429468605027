/*
 * Drives the history list of one typing set in a window that runs on the development backend. The
 * list and a single attempt come by two routes: the list from m_backend through an overridden
 * provider, an opened attempt from the server in m_w.api. A test therefore fills m_backend, and
 * scripts the server where it needs to, before it calls open() or clicks a row. The checks then
 * find widgets by key, wait for them and read their text.
 */
#include "features/typing/typing_history_screen.h"

#include "backend_window.h"
#include "typing_rig.h"

#include "core/async.h"
#include "data/api_exception.h"
#include "data/api_failure.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "kit/widgets/icon_glyph.h"
#include "kit/widgets/plain_label.h"
#include "state/container.h"
#include "task_outcome.h"
#include "ui_kit.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

using namespace zp;
using namespace Qt::StringLiterals;
using zp::test::findVisible;
using zp::test::textOf;

Q_LOGGING_CATEGORY(lcTest, "zp.test")

namespace {

// How a fetch ends. The list tests hand it to fail(), while the test of a failed open only uses it
// to pick the server's scripted answer.
enum class Failure { none, api, offline, unreadable };

// The suite's own list of attempts; an attempt itself opens from the development backend.
struct Backend {
    // Handed out in exactly this order, and copied at the fetch.
    QList<TypingAttemptBrief> attempts;
    Failure listFailure = Failure::none;
    // Counts failed fetches too, because listFrom() raises it before it can throw.
    int listFetches = 0;
};

// Returns normally for none and throws for the rest. The offline case has no status code, and the
// unreadable one is deliberately not an ApiException, so the screen has to fall back on its
// generic text.
void fail(Failure failure)
{
    switch (failure) {
    case Failure::api:
        throw ApiException(u"This attempt is not yours."_s, 403);
    case Failure::offline:
        throw ApiException(QString::fromUtf8(api_failure::kOffline), std::nullopt, true);
    case Failure::unreadable:
        throw std::runtime_error("type_error: marks is not a number");
    case Failure::none:
        break;
    }
}

// What fail() throws is kept in the task and comes out where the task is awaited. The pointer is
// copied into the coroutine, so the Backend it points to must outlive the task.
QCoro::Task<QList<TypingAttemptBrief>> listFrom(Backend *b)
{
    ++b->listFetches;
    fail(b->listFailure);
    co_return b->attempts;
}

// Only id, marks, maximum and flag vary. The fixed figures are those the counts line is checked
// against, and 15:07 local time is the expected "3:07 PM".
TypingAttemptBrief brief(qint64 id, double marks, double max, bool flagged = false)
{
    TypingAttemptBrief a;
    a.id = id;
    a.marks = marks;
    a.maxMarks = max;
    a.correctWpm = 27.5;
    a.totalWords = 140;
    a.wrongWords = 3;
    a.flagged = flagged;
    a.createdAt = QDateTime(QDate(2025, 1, 6), QTime(15, 7));
    return a;
}

// The id selects nothing in the list here, since the overriding provider ignores the id it is
// given.
TypingSetSummary summary()
{
    TypingSetSummary s;
    s.id = 12;
    s.title = u"Office letter"_s;
    return s;
}

} // namespace

class TestTypingHistoryScreen : public QObject {
    Q_OBJECT
    Backend m_backend;
    // Declared after m_backend so that it is destroyed first: its provider holds a pointer to
    // m_backend.
    zp::test::BackendWindow m_w;

    // A marked attempt of the candidate's, made through the backend's own marking.
    [[nodiscard]] qint64 markedAttempt()
    {
        // The backend picks the id, so a caller has to build the row's key and the path from the
        // value returned.
        const TypingAttempt made =
            zp::test::finish(m_w.api->api().submitTyping(22, u"g]kfn"_s, 60, TypingIntegrity{}));
        return made.id;
    }

    // Used both to script an answer and to count requests in the log, so it has to match the path
    // the app asks for.
    [[nodiscard]] QString attemptPath(qint64 id) const
    {
        return u"/typing/attempts/"_s + QString::number(id);
    }

    // Returns before the screen has settled, so callers wait for a key to become visible. The
    // pointer is only for looking at: leaving the screen deletes it, as backLeavesTheList()
    // checks.
    TypingHistoryScreen *open()
    {
        auto *screen = new TypingHistoryScreen(m_w.window(), summary());
        zp::startDetached(m_w.nav()->push(screen), lcTest(), "showing the history");
        return screen;
    }

    // The wait shown during an opening is a dialog that goes away a little after the answer, so
    // this polls instead of looking once.
    [[nodiscard]] bool waitForNoDialog() const
    {
        return zp::test::waitUntil([this] { return !DialogHost::of(m_w.window())->topDialog(); });
    }

private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    void init()
    {
        // Makes every warning a test failure. Qt forgets the pattern after each test function, so
        // it is set here and not once in initTestCase().
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        // Assigned in place, which clears the last row's attempts, failure and count while the
        // address given to the provider stays valid.
        m_backend = Backend{};
        Backend *b = &m_backend;
        QVERIFY(m_w.open(
            {typingHistoryProvider.overrideWith([b](zp::Ref, qint64) { return listFrom(b); })},
            {.homeText = u"root"_s}));
        QVERIFY(m_w.show());
    }
    void cleanup() { QVERIFY(m_w.close()); }

    void rowsKeepTheBackendOrder()
    {
        // The ids 7, 9, 8 neither rise nor fall, so a screen that sorted by id either way would
        // fail.
        m_backend.attempts = {brief(7, 1.5, 2.5), brief(9, 2.5, 2.5, true), brief(8, 2.5, 2.5)};
        open();
        QVERIFY(zp::test::waitForVisible(u"history-rows"_s, 5000, m_w.window()));
        QStringList keys;
        // Children are listed in the order they were added, so the names come out in the order the
        // rows were built.
        for (QWidget *row :
             findVisible(u"history-rows"_s, m_w.window())
                 ->findChildren<QWidget *>(QRegularExpression(u"^typing-attempt-"_s)))
            keys << row->objectName();
        QCOMPARE(keys, QStringList(
                           {u"typing-attempt-7"_s, u"typing-attempt-9"_s, u"typing-attempt-8"_s}));
        QCOMPARE(textOf(u"history-subtitle"_s, m_w.window()), u"Your attempts, newest first"_s);
        // Every row uses the same inner keys, so the lookups below start from one row and not from
        // the window.
        QWidget *plain = findVisible(u"typing-attempt-7"_s, m_w.window());
        QCOMPARE(textOf(u"attempt-date"_s, plain), u"6 Jan 2025, 3:07 PM"_s);
        QCOMPARE(textOf(u"attempt-counts"_s, plain),
                 u"27.5 correct words/min · 140 typed · 3 wrong"_s);
        QWidget *flagged = findVisible(u"typing-attempt-9"_s, m_w.window());
        QCOMPARE(textOf(u"attempt-counts"_s, flagged),
                 u"27.5 correct words/min · 140 typed · 3 wrong · marks withheld"_s);
        QCOMPARE(qobject_cast<IconGlyph *>(findVisible(u"attempt-icon"_s, flagged))->name(),
                 u"warning_amber_rounded"_s);
        QCOMPARE(qobject_cast<IconGlyph *>(findVisible(u"attempt-icon"_s, plain))->name(),
                 u"keyboard_alt_outlined"_s);
        // A picture taken while the push is still animating would catch the screen halfway in.
        QVERIFY(zp::test::waitUntil([this] { return !m_w.nav()->isAnimating(); }));
        QVERIFY(zp::test::waitUntilLaidOut(m_w.window()));
        QVERIFY(!zp::test::saveScreenshot(m_w.window(), u"typing-history"_s).isEmpty());
    }

    // Marks are shown with two decimals and the maximum without needless zeros, so 4 of 10 reads
    // "4.00 / 10". The colour follows the share: 0.5 of 2.5 is 0.2 and red, 1.5 of 2.5 is 0.6 and
    // amber.
    void rowMarksAndColour_data()
    {
        QTest::addColumn<double>("marks");
        QTest::addColumn<double>("max");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("1.5 of 2.5 amber")
            << 1.5 << 2.5 << false << u"1.50 / 2.5"_s << Palette::amber;
        QTest::newRow("2.5 of 2.5 green")
            << 2.5 << 2.5 << false << u"2.50 / 2.5"_s << Palette::green;
        QTest::newRow("0.5 of 2.5 red") << 0.5 << 2.5 << false << u"0.50 / 2.5"_s << Palette::red;
        QTest::newRow("whole max") << 4.0 << 10.0 << false << u"4.00 / 10"_s << Palette::amber;
        // Full marks would be green, so this row shows that the flag decides the colour before the
        // share does.
        QTest::newRow("flagged grey") << 2.5 << 2.5 << true << u"2.50 / 2.5"_s << Palette::muted;
    }
    void rowMarksAndColour()
    {
        QFETCH(double, marks);
        QFETCH(double, max);
        QFETCH(bool, flagged);
        QFETCH(QString, shown);
        QFETCH(QColor, colour);
        // A single attempt, so that "attempt-marks" can be looked up from the window without
        // naming a row.
        m_backend.attempts = {brief(7, marks, max, flagged)};
        open();
        QVERIFY(zp::test::waitForVisible(u"typing-attempt-7"_s, 5000, m_w.window()));
        auto *label = qobject_cast<PlainLabel *>(findVisible(u"attempt-marks"_s, m_w.window()));
        QCOMPARE(label->text(), shown);
        QCOMPARE(label->color(), colour);
    }

    // A failure keeps the fixed opening sentence and adds its reason: the server's own message if
    // refused, a fixed text if offline or unreadable. An empty list is no failure and has a key of
    // its own.
    void emptyAndFailedLists_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("no attempts")
            << Failure::none << u"history-empty"_s << u"No attempts yet."_s;
        QTest::newRow("refused") << Failure::api << u"history-error"_s
                                 << u"Could not load your attempts. This attempt is not yours."_s;
        QTest::newRow("offline") << Failure::offline << u"history-error"_s
                                 << u"Could not load your attempts. "_s +
                                        QString::fromUtf8(api_failure::kOffline);
        QTest::newRow("unreadable")
            << Failure::unreadable << u"history-error"_s
            << u"Could not load your attempts. "_s + QString::fromUtf8(api_failure::kGeneric);
    }
    void emptyAndFailedLists()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, key);
        QFETCH(QString, text);
        // Set before open(), which starts the fetch. The attempts stay empty, which is all the "no
        // attempts" row needs.
        m_backend.listFailure = failure;
        open();
        QVERIFY(zp::test::waitForVisible(key, 5000, m_w.window()));
        QCOMPARE(textOf(key, m_w.window()), text);
        QVERIFY(!findVisible(u"history-rows"_s, m_w.window()));
    }

    void opensAnAttemptWithoutRetake()
    {
        const qint64 id = markedAttempt();
        const QString row = u"typing-attempt-"_s + QString::number(id);
        // The list is the test's own but the attempt is the backend's, so the two must share the
        // id for the row to open it.
        m_backend.attempts = {brief(id, 1.5, 2.5)};
        TypingHistoryScreen *screen = open();
        QVERIFY(zp::test::waitForVisible(row, 5000, m_w.window()));
        // The backend's own answer, held until the wait has shown.
        dev::Json stored = m_w.api->store.catalog.typingAttempts.front();
        stored.erase("user_id");
        dev::Response held = dev::Response::json(stored);
        // The server keeps back an answer with this tag until it is released. Without it the reply
        // could arrive before the wait was ever seen.
        held.holdTag = u"attempt"_s;
        m_w.api->server.script("GET", attemptPath(id), held);
        QVERIFY(zp::test::click(row, m_w.window()));
        QTRY_VERIFY(findVisible(u"typing-wait"_s, m_w.window()));
        // The request must have reached the server before the release, or there would be nothing
        // to let go.
        QTRY_COMPARE(m_w.api->server.heldCount(u"attempt"_s), 1);
        m_w.api->server.release(u"attempt"_s);
        QVERIFY(zp::test::waitForVisible(u"typing-result"_s, 5000, m_w.window()));
        QVERIFY(waitForNoDialog());
        QCOMPARE(m_w.api->server.log("GET", attemptPath(id)).size(), 1);
        QVERIFY(!findVisible(u"typing-retake"_s, m_w.window()));
        QVERIFY(zp::test::click(u"result-back-to-tests"_s, m_w.window()));
        // Going back returns to the same screen object, and the single fetch shows that the list
        // was not loaded again.
        QTRY_COMPARE(m_w.nav()->top(), screen);
        QCOMPARE(m_backend.listFetches, 1);
    }

    void aFailedOpenStaysOnTheList_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("snack");
        QTest::newRow("refused") << Failure::api << u"This attempt is not yours."_s;
        QTest::newRow("unreadable")
            << Failure::unreadable << QString::fromUtf8(api_failure::kGeneric);
    }
    void aFailedOpenStaysOnTheList()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, snack);
        m_backend.attempts = {brief(7, 1.5, 2.5)};
        // The second answer arrives as sound JSON with a word where the marks belong, so it fails
        // in the reading and not in the request. That is why the snack gives the generic text.
        m_w.api->server.script("GET", attemptPath(7),
                               failure == Failure::api
                                   ? dev::Response::error(403, u"This attempt is not yours."_s)
                                   : dev::Response::json(dev::Json{{"id", 7}, {"marks", "many"}}));
        TypingHistoryScreen *screen = open();
        QVERIFY(zp::test::waitForVisible(u"typing-attempt-7"_s, 5000, m_w.window()));
        QVERIFY(zp::test::click(u"typing-attempt-7"_s, m_w.window()));
        QVERIFY(zp::test::waitForVisible(u"snack-text"_s, 5000, m_w.window()));
        QCOMPARE(textOf(u"snack-text"_s, m_w.window()), snack);
        // The wait must be gone after a failure as well, or it would cover the list.
        QVERIFY(waitForNoDialog());
        QCOMPARE(m_w.nav()->top(), screen);
    }

    void backLeavesTheList()
    {
        // A QPointer turns null when its object is deleted, so the last check proves that going
        // back destroys the screen and does not merely hide it.
        const QPointer<TypingHistoryScreen> screen(open());
        QVERIFY(zp::test::waitForVisible(u"history-empty"_s, 5000, m_w.window()));
        QVERIFY(zp::test::click(u"history-back"_s, m_w.window()));
        QTRY_VERIFY(!screen);
    }
};

// Supplies main() with an application object. The moc output is included below because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestTypingHistoryScreen)
#include "test_typing_history_screen.moc"
