/*
 * Runs the typing controller against fakes whose Word document starts to throw, and checks that
 * finishing, running out of time and aborting still reach their end. A test starts typing with a
 * working document, calls breakWord, then moves the rig's clock by hand. Where a text has to be
 * sent, the document must be read once before it breaks, because that reading is what gets handed
 * in. After a failed finish, passFinalReads steps the clock through the waits between tries.
 */
#include "typing_rig.h"

#include <QRegularExpression>
#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace zp;
using zp::test::TypingRig;

namespace {

// The first two kinds make every call fail, while closeOnly leaves reads working.
enum class Failing { helperMissing, unexpected, closeOnly };

void breakWord(test::FakeWordDocument &word, Failing failing)
{
    switch (failing) {
    case Failing::helperMissing:
        word.everyCallError = std::make_exception_ptr(
            HelperLaunchError(QStringLiteral("execve: No such file or directory")));
        break;
    case Failing::unexpected:
        // A plain standard exception, so a handler for WordException alone would not catch it. The
        // text is only a message; the type is not std::bad_alloc.
        word.everyCallError = std::make_exception_ptr(std::runtime_error("bad_alloc"));
        break;
    case Failing::closeOnly:
        word.closeError = std::make_exception_ptr(
            WordException(QStringLiteral("Word did not answer in time."), false));
        break;
    }
}

// Failed final reads wait on the clock between tries: each wait is passed once its read ran.
void passFinalReads(TypingRig &rig, qsizetype readsBefore)
{
    // Starts at 1 because there is one wait fewer than tries: three tries would need two advances.
    for (int i = 1; i < TypingController::kFinalReadTries; ++i) {
        // With readsBefore at 4, the first pass waits for a count of 5 and the second for 6.
        // Moving the clock before that read ran could pass a wait that has not begun.
        if (!QTest::qWaitFor([&] {
                return rig.c().phase() != TypingPhase::finishing ||
                       rig.word.count(QStringLiteral("read")) >= readsBefore + i;
            }))
            return;
        if (rig.c().phase() != TypingPhase::finishing)
            return;
        rig.advance(std::chrono::milliseconds(TypingController::kFinalReadWaitMs));
    }
}

} // namespace

// Lets the enum travel through the data table; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Failing)

// The controller where its editor fails in ways other than Word's own errors.
class TestTypingEdges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    // QtTest does not run slots ending in _data as tests, so this one can serve as a shared table.
    void failing_data()
    {
        QTest::addColumn<Failing>("failing");
        QTest::newRow("helper program cannot be started") << Failing::helperMissing;
        QTest::newRow("an unexpected failure") << Failing::unexpected;
        QTest::newRow("closing fails") << Failing::closeOnly;
    }

    // Whatever the steps of the finish throw, the candidate is let go and the text is sent.
    void theFinishAlwaysLetsGo_data() { failing_data(); }
    void theFinishAlwaysLetsGo()
    {
        QFETCH(Failing, failing);
        TypingRig rig(test::englishTypingSet());
        rig.word.text = QStringLiteral("The quick");
        QVERIFY(rig.startTyping());
        // Gives the controller a good reading of the text, which the last check expects to be
        // sent.
        rig.advance(500ms);
        QVERIFY(rig.guard.running);
        const qsizetype reads = rig.word.count(QStringLiteral("read"));
        breakWord(rig.word, failing);
        rig.window.steps.clear();

        // Started without waiting, since the finish may need the clock that the next line moves.
        auto finished = test::start(rig.c().finishEarly());
        passFinalReads(rig, reads);
        QTRY_VERIFY(finished->done);
        QVERIFY(!finished->error);
        QCOMPARE(rig.c().phase(), TypingPhase::submitted);
        QVERIFY(!rig.guard.running);
        QCOMPARE(rig.window.steps, QStringList{QStringLiteral("exitHud")});
        QCOMPARE(rig.submitted(), QStringList{QStringLiteral("The quick")});
    }

    // While typing, the same failures are told on the panel and the clock still ends the test.
    void typingGoesOnWhenTheEditorFails_data()
    {
        QTest::addColumn<Failing>("failing");
        // How many half-second steps it takes until the notice is due.
        QTest::addColumn<int>("reads");
        QTest::addColumn<QString>("notice");
        QTest::newRow("helper program cannot be started")
            << Failing::helperMissing << 1
            << QStringLiteral("Word was closed and could not be opened again.");
        QTest::newRow("an unexpected failure")
            << Failing::unexpected << TypingController::kNotAnsweringAfter
            << QStringLiteral("Word is not answering. Click in the document, and close any "
                              "message box open in Word.");
    }

    void typingGoesOnWhenTheEditorFails()
    {
        QFETCH(Failing, failing);
        QFETCH(int, reads);
        QFETCH(QString, notice);
        TypingRig rig(test::englishTypingSet());
        rig.word.text = QStringLiteral("The quick");
        QVERIFY(rig.startTyping());
        rig.advance(500ms);
        breakWord(rig.word, failing);
        for (int i = 0; i < reads; ++i)
            rig.advance(500ms);
        QCOMPARE(rig.c().notice(), std::optional<QString>(notice));
        QCOMPARE(rig.c().phase(), TypingPhase::typing);

        rig.advance(std::chrono::seconds(rig.c().set().timeLimitSeconds));
        QTRY_VERIFY(rig.c().phase() != TypingPhase::typing);
        // The first final read may already be counted here, unlike in theFinishAlwaysLetsGo, so
        // one is taken off. With 6 reads counted, the first pass needs 6 and goes straight on.
        passFinalReads(rig, rig.word.count(QStringLiteral("read")) - 1);
        QTRY_COMPARE(rig.c().phase(), TypingPhase::submitted);
        QVERIFY(!rig.guard.running);
        // The steps were not cleared in this test, so only the last one is compared.
        QCOMPARE(rig.window.steps.last(), QStringLiteral("exitHud"));
        QCOMPARE(rig.submitted(), QStringList{QStringLiteral("The quick")});
    }

    // Aborting with an editor that fails to close still lets go of the clipboard and the panel.
    void abortAlwaysLetsGo_data() { failing_data(); }
    void abortAlwaysLetsGo()
    {
        QFETCH(Failing, failing);
        TypingRig rig(test::englishTypingSet());
        QVERIFY(rig.startTyping());
        breakWord(rig.word, failing);
        rig.window.steps.clear();
        // No clock is moved here, so the abort has to end without waiting on it.
        QVERIFY(test::succeeds(rig.c().abort()));
        QCOMPARE(rig.c().phase(), TypingPhase::ready);
        QVERIFY(!rig.guard.running);
        QCOMPARE(rig.window.steps, QStringList{QStringLiteral("exitHud")});
    }
};

QTEST_GUILESS_MAIN(TestTypingEdges)
#include "test_typing_edges.moc"
