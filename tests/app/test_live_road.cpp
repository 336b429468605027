// One mock interview and one group discussion the whole way on this X server and the private
// PulseAudio daemon: the program's root view and wiring against the development backend, the real
// session client on the sine microphone and the null sink. The section, Start, the lobby's checks,
// Start, the room with its soundwave, the end and the marks in the summary, then the record the
// backend kept in the section's history, opened, and the interview's paper. Screenshots of each
// stage.
#include "app/auth_gate.h"
#include "app/live_session_wiring.h"
#include "app_fixture.h"
#include "core/format.h"
#include "devices.h"
#include "features/discussion/discussion_record_screen.h"
#include "features/discussion/discussion_screen.h"
#include "features/interview/interview_record_screen.h"
#include "features/interview/interview_screen.h"
#include "features/live/lobby_screen.h"
#include "features/live/score_bar_row.h"
#include "features/live/soundwave.h"
#include "kit/navigation/navigator.h"
#include "kit/widgets/app_button.h"
#include "kit/widgets/plain_label.h"
#include "recording_printer.h"
#include "services/paper_printer_provider.h"
#include "ui_kit.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace zp;
using namespace zp::test;
using namespace Qt::StringLiterals;

class TestLiveRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }
    void initTestCase()
    {
        ZP_REQUIRE_DEVICE(whyNoDisplay());
        ZP_REQUIRE_DEVICE(whyNoAudio());
    }
    void interviewFromTheSectionToTheMarks();
    void discussionFromTheSectionToTheMarks();

private:
    std::shared_ptr<RecordingPrinter> m_printer;
    std::unique_ptr<AppBackend> liveBackend();
    // From the shell's section through the lobby's checks to its Start and the consent.
    void throughTheLobby(MavrelApp &app, const QString &section, const QString &title,
                         const QString &shot);
};

namespace {

bool settled(MavrelApp &app)
{
    return waitUntil([&] { return !app.navigator()->isAnimating(); }, 5000) &&
           waitUntilLaidOut(&app);
}

} // namespace

namespace {

// The newest record the backend keeps for the candidate: the one the session just made.
qint64 newestId(const dev::Json &records)
{
    return records.empty() ? -1 : records.front().value("id", qint64(-1));
}

// The knowledge criterion of that newest record, out of 100, as the backend marked it.
double markedKnowledge(const dev::Json &records)
{
    return records.empty()
               ? -1.0
               : records.front().at("metrics").at("criteria").at("knowledge").get<double>();
}

// Waits until the navigator's top page is a `Screen`; null when it never is.
template <class Screen> Screen *waitForTop(MavrelApp &app)
{
    if (!waitUntil([&] { return qobject_cast<Screen *>(app.navigator()->top()) != nullptr; },
                   10000))
        return nullptr;
    return qobject_cast<Screen *>(app.navigator()->top());
}

struct SummaryMarks {
    QString overall;
    QString knowledge;
};

// The summary's bars against the newest of `records`: the criteria come on the bars' 0-100
// scale, as the backend marked them; a mark out of 10 would fill a tenth of what it should.
void readSummaryMarks(MavrelApp &app, const dev::Json &records, SummaryMarks *marks)
{
    auto *overall = findVisibleAs<ScoreBarRow>(u"score-overall"_s, &app);
    QVERIFY(overall);
    QVERIFY(!overall->valueText().isEmpty());
    auto *knowledge = findVisibleAs<ScoreBarRow>(u"criterion-knowledge"_s, &app);
    QVERIFY(knowledge);
    const double marked = markedKnowledge(records);
    QVERIFY2(marked > 10.0, qPrintable(QString::number(marked)));
    QCOMPARE(knowledge->valueText(), formatScore(marked));
    QCOMPARE(knowledge->fill(), marked / 100.0);
    marks->overall = overall->valueText();
    marks->knowledge = knowledge->valueText();
}

// The paper as a browser draws it, next to the screenshots, to be looked at.
void renderPaper(const QString &html, const QString &name)
{
    const QString chromium = QStandardPaths::findExecutable(u"chromium"_s);
    if (chromium.isEmpty())
        return;
    // A stand-in image gives the screenshot folder's path; the browser draws over it.
    const QString shot = saveImage(QImage(1, 1, QImage::Format_RGB32), name);
    if (shot.isEmpty())
        return;
    const QString page = QFileInfo(shot).absoluteDir().filePath(name + u".html"_s);
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(html.toUtf8());
    file.close();
    QProcess browser;
    browser.start(chromium, {u"--headless"_s, u"--no-sandbox"_s, u"--disable-gpu"_s,
                             u"--screenshot="_s + shot, u"--window-size=900,1400"_s,
                             QUrl::fromLocalFile(page).toString()});
    browser.waitForFinished(60000);
}

} // namespace

// Real time throughout (the lobby's checks, the room's clock, the soundwave's ticker) and a
// short panel that speaks in tones, so a road takes seconds rather than minutes.
std::unique_ptr<AppBackend> TestLiveRoad::liveBackend()
{
    m_printer = std::make_shared<RecordingPrinter>();
    std::vector<Override> overrides = liveSessionOverrides();
    overrides.push_back(clockProvider.overrideWithValue(&Clock::system()));
    overrides.push_back(
        paperPrinterProvider.overrideWithValue(std::shared_ptr<PaperPrinter>(m_printer)));
    auto backend = std::make_unique<AppBackend>(std::move(overrides));
    backend->store.live.voiced = false;
    backend->store.live.toneMs = 400;
    backend->store.live.turns = 2;
    backend->store.live.maxAnswerMs = 1500;
    backend->store.live.prepSeconds = 30;
    backend->storeSessionOf(dev::SeedStore::kCandidateId);
    return backend;
}

void TestLiveRoad::throughTheLobby(MavrelApp &app, const QString &section, const QString &title,
                                   const QString &shot)
{
    app.resize(1280, 860);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QTRY_COMPARE_WITH_TIMEOUT(app.gate()->shown(), AuthGate::Shown::shell, 10000);

    // The section's Start opens the real lobby for the candidate's post.
    QVERIFY(click(u"nav-"_s + section, &app));
    // The start card is made again once the dashboard is in: the credits show.
    QVERIFY(waitUntil(
        [&] {
            const QString credits = textOf(section + u"-credits"_s, &app);
            return credits.contains(u"left"_s) || credits.contains(u"used"_s);
        },
        10000));
    QWidget *start = waitForVisible(section + u"-start"_s, 10000, &app);
    QVERIFY(start);
    QVERIFY(waitUntil([&] { return start->isEnabled(); }, 10000));
    QVERIFY(click(start));
    auto *lobby = waitForTop<InterviewLobbyScreen>(app);
    QVERIFY(lobby);
    QCOMPARE(textOf(u"lobby-title"_s, lobby), title);

    // The backend's checks pass and the sine microphone is heard; the test sound is played
    // through the null sink and confirmed.
    QVERIFY(waitUntil([&] { return !lobby->controller().state().serverRunning; }, 15000));
    QWidget *play = waitForVisible(u"speaker-play"_s, 5000, lobby);
    QVERIFY(play);
    QVERIFY(click(play));
    QWidget *heard = waitForVisible(u"speaker-yes"_s, 10000, lobby);
    QVERIFY(heard);
    QVERIFY(click(heard));
    QVERIFY(waitUntil([&] { return lobby->controller().canStart(); }, 15000));
    for (const char *row : {"check-server", "check-mic", "check-speaker", "check-credits"})
        QVERIFY2(findVisible(QString::fromLatin1(row), lobby), row);
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, shot).isEmpty());
    QVERIFY(click(u"lobby-start"_s, lobby));
    if (QWidget *yes = waitForVisible(u"consent-yes"_s, 3000, &app))
        QVERIFY(click(yes));
}

void TestLiveRoad::interviewFromTheSectionToTheMarks()
{
    const std::unique_ptr<AppBackend> backend = liveBackend();
    MavrelApp app(backend->c());
    throughTheLobby(app, u"interview"_s, u"Before the interview"_s, u"live-road-1-lobby"_s);
    if (QTest::currentTestFailed())
        return;

    // The lobby hands over to the interview itself, in its place.
    auto *screen = waitForTop<InterviewScreen>(app);
    QVERIFY(screen);
    const QPointer<InterviewScreen> alive(screen);
    QVERIFY(waitForVisible(u"interview-live"_s, 15000, &app));
    auto *wave = findVisibleAs<SoundwaveVisualizer>(u"interview-wave"_s, &app);
    QVERIFY(wave);
    QVERIFY(wave->ticking());
    QVERIFY(waitUntil([&] { return wave->mode() != WaveMode::idle; }, 15000));
    QVERIFY(waitUntil([&] { return !textOf(u"caption-panel"_s, &app).startsWith(u"—"_s); }, 15000));
    // The picture moves with the room's sound: the panel's voice or the sine microphone.
    QVERIFY(waitUntil([&] { return wave->model().level() > 0.05; }, 15000));
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"live-road-2-room"_s).isEmpty());
    // The pills grow with their texts as the clock runs: nothing is cut.
    for (const char *key : {"interview-clock", "interview-answers"}) {
        auto *pill = findVisibleAs<PlainLabel>(QString::fromLatin1(key), &app);
        QVERIFY2(pill, key);
        // The clock may tick to a wider text just now: its relayout is posted, so allow one.
        (void)waitUntil([&] { return pill->width() >= pill->sizeHint().width(); }, 500);
        QVERIFY2(pill->width() >= pill->sizeHint().width(),
                 qPrintable(u"%1: %2 < %3"_s.arg(QString::fromLatin1(key))
                                .arg(pill->width())
                                .arg(pill->sizeHint().width())));
    }

    // The panel asks its questions and ends by itself; the marks come with the end.
    QVERIFY(waitForVisible(u"interview-summary"_s, 90000, &app));
    QCOMPARE(textOf(u"summary-title"_s, &app), u"Interview complete"_s);
    QVERIFY(findVisible(u"summary-metrics"_s, &app));
    SummaryMarks marks;
    readSummaryMarks(app, backend->store.catalog.interviews, &marks);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"live-road-3-summary"_s).isEmpty());

    QVERIFY(click(u"summary-done"_s, &app));
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 5000);

    // The section's history lists the session just marked; it opens with the same marks.
    const qint64 id = newestId(backend->store.catalog.interviews);
    QVERIFY(id > 71);
    const QString key = u"interview-record-"_s + QString::number(id);
    // Fetched again only on a return to the section: the history was fetched at Start.
    QVERIFY(!findVisible(key, &app));
    QVERIFY(click(u"nav-dashboard"_s, &app));
    QVERIFY(settled(app));
    QVERIFY(click(u"nav-interview"_s, &app));
    QWidget *row = waitForVisible(key, 10000, &app);
    QVERIFY2(row, qPrintable(key));
    QCOMPARE(textOf(u"record-score"_s, row), marks.overall + u" / 100"_s);
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"live-road-3a-history"_s).isEmpty());
    QVERIFY(click(row));
    QWidget *record = waitForTop<InterviewRecordScreen>(app);
    QVERIFY(record);
    QVERIFY(waitForVisible(u"score-overall"_s, 10000, record));
    QCOMPARE(findVisibleAs<ScoreBarRow>(u"score-overall"_s, record)->valueText(), marks.overall);
    auto *recordKnowledge = findVisibleAs<ScoreBarRow>(u"criterion-knowledge"_s, record);
    QVERIFY(recordKnowledge);
    QCOMPARE(recordKnowledge->valueText(), marks.knowledge);
    QVERIFY(findVisible(u"review-1"_s, record));
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"live-road-3b-record"_s).isEmpty());

    // Its paper names the record and carries the panel's first question.
    const QString question = textOf(u"review-question"_s, findVisible(u"review-1"_s, record));
    QVERIFY(!question.isEmpty());
    auto *print = findVisible(u"record-print"_s, record);
    QVERIFY(print);
    QVERIFY(click(print));
    QTRY_COMPARE_WITH_TIMEOUT(m_printer->shown.size(), 2, 10000);
    QCOMPARE(m_printer->shown.value(0), u"Mock_interview_"_s + QString::number(id));
    QVERIFY(m_printer->shown.value(1).contains(question.toHtmlEscaped()));
    renderPaper(m_printer->shown.value(1), u"live-road-3c-paper"_s);
}

void TestLiveRoad::discussionFromTheSectionToTheMarks()
{
    const std::unique_ptr<AppBackend> backend = liveBackend();
    MavrelApp app(backend->c());
    throughTheLobby(app, u"discussion"_s, u"Before the group discussion"_s,
                    u"live-road-4-discussion-lobby"_s);
    if (QTest::currentTestFailed())
        return;

    auto *screen = waitForTop<DiscussionScreen>(app);
    QVERIFY(screen);
    const QPointer<DiscussionScreen> alive(screen);
    QVERIFY(waitForVisible(u"discussion-room"_s, 15000, &app));
    auto *wave = findVisibleAs<SoundwaveVisualizer>(u"discussion-wave"_s, &app);
    QVERIFY(wave);
    QCOMPARE(wave->height(), DiscussionScreen::kWaveHeight);
    QVERIFY(wave->ticking());

    // Prep: the topic is out and the candidate may say they are ready.
    auto *done = findVisibleAs<AppButton>(u"done-speaking"_s, &app);
    QVERIFY(done);
    QVERIFY(waitUntil([&] { return done->isEnabled() && done->label() == u"I'm ready"_s; }, 20000));
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"live-road-5-discussion-prep"_s).isEmpty());
    QVERIFY(click(done));

    // The rounds: a hand once it can be raised, done after each turn of the sine microphone.
    bool raised = false;
    int turns = 0;
    bool wasYours = false;
    bool shotOpen = false;
    QVERIFY(waitUntil(
        [&] {
            const DiscussionController &c = screen->controller();
            if (c.phase() != InterviewPhase::live)
                return true;
            auto *hand = findVisibleAs<AppButton>(u"raise-hand"_s, &app);
            if (!raised && hand && hand->isEnabled()) {
                raised = true;
                (void)click(hand);
            }
            if (c.yourTurn() && !wasYours)
                ++turns;
            wasYours = c.yourTurn();
            if (!shotOpen && c.stage() == u"open"_s && wave->model().level() > 0.05) {
                shotOpen = settled(app) &&
                           !saveScreenshot(&app, u"live-road-6-discussion-open"_s).isEmpty();
            }
            return false;
        },
        120000));
    QVERIFY(turns >= 1);

    QVERIFY(waitForVisible(u"discussion-summary"_s, 90000, &app));
    QCOMPARE(textOf(u"summary-title"_s, &app), u"Discussion complete"_s);
    QVERIFY(findVisible(u"discussion-scores"_s, &app));
    QVERIFY(settled(app));
    SummaryMarks marks;
    readSummaryMarks(app, backend->store.catalog.discussions, &marks);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!saveScreenshot(&app, u"live-road-7-discussion-summary"_s).isEmpty());
    QVERIFY(click(u"summary-done"_s, &app));
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 5000);

    // The discussion's record is listed and opens with the marks of the summary.
    const qint64 id = newestId(backend->store.catalog.discussions);
    QVERIFY(id > 81);
    const QString key = u"discussion-record-"_s + QString::number(id);
    // Fetched again only on the next visit to the lobby: the history was fetched at Start.
    QVERIFY(!findVisible(key, &app));
    QWidget *start = waitForVisible(u"discussion-start"_s, 10000, &app);
    QVERIFY(start);
    QVERIFY(waitUntil([&] { return start->isEnabled(); }, 10000));
    QVERIFY(click(start));
    QVERIFY(waitForTop<InterviewLobbyScreen>(app));
    QVERIFY(settled(app));
    QVERIFY(click(u"lobby-back"_s, app.navigator()->top()));
    QVERIFY(waitUntil(
        [&] { return qobject_cast<InterviewLobbyScreen *>(app.navigator()->top()) == nullptr; },
        10000));
    QWidget *row = waitForVisible(key, 10000, &app);
    QVERIFY2(row, qPrintable(key));
    QCOMPARE(textOf(u"record-title"_s, row),
             QString::fromStdString(
                 backend->store.catalog.discussions.front().value("topic_title", std::string())));
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"live-road-8-discussion-history"_s).isEmpty());
    QVERIFY(click(row));
    QWidget *record = waitForTop<DiscussionRecordScreen>(app);
    QVERIFY(record);
    QVERIFY(waitForVisible(u"discussion-scores"_s, 10000, record));
    auto *recordOverall = findVisibleAs<ScoreBarRow>(u"score-overall"_s, record);
    QVERIFY(recordOverall);
    QCOMPARE(recordOverall->valueText(), marks.overall);
    QVERIFY(settled(app));
    QVERIFY(!saveScreenshot(&app, u"live-road-9-discussion-record"_s).isEmpty());
}

QTEST_MAIN(TestLiveRoad)
#include "test_live_road.moc"
