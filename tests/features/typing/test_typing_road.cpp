// Typing tests the whole way on this X server: the program's root view against the development
// backend, the Writer helper with a real LibreOffice, the Linux exam window and clipboard guard.
// A set is opened from the computer section's typing tab; then the intro, Start, Writer beside
// the docked panel, a passage typed into Writer with xdotool as a person types it, the panel's
// live reading, Hand in, the marked result, the window back at its bounds and the history; and a
// test stopped from the window's close button. After either, the window takes the keys at once.
// An English hand-in and the stop run again on a display with a window manager, where the panel
// must stay above Writer. Screenshots of each stage are kept.
#include "app/auth_gate.h"
#include "app_fixture.h"
#include "core/format.h"
#include "exam_keys.h"
#include "features/typing/typing_exam_screen.h"
#include "features/typing/typing_panel.h"
#include "kit/navigation/navigator.h"
#include "processes.h"
#include "services/x11_windows.h"
#include "ui_kit.h"
#include "word_letters.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace zp;
using namespace zp::test;

namespace {

// A cold Writer with a new profile takes tens of seconds on a loaded machine.
constexpr int kWriterMs = 120000;
constexpr int kReadMs = 30000;

// The panel's reading, a letter a word as wordLetters writes it.
QString statesOf(const TypingPassageView &view)
{
    QList<WordState> states;
    for (int i = 0; i < view.wordCount(); ++i)
        states << view.stateAt(i);
    return wordLetters(states);
}

// Runs xdotool without blocking the program's event loop: the panel reads Writer meanwhile.
bool xdotool(const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(5000))
        return false;
    const bool ended =
        waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The document is clicked into first, as the candidate would, then typed into key by key.
bool typeIntoWriter(qint64 writerWindow, const QString &text)
{
    const QString window = QString::number(writerWindow);
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                    QStringLiteral("300"), QStringLiteral("300"), QStringLiteral("click"),
                    QStringLiteral("1")}) &&
           xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"),
                    QStringLiteral("--clearmodifiers"), text});
}

QRect writerBounds(qint64 writerWindow)
{
    x11::Rect r;
    if (!x11::geometry(std::uint64_t(writerWindow), &r))
        return {};
    return {r.x, r.y, r.width, r.height};
}

} // namespace

class TestTypingRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void initTestCase();
    void setToResult_data();
    void setToResult();
    void stopFromTheCloseButton();
    void quitWhileTyping_data();
    void quitWhileTyping();

private:
    // The program signed in as the seeded candidate, on the computer section's tab of `tab`.
    [[nodiscard]] std::unique_ptr<MavrelApp> openApp(AppBackend &backend, const QString &tab);
    [[nodiscard]] static bool openTab(MavrelApp &app, const QString &tab);
    // Start pressed on the set's row and on the intro; false unless Writer opened beside the
    // panel.
    [[nodiscard]] TypingExamScreen *startSet(MavrelApp &app, qint64 setId, bool attempted,
                                             const QString &style, const QString &shots);
    [[nodiscard]] QString writerProfile() const;

    QTemporaryDir m_profile;
};

void TestTypingRoad::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X server (run under xvfb-run)");
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/program/soffice.bin")))
        QSKIP("LibreOffice Writer is not installed (apt install libreoffice-writer python3-uno)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (apt install xdotool)");
    QVERIFY(m_profile.isValid());
    // The typing documents go to this Desktop, the Writer profile under this data folder.
    qputenv("USERPROFILE", m_profile.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_profile.filePath(QStringLiteral("data")).toLocal8Bit());
    QVERIFY(QDir(m_profile.path()).mkpath(QStringLiteral("Desktop")));
}

QString TestTypingRoad::writerProfile() const
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                           QStringLiteral("/writer-profile"));
}

std::unique_ptr<MavrelApp> TestTypingRoad::openApp(AppBackend &backend, const QString &tab)
{
    backend.storeSessionOf(dev::SeedStore::kCandidateId);
    std::unique_ptr<MavrelApp> app = shownApp(backend, AuthGate::Shown::shell);
    if (!app || !openTab(*app, tab))
        return nullptr;
    return app;
}

bool TestTypingRoad::openTab(MavrelApp &app, const QString &tab)
{
    return waitUntil([&] { return app.gate()->shown() == AuthGate::Shown::shell; }, 10000) &&
           click(QStringLiteral("nav-computer"), &app) &&
           waitForVisible(QStringLiteral("computer-tabs"), 10000, &app) && click(tab, &app);
}

TypingExamScreen *TestTypingRoad::startSet(MavrelApp &app, qint64 setId, bool attempted,
                                           const QString &style, const QString &shots)
{
    // A set taken before is under the tab of attempted sets.
    if (attempted) {
        QWidget *tab = waitForVisible(QStringLiteral("attempt-tab-attempted"), 10000, &app);
        if (!tab || !click(tab))
            return nullptr;
    }
    QWidget *row =
        waitForVisible(QStringLiteral("typing-start-") + QString::number(setId), 10000, &app);
    if (!row || !click(row))
        return nullptr;
    if (!waitUntil(
            [&] { return qobject_cast<TypingExamScreen *>(app.navigator()->top()) != nullptr; },
            10000))
        return nullptr;
    auto *exam = qobject_cast<TypingExamScreen *>(app.navigator()->top());
    if (!waitForVisible(QStringLiteral("typing-intro"), 5000, &app))
        return nullptr;
    if (!style.isEmpty() && !click(style, &app))
        return nullptr;
    if (!shots.isEmpty()) {
        if (!waitUntil([&] { return !app.navigator()->isAnimating(); }, 5000) ||
            !waitUntilLaidOut(&app) ||
            saveScreenshot(&app, shots + QStringLiteral("-1-intro")).isEmpty())
            return nullptr;
    }
    if (!click(QStringLiteral("typing-start"), &app))
        return nullptr;
    if (!waitUntil([&] { return exam->controller().phase() != TypingPhase::opening; }, kWriterMs))
        return nullptr;
    if (exam->controller().phase() != TypingPhase::typing) {
        qWarning() << "the test did not start:"
                   << exam->controller().openProblem().value_or(QString());
        return nullptr;
    }
    return exam;
}

void TestTypingRoad::setToResult_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<qint64>("setId");
    QTest::addColumn<bool>("attempted");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("typed");
    // The panel's word states once the typed text has been read.
    QTest::addColumn<QString>("states");
    // The correct words of the backend's marking; Preeti keys are marked as the Unicode they
    // stand for.
    QTest::addColumn<qint64>("markedCorrect");

    // Set 21 opens "The office opens at ten in the morning." and runs to 200 words; set 22
    // opens "नेपाल एक सुन्दर देश हो ।" and runs to 150. The words not reached stay untouched.
    QTest::newRow("english, one word misspelt")
        << QStringLiteral("tab-english") << qint64(21) << true << QString()
        << QStringLiteral("The office opnes at ten in the ")
        << QStringLiteral("ccwcccc>") + QString(192, u'u') << qint64(6);
    // In Devanagari, then in Preeti keys on the English keyboard.
    QTest::newRow("nepali in Unicode") << QStringLiteral("tab-nepali") << qint64(22) << false
                                       << QString() << QStringLiteral("नेपाल एक सुन्दर ")
                                       << QStringLiteral("ccc>") + QString(146, u'u') << qint64(3);
    QTest::newRow("nepali in Preeti keys")
        << QStringLiteral("tab-nepali") << qint64(22) << false << QStringLiteral("style-preeti")
        << QStringLiteral("g]kfn Ps ;'Gb/ b]z xf] ")
        << QStringLiteral("ccccc>") + QString(144, u'u') << qint64(5);
}

void TestTypingRoad::setToResult()
{
    QFETCH(QString, tab);
    QFETCH(qint64, setId);
    QFETCH(bool, attempted);
    QFETCH(QString, style);
    QFETCH(QString, typed);
    QFETCH(QString, states);
    QFETCH(qint64, markedCorrect);
    QString shots =
        QStringLiteral("typing-road-") + QString::fromLatin1(QTest::currentDataTag()).toLower();
    shots.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));

    // Real time throughout: the panel's 250 ms tick and Writer read twice a second.
    AppBackend backend({clockProvider.overrideWithValue(&Clock::system())});
    std::unique_ptr<MavrelApp> app = openApp(backend, tab);
    QVERIFY(app);
    const QRect normalBounds = app->geometry();
    const WId native = app->winId();
    const QString windowManager = windowManagerOfTheRun();
    if (qEnvironmentVariableIsSet("ZP_ON_WM_DISPLAY"))
        QVERIFY2(!windowManager.isEmpty(), "no window manager on its display");
    TypingExamScreen *exam = startSet(*app, setId, attempted, style, shots);
    QVERIFY(exam);
    TypingController &c = exam->controller();
    QCOMPARE(c.style(), style.isEmpty() ? NepaliStyle::unicode : NepaliStyle::preeti);
    QVERIFY(QFileInfo(*c.documentPath())
                .absolutePath()
                .startsWith(m_profile.filePath(QStringLiteral("Desktop/ExamFiles/Typing"))));

    // The panel: the strip at the right edge of the work area, on top; Writer in the rest.
    auto *panel = qobject_cast<TypingPanel *>(
        waitForVisible(QStringLiteral("typing-panel"), 5000, app.get()));
    QVERIFY(panel);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(waitUntil([&] { return app->geometry().right() == work.right(); }, 5000));
    QVERIFY(app->width() < work.width() / 2);
    QVERIFY(app->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(c.wordWindow() != 0);
    QVERIFY(waitUntil(
        [&] {
            const QRect writer = writerBounds(c.wordWindow());
            return writer.left() == work.left() && writer.top() == work.top() &&
                   writer.right() < app->geometry().left() &&
                   writer.width() >= work.width() - app->width() - 2;
        },
        5000));

    // Typed into Writer key by key; the panel's reading follows.
    QVERIFY(typeIntoWriter(c.wordWindow(), typed));
    TypingPassageView *passage = panel->passage();
    // The reading settles on the last key too: a trailing space changes no word's state.
    const bool followed =
        waitUntil([&] { return statesOf(*passage) == states && c.typedText() == typed; }, kReadMs);
    QVERIFY2(followed,
             qPrintable(statesOf(*passage) + QStringLiteral(" read from ") + c.typedText()));
    QCOMPARE(c.typedText(), typed);
    QCOMPARE(textOf(QStringLiteral("stat-correct"), app.get()),
             QString::number(states.count(u'c')));
    QCOMPARE(textOf(QStringLiteral("stat-wrong"), app.get()), QString::number(states.count(u'w')));
    // Writer was clicked into and has the focus; the panel is still above it.
    if (!windowManager.isEmpty()) {
        panelAbove(*app, c.wordWindow());
        if (QTest::currentTestFailed())
            return;
    }
    // Painted and on the screen before the screen is taken.
    app->repaint();
    QVERIFY(!saveImage(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                       shots + QStringLiteral("-2-panel-beside-writer"))
                 .isEmpty());

    // Hand in, after the question.
    QVERIFY(click(QStringLiteral("typing-finish"), app.get()));
    QWidget *handIn = waitForVisible(QStringLiteral("question-yes"), 5000, app.get());
    QVERIFY(handIn);
    QCOMPARE(textOf(handIn), QStringLiteral("Hand in"));
    QVERIFY(click(handIn));

    // The result shows the attempt the backend marked and kept.
    QVERIFY(waitForVisible(QStringLiteral("typing-result"), kWriterMs, app.get()));
    const QList<dev::Request> sent =
        backend.server.log("POST", QStringLiteral("/typing/sets/%1/attempts").arg(setId));
    QCOMPARE(sent.size(), 1);
    // The raw text as Writer holds it, Preeti keys and all.
    QCOMPARE(QString::fromStdString(sent.first().json().at("typed_text").get<std::string>()),
             typed);
    const Json stored = backend.store.catalog.typingAttempts.front();
    QCOMPARE(stored.at("set_id").get<qint64>(), setId);
    QCOMPARE(stored.at("correct_words").get<qint64>(), markedCorrect);
    QCOMPARE(textOf(QStringLiteral("typing-marks"), app.get()),
             formatMarks(stored.at("marks").get<double>()));
    QCOMPARE(textOf(QStringLiteral("typing-max"), app.get()),
             QStringLiteral("/ ") + formatMarks(stored.at("max_marks").get<double>()) +
                 QStringLiteral(" marks"));
    QCOMPARE(textOf(QStringLiteral("result-cwpm"), app.get()),
             formatScore(stored.at("correct_wpm").get<double>()));
    QCOMPARE(textOf(QStringLiteral("result-correct"), app.get()),
             QString::number(stored.at("correct_words").get<qint64>()));

    // The window is the normal window again, and Writer has gone with its helper.
    QVERIFY(waitUntil([&] { return app->geometry() == normalBounds; }, 5000));
    QVERIFY(!app->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!app->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(app->winId(), native);
    const QString profile = writerProfile();
    QVERIFY(waitUntil([&] { return processesNaming(profile).isEmpty(); }, 30000));
    QVERIFY(QFileInfo(*c.documentPath()).size() > 0);
    QVERIFY(waitUntil([&] { return !app->navigator()->isAnimating(); }, 5000));
    QVERIFY(waitUntilLaidOut(app.get()));
    QVERIFY(!saveScreenshot(app.get(), shots + QStringLiteral("-3-result")).isEmpty());
    // The keys work on the result at once, without the focus leaving the window first.
    pageKeysScroll(*app);
    if (QTest::currentTestFailed())
        return;

    // Back on the tab, the set has its results: the new attempt heads its history.
    QVERIFY(click(QStringLiteral("result-back-to-tests"), app.get()));
    QVERIFY(waitUntil([&] { return app->navigator()->depth() == 1; }, 5000));
    QWidget *attemptedTab =
        waitForVisible(QStringLiteral("attempt-tab-attempted"), 10000, app.get());
    QVERIFY(attemptedTab);
    QVERIFY(click(attemptedTab));
    QWidget *results = waitForVisible(QStringLiteral("typing-history-") + QString::number(setId),
                                      10000, app.get());
    QVERIFY(results);
    QVERIFY(click(results));
    const QString newest =
        QStringLiteral("typing-attempt-") + QString::number(stored.at("id").get<qint64>());
    QVERIFY(waitForVisible(newest, 10000, app.get()));
    QVERIFY(waitUntil([&] { return !app->navigator()->isAnimating(); }, 5000));
    QVERIFY(waitUntilLaidOut(app.get()));
    QVERIFY(!saveScreenshot(app.get(), shots + QStringLiteral("-4-history")).isEmpty());
}

// The close button while the candidate types, answered with "Stop the test": the intro comes
// back in the normal window, which takes the keys at once, and Writer goes.
void TestTypingRoad::stopFromTheCloseButton()
{
    AppBackend backend({clockProvider.overrideWithValue(&Clock::system())});
    std::unique_ptr<MavrelApp> app = openApp(backend, QStringLiteral("tab-english"));
    QVERIFY(app);
    const QRect normalBounds = app->geometry();
    const WId native = app->winId();
    const QString windowManager = windowManagerOfTheRun();
    if (qEnvironmentVariableIsSet("ZP_ON_WM_DISPLAY"))
        QVERIFY2(!windowManager.isEmpty(), "no window manager on its display");
    TypingExamScreen *exam = startSet(*app, 21, true, QString(), QString());
    QVERIFY(exam);
    TypingController &c = exam->controller();
    QVERIFY(typeIntoWriter(c.wordWindow(), QStringLiteral("The office ")));
    QVERIFY(waitUntil([&] { return c.reading().correctWords == 2; }, kReadMs));
    if (!windowManager.isEmpty()) {
        panelAbove(*app, c.wordWindow());
        if (QTest::currentTestFailed())
            return;
    }

    QVERIFY(!app->close());
    QWidget *stop = waitForVisible(QStringLiteral("question-yes"), 5000, app.get());
    QVERIFY(stop);
    QCOMPARE(textOf(stop), QStringLiteral("Stop the test"));
    QVERIFY(click(stop));
    QVERIFY(waitForVisible(QStringLiteral("typing-intro"), kWriterMs, app.get()));
    QCOMPARE(c.phase(), TypingPhase::ready);
    QVERIFY(waitUntil([&] { return app->geometry() == normalBounds; }, 5000));
    QCOMPARE(app->winId(), native);
    QVERIFY(backend.server.log("POST", QStringLiteral("/typing/sets/21/attempts")).isEmpty());
    const QString profile = writerProfile();
    QVERIFY(waitUntil([&] { return processesNaming(profile).isEmpty(); }, 30000));
    QVERIFY(waitUntil([&] { return !app->navigator()->isAnimating(); }, 5000));
    QVERIFY(waitUntilLaidOut(app.get()));
    QVERIFY(!saveScreenshot(app.get(), QStringLiteral("typing-road-stopped")).isEmpty());

    pageKeysScroll(*app);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(click(QStringLiteral("intro-back"), app.get()));
    QVERIFY(waitUntil([&] { return app->navigator()->depth() == 1; }, 5000));
    typingReachesTheSearch(*app);
}

// The program ends while the candidate types (its window goes, then its container, as main
// ends them): no crash, and neither Writer nor its helper is left running.
void TestTypingRoad::quitWhileTyping_data()
{
    // The root view is the window itself, still shown while its pages go; or, as the program
    // runs it, inside a window of its own that hides before its children go.
    QTest::addColumn<bool>("insideWindow");
    QTest::newRow("the root view as the window") << false;
    QTest::newRow("the root view inside the program's window") << true;
}

void TestTypingRoad::quitWhileTyping()
{
    QFETCH(bool, insideWindow);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    {
        AppBackend backend({clockProvider.overrideWithValue(&Clock::system())});
        backend.storeSessionOf(dev::SeedStore::kCandidateId);
        // The program's root, as main sets it, until the window has gone.
        auto unroot = qScopeGuard([] { Container::setRoot(nullptr); });
        std::unique_ptr<QWidget> window;
        MavrelApp *app = nullptr;
        if (insideWindow) {
            window = std::make_unique<QWidget>();
            configureMainWindow(*window);
            auto *layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
            app = new MavrelApp(backend.c(), window.get());
            layout->addWidget(app);
            Container::setRoot(&backend.c());
        } else {
            app = new MavrelApp(backend.c());
            window.reset(app);
        }
        window->resize(1280, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(openTab(*app, QStringLiteral("tab-english")));
        TypingExamScreen *exam = startSet(*app, 21, true, QString(), QString());
        QVERIFY(exam);
        TypingController &c = exam->controller();
        QVERIFY(typeIntoWriter(c.wordWindow(), QStringLiteral("The office ")));
        QVERIFY(waitUntil([&] { return c.reading().correctWords == 2; }, kReadMs));
        // A read of Writer is often under way at this moment.
        window.reset();
        QVERIFY(backend.server.log("POST", QStringLiteral("/typing/sets/21/attempts")).isEmpty());
    }
    const QString profile = writerProfile();
    QVERIFY(waitUntil([&] { return processesNaming(profile).isEmpty(); }, 30000));
}

QTEST_MAIN(TestTypingRoad)
#include "test_typing_road.moc"
