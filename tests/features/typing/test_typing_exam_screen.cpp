/*
 * Shows the typing page in a real window with a navigator and follows it from the intro to the
 * marked result, including its questions, a failed send, a retake and the window closing. Each
 * test gets new fakes for Word, the window layer, the exam window and the clipboard guard, which
 * overrides() puts in place of the real ones, while one local server answers for all tests through
 * mark(). Gates and held answers freeze the page in a passing phase so that it can be looked at,
 * and are let go before the test ends.
 */
#include "features/typing/typing_exam_screen.h"

#include "idle.h"
#include "navigator_window.h"
#include "typing_rig.h"

#include "core/async.h"
#include "data/list_providers.h"
#include "data/providers.h"
#include "features/practical/exam_providers.h"
#include "features/typing/typing_providers.h"
#include "kit/navigation/dialog_host.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/snack_host.h"
#include "kit/theme.h"
#include "state/container.h"
#include "ui_kit.h"

#include <QApplication>
#include <QLabel>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace zp;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using zp::test::FakeClipboardGuard;
using zp::test::FakeExamWindow;
using zp::test::FakeWindowLayer;
using zp::test::FakeWordDocument;
using zp::test::findVisible;
using zp::test::Gate;
using zp::test::textOf;

Q_LOGGING_CATEGORY(lcTest, "zp.test")

namespace {

// Counts how often each list was fetched. A test keeps a copy and compares it later to see that a
// fetch happened in between.
struct Fetches {
    int english = 0;
    int nepali = 0;
    int history = 0;
};

QCoro::Task<QList<TypingPostGroup>> countSets(Fetches *f, TypingLanguage language)
{
    // The conditional yields the counter itself, so the increment lands in the struct. Anything
    // but Nepali counts as English.
    ++(language == TypingLanguage::nepali ? f->nepali : f->english);
    co_return QList<TypingPostGroup>{};
}

QCoro::Task<QList<TypingAttemptBrief>> countHistory(Fetches *f)
{
    ++f->history;
    co_return QList<TypingAttemptBrief>{};
}

} // namespace

class TestTypingExamScreen : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Lives as long as the test class and is not set back in init(), so its time runs on from test
    // to test. Tests only advance it by steps and do not rely on a start time.
    zp::test::FakeClock m_clock;
    // The fakes are shared, so the test can still look at them after the page that used them has
    // gone.
    std::shared_ptr<FakeWindowLayer> m_layer;
    std::shared_ptr<FakeExamWindow> m_examWindow;
    std::shared_ptr<FakeWordDocument> m_word;
    std::shared_ptr<FakeClipboardGuard> m_guard;
    // The backend that marks the typed text: each answer marked, or the next of `m_errors`
    // (a 503 with that detail); held for release(kMarking) while m_hold is set.
    static inline const QString kMarking = u"marking"_s;
    dev::DevServer m_server;
    // Taken from the front, one for each request; once the list is empty, the next request is
    // marked.
    QStringList m_errors;
    bool m_hold = false;
    Fetches m_fetches;
    std::unique_ptr<zp::test::NavigatorWindow> m_rig;
    std::unique_ptr<QObject> m_watcher;
    // Taken from m_rig in init() and not to be used once the window has gone, which is why
    // cleanup() looks at the window first.
    Navigator *m_nav = nullptr;

    // The lambdas copy the shared pointers of the fakes, so this must be called after init() has
    // made the new ones. Otherwise the page would work with the fakes of the test before.
    std::vector<zp::Override> overrides()
    {
        using zp::Ref;
        Fetches *fetches = &m_fetches;
        // Keeps the documents folder inside the temporary directory instead of on the real
        // desktop.
        const QString folder = m_dir.filePath(u"Desktop/ExamFiles/Typing"_s);
        return {
            clockProvider.overrideWithValue(&m_clock),
            windowLayerProvider.overrideWithValue(
                [layer = m_layer](QWidget *) -> std::shared_ptr<WindowLayer> { return layer; }),
            examWindowProvider.overrideWithValue(
                [exam = m_examWindow](WindowLayer &, QWidget *) -> std::shared_ptr<ExamWindow> {
                    return exam;
                }),
            wordDocumentFactoryProvider.overrideWithValue(WordDocumentFactory(
                [word = m_word]() -> std::shared_ptr<WordDocument> { return word; })),
            clipboardGuardProvider.overrideWithValue(ClipboardGuardFactory(
                [guard = m_guard](Clock &) -> std::shared_ptr<ClipboardGuard> { return guard; })),
            appConfigProvider.overrideWithValue(zp::test::configFor(m_server.url())),
            // Signed in, without a session read from this computer.
            tokenProvider.overrideWithValue(std::optional<QString>(u"token-1"_s)),
            typingDocumentsDirProvider.overrideWithValue(
                std::function<QString()>([folder] { return folder; })),
            typingSetsProvider.overrideWith(
                [fetches](Ref, TypingLanguage language) { return countSets(fetches, language); }),
            typingHistoryProvider.overrideWith(
                [fetches](Ref, qint64) { return countHistory(fetches); }),
        };
    }

    // The push is not waited for, so the page may still be coming in when this returns. Callers
    // wait for the part they need.
    TypingExamScreen *open(TypingSetDetail set = zp::test::englishTypingSet())
    {
        auto *screen = new TypingExamScreen(m_rig->window.get(), std::move(set));
        zp::startDetached(m_nav->push(screen), lcTest(), "showing the typing page");
        return screen;
    }

    // Gives back null when the click or the wait fails, because QVERIFY returns without a value
    // and cannot be used here. Callers must check the pointer before using it.
    TypingExamScreen *openTyping()
    {
        TypingExamScreen *screen = open();
        if (!zp::test::click(u"typing-start"_s, m_rig->window.get()))
            return nullptr;
        if (!zp::test::waitUntil(
                [screen] { return screen->controller().phase() == TypingPhase::typing; }))
            return nullptr;
        return screen;
    }

    // Waits for the button first, as the question may not be up yet right after the click that
    // asks it.
    bool answer(const QString &button)
    {
        return zp::test::waitForVisible(button, 5000, m_rig->window.get()) &&
               zp::test::click(button, m_rig->window.get());
    }

    // Null while no question is open, which the tests use to check that one was not asked or has
    // gone.
    QWidget *dialog() const { return DialogHost::of(m_rig->window.get())->topDialog(); }

    // Waits for the page change and the layout to end, so the picture does not catch a half-drawn
    // page. An empty result from saving counts as a failure.
    bool shot(const QString &name)
    {
        return zp::test::waitUntil([this] { return !m_nav->isAnimating(); }) &&
               zp::test::waitUntilLaidOut(m_rig->window.get()) &&
               !zp::test::saveScreenshot(m_rig->window.get(), name).isEmpty();
    }

    dev::Response mark(const dev::Request &request)
    {
        // The set id is read back from the address of the request, so the marked answer belongs to
        // the set that was sent.
        dev::Response answer = m_errors.isEmpty()
                                   ? dev::Response::json(zp::test::markedTypingJson(
                                         501, request.params.value(u"id"_s).toLongLong()))
                                   : dev::Response::error(503, m_errors.takeFirst());
        // Decided when the request arrives, for errors as well as marked answers. Clearing m_hold
        // later does not free an answer already held; that takes a release.
        if (m_hold)
            answer.holdTag = kMarking;
        return answer;
    }

    // Sends the held answer once the backend holds it.
    [[nodiscard]] bool releaseMarking()
    {
        // The page can be in its submitting phase before the request has reached the server, so
        // releasing at once could find nothing to let go.
        if (!zp::test::waitUntil([this] { return m_server.heldCount(kMarking) == 1; }))
            return false;
        // Cleared before the release, so a request that follows is answered straight away.
        m_hold = false;
        m_server.release(kMarking);
        return true;
    }

    [[nodiscard]] QStringList sentTexts() const { return zp::test::typedTexts(m_server); }
    // Nothing reached the backend, and the client has no call under way: it starts one at once,
    // so this holds right after a step that would have sent one.
    [[nodiscard]] bool sentNothing() const
    {
        // The log alone would miss a request that has left the client but not arrived, so the
        // client's own running replies are looked at too.
        const auto replies =
            m_rig->container->read(apiClientProvider)->findChildren<QNetworkReply *>();
        return sentTexts().isEmpty() &&
               std::none_of(replies.begin(), replies.end(),
                            [](const QNetworkReply *r) { return r->isRunning(); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        applyTheme(*qApp);
        // Must be listening before the first init(), which builds the app's configuration from the
        // server's address.
        QVERIFY(m_server.listen());
        m_server.on("POST", u"/typing/sets/{id}/attempts"_s,
                    [this](const dev::Request &request) { return mark(request); });
    }
    void init()
    {
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        m_layer = std::make_shared<FakeWindowLayer>();
        m_examWindow = std::make_shared<FakeExamWindow>();
        m_word = std::make_shared<FakeWordDocument>();
        m_guard = std::make_shared<FakeClipboardGuard>();
        m_errors.clear();
        m_hold = false;
        // The server outlives each test, so without this the texts sent by earlier tests would be
        // counted again.
        m_server.clearLog();
        // Assigned in place, since the overrides keep the address of this member.
        m_fetches = Fetches{};
        m_rig = std::make_unique<zp::test::NavigatorWindow>(
            overrides(), zp::test::NavigatorHosts{
                             .snackClock = &m_clock, .dialogs = true, .homeText = u"root"_s});
        m_nav = m_rig->nav;
        m_rig->window->resize(1000, 900);
        m_rig->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_rig->window.get()));
        // The typing tab and the history watch these while the page is up.
        m_watcher = std::make_unique<QObject>();
        m_rig->container->watch(typingSetsProvider(TypingLanguage::english), m_watcher.get(),
                                [](const auto &) {});
        m_rig->container->watch(typingSetsProvider(TypingLanguage::nepali), m_watcher.get(),
                                [](const auto &) {});
        // 12 is the id of the English test set, the same one that retakeReplacesThePage checks.
        m_rig->container->watch(typingHistoryProvider(12), m_watcher.get(), [](const auto &) {});
        // Lets the first fetch finish, so that it is not taken for one the page caused.
        QTRY_COMPARE(m_fetches.history, 1);
    }
    void cleanup()
    {
        // A page fading out when the window goes would outlive its navigator.
        if (m_rig && m_rig->window)
            QVERIFY(zp::test::waitUntil([this] { return !m_nav->isAnimating(); }));
        // The watches end with this object, so it goes before the container they were made in.
        m_watcher.reset();
        m_rig.reset();
    }

    // The page may be left at the intro and at the result, but not from the opening of Word until
    // the marks are in.
    void theWholeRoad()
    {
        TypingExamScreen *screen = open();
        QVERIFY(zp::test::waitForVisible(u"typing-intro"_s, 5000, m_rig->window.get()));
        QVERIFY(screen->canPop());
        QVERIFY(shot(u"typing-exam-intro"_s));

        // Keeps Word from opening until the busy page has been checked.
        Gate opening;
        m_word->openGate = &opening;
        QVERIFY(zp::test::click(u"typing-start"_s, m_rig->window.get()));
        QVERIFY(zp::test::waitForVisible(u"typing-busy"_s, 5000, m_rig->window.get()));
        QCOMPARE(textOf(u"busy-title"_s, m_rig->window.get()), u"Opening Word…"_s);
        QCOMPARE(textOf(u"busy-line"_s, m_rig->window.get()),
                 u"The screen is being shared with it."_s);
        QVERIFY(!screen->canPop());
        opening.open();
        QVERIFY(zp::test::waitForVisible(u"typing-panel"_s, 5000, m_rig->window.get()));
        QVERIFY(!screen->canPop());
        // The navigator must refuse this pop, so the same page is still on top afterwards.
        m_nav->pop();
        QCOMPARE(m_nav->top(), screen);

        m_word->text = u"The quick brown fox"_s;
        // Half a second on the fake clock lets the controller read the new text.
        m_clock.advance(500ms);
        QVERIFY(zp::test::click(u"typing-finish"_s, m_rig->window.get()));
        QVERIFY(zp::test::waitForVisible(u"question-title"_s, 5000, m_rig->window.get()));
        QCOMPARE(textOf(u"question-title"_s, dialog()), u"Hand in now?"_s);
        QCOMPARE(textOf(u"question-text"_s, dialog()),
                 u"What you have typed so far will be marked."_s);
        QCOMPARE(textOf(u"question-no"_s, dialog()), u"Keep typing"_s);
        QVERIFY(answer(u"question-no"_s));
        // The first question must be gone before the finish button is clicked again.
        QTRY_VERIFY(!dialog());
        QCOMPARE(screen->controller().phase(), TypingPhase::typing);

        // Set before handing in, so that the marking page stays up long enough to be checked.
        m_hold = true;
        QVERIFY(zp::test::click(u"typing-finish"_s, m_rig->window.get()));
        QVERIFY(answer(u"question-yes"_s));
        QTRY_COMPARE(screen->controller().phase(), TypingPhase::submitting);
        QTRY_COMPARE(textOf(u"busy-title"_s, m_rig->window.get()), u"Marking your typing…"_s);
        QCOMPARE(textOf(u"busy-line"_s, m_rig->window.get()), u"This takes a moment."_s);
        QVERIFY(!screen->canPop());
        // The server logs a request even while it holds the answer, so the text can be checked
        // before any marks are back.
        QTRY_COMPARE(sentTexts(), QStringList({u"The quick brown fox"_s}));

        // Copied while the answer is still held, so the rises checked below come after the
        // marking.
        const Fetches before = m_fetches;
        QVERIFY(releaseMarking());
        QVERIFY(zp::test::waitForVisible(u"typing-result"_s, 5000, m_rig->window.get()));
        QCOMPARE(textOf(u"typing-marks"_s, m_rig->window.get()), u"2.5"_s);
        QVERIFY(screen->canPop());
        // Both languages and the set's history are fetched again after the frame.
        QTRY_VERIFY(m_fetches.english > before.english);
        QTRY_VERIFY(m_fetches.nepali > before.nepali);
        QTRY_VERIFY(m_fetches.history > before.history);
        QVERIFY(shot(u"typing-exam-result"_s));

        QVERIFY(zp::test::click(u"result-back-to-tests"_s, m_rig->window.get()));
        QTRY_VERIFY(!m_nav->contains(screen));
    }

    // The typing phase is left out because a close request does ask there;
    // stoppingTheTestAsksFirst covers it.
    void aCloseRequestAsksOnlyWhileTyping_data()
    {
        QTest::addColumn<TypingPhase>("phase");
        QTest::newRow("ready") << TypingPhase::ready;
        QTest::newRow("opening") << TypingPhase::opening;
        QTest::newRow("submitting") << TypingPhase::submitting;
        QTest::newRow("submitted") << TypingPhase::submitted;
        QTest::newRow("failed") << TypingPhase::failed;
    }
    void aCloseRequestAsksOnlyWhileTyping()
    {
        QFETCH(TypingPhase, phase);
        Gate hold;
        TypingExamScreen *screen = nullptr;
        if (phase == TypingPhase::opening) {
            m_word->openGate = &hold;
            screen = open();
            QVERIFY(zp::test::click(u"typing-start"_s, m_rig->window.get()));
        } else if (phase == TypingPhase::ready) {
            screen = open();
        } else {
            // Both settings must be in place before the text is handed in. With neither of them
            // the send succeeds and the page ends in submitted.
            if (phase == TypingPhase::submitting)
                m_hold = true;
            if (phase == TypingPhase::failed)
                m_errors << u"The server is busy."_s;
            screen = openTyping();
            QVERIFY(screen);
            // Goes straight to the controller, which passes over the question the finish button
            // would ask.
            zp::startDetached(screen->controller().finishEarly(), lcTest(), "handing in");
        }
        QTRY_COMPARE(screen->controller().phase(), phase);
        m_layer->requestClose();
        // Gives a question time to appear; checked at once, its absence would prove nothing.
        QVERIFY(zp::test::runUntilIdle());
        QVERIFY(!dialog());
        QCOMPARE(screen->controller().phase(), phase);
        // Let the held step end before the page goes.
        hold.open();
        if (phase == TypingPhase::submitting)
            QVERIFY(releaseMarking());
        // Waits until the step has really moved on, since the gate it was held by is a local of
        // this test.
        if (phase == TypingPhase::opening || phase == TypingPhase::submitting)
            QTRY_VERIFY(screen->controller().phase() != phase);
    }

    void stoppingTheTestAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("keep typing") << u"question-no"_s << false;
        QTest::newRow("dismissed") << QString() << false;
        QTest::newRow("stop the test") << u"question-yes"_s << true;
    }
    void stoppingTheTestAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, stopped);
        TypingExamScreen *screen = openTyping();
        QVERIFY(screen);
        m_layer->requestClose();
        QVERIFY(zp::test::waitForVisible(u"question-title"_s, 5000, m_rig->window.get()));
        QCOMPARE(textOf(u"question-title"_s, dialog()), u"Stop the typing test?"_s);
        QCOMPARE(textOf(u"question-text"_s, dialog()),
                 u"What you typed will be discarded and this attempt will not be marked."_s);
        QCOMPARE(textOf(u"question-yes"_s, dialog()), u"Stop the test"_s);
        // The row without a button closes the dialog itself, which must count as keeping on
        // typing. The method is called through this because the fetched column has the same name.
        if (answer.isEmpty())
            QVERIFY(DialogHost::of(m_rig->window.get())->closeTop());
        else
            QVERIFY(this->answer(answer));
        QTRY_VERIFY(!dialog());
        if (stopped) {
            QTRY_COMPARE(screen->controller().phase(), TypingPhase::ready);
            QVERIFY(zp::test::waitForVisible(u"typing-intro"_s, 5000, m_rig->window.get()));
        } else {
            QCOMPARE(screen->controller().phase(), TypingPhase::typing);
            QVERIFY(findVisible(u"typing-panel"_s, m_rig->window.get()));
        }
        // Holds for all three rows: a stopped test throws the text away and a continued one has
        // not handed it in yet.
        QVERIFY(sentNothing());
    }

    void aFailedSendKeepsTheTextAndSendsAgain()
    {
        // Only one error is queued, so the first send fails and the second is marked.
        m_errors << u"The server is busy. Try again in a minute."_s;
        TypingExamScreen *screen = openTyping();
        QVERIFY(screen);
        m_word->text = u"The quick"_s;
        m_clock.advance(500ms);
        zp::startDetached(screen->controller().finishEarly(), lcTest(), "handing in");
        QVERIFY(zp::test::waitForVisible(u"typing-failed"_s, 5000, m_rig->window.get()));
        QCOMPARE(textOf(u"failed-title"_s, m_rig->window.get()),
                 u"Your typing could not be sent"_s);
        QCOMPARE(textOf(u"typing-send-error"_s, m_rig->window.get()),
                 u"The server is busy. Try again in a minute."_s);
        QVERIFY(screen->canPop());
        QVERIFY(shot(u"typing-exam-failed"_s));

        // Set only now, so the failed answer came back at once and the second one waits while the
        // busy page is checked.
        m_hold = true;
        QVERIFY(zp::test::click(u"typing-send-again"_s, m_rig->window.get()));
        QTRY_COMPARE(textOf(u"busy-title"_s, m_rig->window.get()), u"Marking your typing…"_s);
        QVERIFY(!findVisible(u"typing-failed"_s, m_rig->window.get()));
        QVERIFY(releaseMarking());
        QVERIFY(zp::test::waitForVisible(u"typing-result"_s, 5000, m_rig->window.get()));
        // Both sends are in the log, and the second must carry the same text although nothing was
        // typed in between.
        QCOMPARE(sentTexts(), QStringList({u"The quick"_s, u"The quick"_s}));
    }

    void backFromAFailedSendLeavesWithoutSending()
    {
        m_errors << u"No internet."_s;
        TypingExamScreen *screen = openTyping();
        QVERIFY(screen);
        zp::startDetached(screen->controller().finishEarly(), lcTest(), "handing in");
        QVERIFY(zp::test::waitForVisible(u"typing-failed"_s, 5000, m_rig->window.get()));
        // Turns null when the page is deleted, so the wait below ends only once the page has
        // really gone.
        const QPointer<TypingExamScreen> page(screen);
        QVERIFY(zp::test::click(u"typing-failed-back"_s, m_rig->window.get()));
        QTRY_VERIFY(!page);
        // The one entry is the send that failed; leaving the page must not add another.
        QCOMPARE(sentTexts().size(), 1);
    }

    void retakeReplacesThePage()
    {
        TypingExamScreen *screen = openTyping();
        QVERIFY(screen);
        zp::startDetached(screen->controller().finishEarly(), lcTest(), "handing in");
        QVERIFY(zp::test::waitForVisible(u"typing-retake"_s, 5000, m_rig->window.get()));
        const QPointer<TypingExamScreen> old(screen);
        QVERIFY(zp::test::click(u"typing-retake"_s, m_rig->window.get()));
        // Waits for the old page to be deleted before asking for the top one, which then has to be
        // the new page.
        QTRY_VERIFY(!old);
        auto *next = qobject_cast<TypingExamScreen *>(m_nav->top());
        QVERIFY(next);
        QCOMPARE(next->controller().phase(), TypingPhase::ready);
        QCOMPARE(next->controller().set().id, 12);
        QVERIFY(zp::test::waitForVisible(u"typing-intro"_s, 5000, m_rig->window.get()));
    }

    void closingThePageWhileTypingClosesTheDocument()
    {
        TypingExamScreen *screen = openTyping();
        QVERIFY(screen);
        // No close has happened so far, so the single one counted below comes from the window
        // going away.
        QCOMPARE(m_word->count(u"close"_s), 0);
        // Only the window goes; the container in m_rig stays, so the page's closing work can still
        // run to its end.
        m_rig->window.reset();
        QTRY_COMPARE(m_word->count(u"close"_s), 1);
        // Left after the window has gone: it cannot change while it is being destroyed.
        QTRY_VERIFY(m_examWindow->steps.contains(u"exitHud"_s));
    }
};

// The page is made of widgets, so this needs the full application object, not the guiless one.
QTEST_MAIN(TestTypingExamScreen)
#include "test_typing_exam_screen.moc"
