/*
 * Tests the attempt history screen on its own, with its provider replaced by a load that waits at
 * a gate. A test fills the HeldList with a list or a failure, shows the screen through HistoryRig,
 * looks at it while the load hangs, and then opens the door. The answer is read only after the
 * door opens, so it may be changed up to that moment. Since a later fetch waits at the door again,
 * refreshes and invalidations need an opening of their own.
 */
#include "features/practical/attempt_history.h"

#include "data/api_exception.h"
#include "data/providers.h"
#include "gate.h"
#include "idle.h"
#include "kit/theme.h"
#include "kit/widgets/app_card.h"
#include "kit/widgets/plain_label.h"
#include "state/container.h"
#include "ui_kit.h"

#include <QApplication>
#include <QCoroSignal>
#include <QTest>

using namespace Qt::StringLiterals;

#include <memory>
#include <stdexcept>

using namespace zp;

using zp::test::findVisible;
using zp::test::textOf;

namespace {

// Holds the backend's answer until the test opens it.
class HeldList final : public QObject {
public:
    zp::test::Gate door;
    QList<PracticalAttempt> list;
    // Checked before broken and list, so setting it is enough to make the load fail.
    QString apiError;    // thrown as ApiException when set
    bool broken = false; // thrown as a parse failure
    int calls = 0;
};

QCoro::Task<QList<PracticalAttempt>> gatedLoad(QPointer<HeldList> gate)
{
    co_await zp::test::pass(&gate->door);
    // The wait may have outlived the gate, so look again before reading from it.
    if (!gate)
        throw std::runtime_error("gone");
    if (!gate->apiError.isEmpty())
        throw ApiException(gate->apiError);
    // Not an ApiException on purpose: the screen has to fall back to its general sentence for it.
    if (gate->broken)
        throw std::runtime_error("bad json");
    co_return gate->list;
}

// The time taken depends on the id, so rows differ: attempt 9 took 609 seconds. The date is fixed
// to keep the screenshots the same from run to run.
PracticalAttempt attempt(qint64 id, const QString &status, std::optional<double> score,
                         qint64 max = 100)
{
    PracticalAttempt a;
    a.id = id;
    a.status = status;
    a.score = score;
    a.maxScore = max;
    a.timeTakenSeconds = 600 + id;
    a.createdAt = QDateTime(QDate(2025, 1, 6), QTime(15, 7));
    return a;
}

// The id is also the provider's key, so tests that invalidate or watch the history use
// summary().id. The best score of 80 decides which rows get a badge.
SetSummary summary()
{
    SetSummary s;
    s.id = 4;
    s.title = QStringLiteral("Set 2");
    s.timeLimitSeconds = 1800;
    s.bestScore = 80;
    return s;
}

// One call of the row opener, written down for comparison.
struct Opened {
    qint64 id = 0;
    QString title;
    std::optional<qint64> limit;
};

// Every set's history comes through the gate.
zp::Override gatedHistory(HeldList &gate)
{
    // The set id is ignored, so the gate answers for whichever set is asked. The capture is weak,
    // as the container may outlive interest in the gate.
    return attemptHistoryProvider.overrideWith(
        [g = QPointer<HeldList>(&gate)](zp::Ref, qint64) { return gatedLoad(g); });
}

// The history screen in a window whose container takes every set's history through the gate.
struct HistoryRig {
    // The context widget must be attached before the screen is built, because the screen finds its
    // container through that widget.
    explicit HistoryRig(HeldList &gate, AttemptOpener opener = {}) : c({gatedHistory(gate)})
    {
        c.attach(&context);
        screen = std::make_unique<AttemptHistoryScreen>(&context, summary(), std::move(opener));
    }
    // The result has to be checked by the caller, since QVERIFY here could only leave this helper
    // and not the test.
    [[nodiscard]] bool show()
    {
        screen->show();
        return QTest::qWaitForWindowExposed(screen.get());
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // screen goes before its context widget and the container goes last.
    zp::Container c;
    QWidget context;
    std::unique_ptr<AttemptHistoryScreen> screen;
};

} // namespace

class TestAttemptHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTheme(*qApp); }
    // Needed before each test function, as Qt Test drops the pattern when one ends.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // An attempt is best only if it is completed, has a score, and that score equals a known best
    // score.
    void best_data()
    {
        QTest::addColumn<PracticalAttempt>("attempt");
        QTest::addColumn<std::optional<double>>("best");
        QTest::addColumn<bool>("isBest");
        using B = std::optional<double>;
        QTest::newRow("equal completed") << attempt(1, u"completed"_s, 80) << B(80) << true;
        // The scores are compared as they are, without rounding: 80.01 is not 80 although both
        // might be displayed alike.
        QTest::newRow("last decimal differs")
            << attempt(1, u"completed"_s, 80.01) << B(80) << false;
        QTest::newRow("no best score") << attempt(1, u"completed"_s, 80) << B() << false;
        QTest::newRow("no score") << attempt(1, u"completed"_s, std::nullopt) << B(80) << false;
        // The score matches, so only the status can rule this attempt out.
        QTest::newRow("failed with the score") << attempt(1, u"failed"_s, 80) << B(80) << false;
    }
    // isBest() is static, so the rule is tested without a window or a container.
    void best()
    {
        QFETCH(PracticalAttempt, attempt);
        QFETCH(std::optional<double>, best);
        QFETCH(bool, isBest);
        QCOMPARE(AttemptHistoryScreen::isBest(attempt, best), isBest);
    }

    // Six attempts in one list cover the outcomes a row can show, plus the badge, the order and
    // what a press hands on.
    void rowsInOrderWithOutcomes()
    {
        HeldList gate;
        // The ids fall from 9 to 4 in the order given, and the screen must keep that order. The
        // last attempt has a maximum of 0, which must not lead to a division by zero.
        gate.list = {attempt(9, u"processing"_s, std::nullopt), attempt(8, u"completed"_s, 80),
                     attempt(7, u"failed"_s, std::nullopt),     attempt(6, u"completed"_s, 80),
                     attempt(5, u"completed"_s, std::nullopt),  attempt(4, u"completed"_s, 30, 0)};
        // Attempt 8 loses its date; its row must still be built, with outcome and badge.
        gate.list[1].createdAt.reset();
        std::vector<Opened> opened;
        HistoryRig rig(gate, [&opened](qint64 id, QString title, std::optional<qint64> limit) {
            opened.push_back({id, title, limit});
        });
        AttemptHistoryScreen &screen = *rig.screen;
        screen.resize(900, 900);
        QVERIFY(rig.show());
        QCOMPARE(textOf(QStringLiteral("history-title"), &screen),
                 QStringLiteral("Set 2 · Your attempts"));
        // The door is still closed here, so this is the state of the first load.
        QVERIFY(findVisible(QStringLiteral("history-spinner"), &screen));
        gate.door.open();
        QVERIFY(zp::test::waitForVisible(QStringLiteral("history-list"), 5000, &screen));
        QVERIFY(!findVisible(QStringLiteral("history-spinner"), &screen));

        // Children are found in the order they were added, so the texts can be compared with the
        // list row by row.
        const auto outcomes = screen.findChildren<PlainLabel *>(QStringLiteral("attempt-outcome"));
        QStringList texts;
        for (auto *o : outcomes)
            texts << o->text();
        // For processing and failed attempts words replace the score. A completed attempt without
        // a score shows a dash, and a maximum of 0 is printed as it is.
        QCOMPARE(texts, (QStringList{u"Grading…"_s, u"80 / 100"_s, u"Grading failed"_s,
                                     u"80 / 100"_s, u"— / 100"_s, u"30 / 0"_s}));
        QCOMPARE(outcomes[0]->color(), Palette::blue);
        QCOMPARE(outcomes[1]->color(), Palette::green);
        QCOMPARE(outcomes[2]->color(), Palette::red);
        QCOMPARE(outcomes[4]->color(), Palette::red); // no score
        QCOMPARE(outcomes[5]->color(), Palette::red); // max 0 -> share 0
        // Attempts 8 and 6 both scored 80, and a tie gives the badge to both.
        QCOMPARE(screen.findChildren<QWidget *>(QStringLiteral("best-badge")).size(), 2);
        QVERIFY(findVisible(QStringLiteral("attempt-row-8"), &screen)
                    ->findChild<QWidget *>(QStringLiteral("best-badge")));

        // A failed attempt can be opened as well. The title and the time limit passed on come from
        // the set's summary, not from the row.
        QVERIFY(zp::test::click(QStringLiteral("attempt-row-7"), &screen));
        QCOMPARE(opened.size(), size_t(1));
        QCOMPARE(opened[0].id, 7);
        QCOMPARE(opened[0].title, QStringLiteral("Set 2"));
        QCOMPARE(opened[0].limit, std::optional<qint64>(1800));
        QVERIFY(!zp::test::saveScreenshot(&screen, QStringLiteral("attempt_history")).isEmpty());
    }

    // The cases in which the screen shows a sentence in place of rows. An empty list is one of
    // them although nothing failed.
    void messages_data()
    {
        QTest::addColumn<QString>("apiError");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString() << false << "No attempts yet.";
        QTest::newRow("offline") << "No internet connection. Please check that this computer is "
                                    "online, then try again."
                                 << false
                                 << "No internet connection. Please check that this computer is "
                                    "online, then try again.";
        QTest::newRow("answer that does not parse")
            << QString() << true << "Something went wrong. Please try again.";
    }
    void messages()
    {
        QFETCH(QString, apiError);
        QFETCH(bool, broken);
        QFETCH(QString, text);
        HeldList gate;
        // Both failure settings must be in place before the door opens, because gatedLoad() reads
        // them right after.
        gate.apiError = apiError;
        gate.broken = broken;
        HistoryRig rig(gate);
        AttemptHistoryScreen &screen = *rig.screen;
        QVERIFY(rig.show());
        gate.door.open();
        // Waits for the exact text and not just a visible label, so a wrong sentence ends as a
        // timeout.
        QVERIFY(zp::test::waitUntil(
            [&] { return textOf(QStringLiteral("history-message"), &screen) == text; }));
    }

    // A refresh after an error must not blank the screen: the old message stays until the new list
    // arrives.
    void refreshKeepsContentUntilTheAnswer()
    {
        HeldList gate;
        gate.apiError = QStringLiteral("No internet connection.");
        HistoryRig rig(gate);
        AttemptHistoryScreen &screen = *rig.screen;
        QVERIFY(rig.show());
        gate.door.open();
        QVERIFY(zp::test::waitForVisible(QStringLiteral("history-message"), 5000, &screen));

        gate.apiError.clear();
        // The new answer is ready before the press but stays behind the door, so the screen cannot
        // know it yet.
        gate.list = {attempt(1, u"completed"_s, 50)};
        QVERIFY(zp::test::click(QStringLiteral("history-refresh"), &screen));
        // Gives the refresh time to start and reach the door. Without this the checks below could
        // pass simply because nothing had happened yet.
        QVERIFY(zp::test::runUntilIdle());
        // The old error stays, with no spinner, while the request runs.
        QCOMPARE(textOf(QStringLiteral("history-message"), &screen),
                 QStringLiteral("No internet connection."));
        QVERIFY(!findVisible(QStringLiteral("history-spinner"), &screen));
        // The first opening served only the first load; this one lets the refresh through.
        gate.door.open();
        QVERIFY(zp::test::waitForVisible(QStringLiteral("history-list"), 5000, &screen));
        QVERIFY(zp::test::waitUntil(
            [&] { return !findVisible(QStringLiteral("history-message"), &screen); }));
    }

    // Whoever invalidates the set's history (another screen after a new attempt), the list that
    // is open follows.
    void followsTheProvider()
    {
        HeldList gate;
        gate.list = {attempt(1, u"completed"_s, 50)};
        HistoryRig rig(gate);
        AttemptHistoryScreen &screen = *rig.screen;
        QVERIFY(rig.show());
        gate.door.open();
        QVERIFY(zp::test::waitForVisible(QStringLiteral("attempt-row-1"), 5000, &screen));

        gate.list = {attempt(2, u"processing"_s, std::nullopt), attempt(1, u"completed"_s, 50)};
        // The key must be the id the screen watches, 4 here. The screen itself is not touched, so
        // the new row can only come through the provider.
        rig.c.invalidate(attemptHistoryProvider(summary().id));
        gate.door.open();
        // Row 2 exists only in the second answer, so seeing it proves that the fetch ran again.
        QVERIFY(zp::test::waitForVisible(QStringLiteral("attempt-row-2"), 5000, &screen));
        QVERIFY(findVisible(QStringLiteral("attempt-row-1"), &screen));
    }

    // Destroys the screen while its fetch waits, then lets the answer go and checks that it does
    // not bring the provider back to life.
    void lateAnswerAfterTheScreenIsGone()
    {
        HeldList gate;
        gate.list = {attempt(1, u"completed"_s, 50)};
        HistoryRig rig(gate);
        QVERIFY(rig.show());
        // The rig's container stays alive, so the provider's state can still be asked for.
        rig.screen.reset();
        // Nobody watches the set any more: its fetch is dropped, and the answer goes nowhere.
        QTRY_VERIFY(!rig.c.isAlive(attemptHistoryProvider(summary().id)));
        gate.door.open();
        // Let the released load finish first; only then does the second check say something about
        // the late answer.
        QVERIFY(zp::test::runUntilIdle());
        QVERIFY(!rig.c.isAlive(attemptHistoryProvider(summary().id)));
    }
};

QTEST_MAIN(TestAttemptHistory)
#include "test_attempt_history.moc"
