/*
 * Types a Nepali text into a faked Word document and checks what the typing controller posts for
 * it. The real client talks to the development backend, while Word, the clipboard and the exam
 * window are fakes and the test moves the backend's clock by hand. The first post is refused and
 * then retried, so the controller passes through both its failed and its submitted phase, and the
 * two logged requests are compared at the end.
 */
#include "api_fixture.h"
#include "fake_clipboard_guard.h"
#include "fake_exam_window.h"
#include "fake_word_document.h"
#include "features/typing/typing_controller.h"
#include "task_outcome.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace zp;
using zp::test::ApiBackend;
using zp::test::FakeClipboardGuard;
using zp::test::FakeExamWindow;
using zp::test::FakeWordDocument;

// The controller's submission through the real client to the development backend.
class TestTypingSubmission : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void sendsTheRawTextWithItsCounters();
};

void TestTypingSubmission::sendsTheRawTextWithItsCounters()
{
    ApiBackend backend;
    QVERIFY(backend.signIn());
    const TypingSetDetail set = zp::test::finish(backend.api().typingSet(22));
    QCOMPARE(set.language, TypingLanguage::nepali);

    FakeWordDocument word;
    FakeClipboardGuard guard;
    FakeExamWindow window;
    QTemporaryDir dir;
    // The fakes and the folder are declared before the controller, so they outlive it. It reads
    // them live: later changes to word.text reach it without another call.
    TypingController c(TypingController::Deps{.api = backend.api(),
                                              .word = word,
                                              .clipboard = guard,
                                              .window = window,
                                              .clock = backend.clock,
                                              .documentsDir = [&dir] { return dir.path(); }},
                       set);
    QVERIFY(zp::test::succeeds(c.start()));
    QCOMPARE(c.phase(), TypingPhase::typing);

    // "नेपाल एक सुन्दर देश हो ।" in Preeti keys, typed at a believable pace.
    const QString keys = QStringLiteral("g]kfn Ps ;'Gb/ b]z xf] .");
    // The 24 keys in steps of 4 make six passes of one second each, hence the 6 expected in
    // time_taken_seconds. left() hands over the whole text so far, as a document would, not just
    // the new keys.
    for (qsizetype typed = 0; typed < keys.size(); typed += 4) {
        word.text = keys.left(typed + 4);
        backend.clock.advance(1s);
    }
    QCOMPARE(c.reading().correctWords, 6);
    QCOMPARE(c.pastedEvents(), 0);
    guard.wipeCount = 1;

    // One scripted refusal: the first post gets the 503, the retry gets the backend's ordinary
    // answer.
    backend.server.script("POST", QStringLiteral("/typing/sets/22/attempts"),
                          dev::Response::error(503, QStringLiteral("Marking is paused.")));
    QVERIFY(zp::test::succeeds(c.finishEarly()));
    QCOMPARE(c.phase(), TypingPhase::failed);
    QVERIFY(c.submitError().has_value());

    QVERIFY(zp::test::succeeds(c.retry()));
    QCOMPARE(c.phase(), TypingPhase::submitted);
    QCOMPARE(c.attempt()->setId, 22);

    const QList<dev::Request> sent =
        backend.server.log("POST", QStringLiteral("/typing/sets/22/attempts"));
    QCOMPARE(sent.size(), 2);
    const Json body = sent.last().json();
    QVERIFY(body == sent.first().json()); // a retry sends the same body
    QCOMPARE(QString::fromStdString(body.at("typed_text").get<std::string>()), keys);
    QCOMPARE(body.at("time_taken_seconds").get<qint64>(), 6);
    // Compared as text, so the order of the keys counts as well as their values. The 1 is the
    // wipeCount set before finishing.
    QCOMPARE(body.at("integrity").dump(),
             std::string(
                 R"({"pasted_events":0,"pasted_chars":0,"clipboard_cleared":1,"focus_lost":0})"));
}

QTEST_MAIN(TestTypingSubmission)
#include "test_typing_submission.moc"
