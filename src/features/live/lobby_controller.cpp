/*
 * Runs the checks made before a live session and turns their results into rows, a verdict and a
 * report to copy. LobbyController keeps one LobbyState: the server check, the microphone readings,
 * the time limit and the speaker answers write to it, and notify() announces the change. The
 * functions in lobby work rows and verdict out of that state at each call, so no verdict is stored
 * that could go stale. run() begins a full round, while recheckServer() repeats the server part
 * alone. A generation number settles which of several overlapping server checks counts, and
 * dispose() ends the lifetime that the asynchronous steps test before they touch the state.
 */
#include "features/live/lobby_controller.h"

#include "core/async.h"
#include "data/api_client.h"
#include "data/api_exception.h"
#include "services/pcm_player.h"

#include <QLoggingCategory>
#include <QSysInfo>

#include <algorithm>

namespace zp {

namespace {

Q_LOGGING_CATEGORY(lcLobby, "zp.live.lobby")

using namespace Qt::StringLiterals;

const QString kCheckingText = u"Checking…"_s;

// The running flag is tested first because beginServerCheck() leaves the last round's serverMs in
// place; without that test a new check would show the old time as its result.
LobbyRow serverRow(const LobbyState &s)
{
    LobbyRow row{u"server"_s, u"Exam server"_s, RowStatus::checking, u"Connecting…"_s, {}, true,
                 {}};
    if (s.serverRunning)
        return row;
    if (s.serverError) {
        row.status = RowStatus::fail;
        row.detail = *s.serverError;
        row.fix = s.serverOffline ? u"Check that this computer is online (open any web page to "
                                    u"see), then press \"Run checks again\"."_s
                                  : u"Please press \"Run checks again\" in a minute. If it keeps "
                                    u"happening, contact support."_s;
        return row;
    }
    const qint64 ms = s.serverMs.value_or(0);
    row.ms = ms;
    // A time exactly at the limit still counts as ok.
    if (ms <= lobby::kSlowServerMs) {
        row.status = RowStatus::ok;
        row.detail = u"Connected in %1 ms."_s.arg(ms);
    } else {
        row.status = RowStatus::warn;
        // One decimal is shown: 2340 ms reads as "2.3 s".
        row.detail = u"Connected, but slow (%1 s to answer)."_s.arg(double(ms) / 1000.0, 0, 'f', 1);
        row.fix = u"A slow connection to the server makes every question wait. Try a steadier "
                  u"network."_s;
    }
    return row;
}

// The time limit changes the row only in the starting and silent states. In the others the reading
// alone decides, so sound heard after the limit still gives ok.
LobbyRow micRow(const LobbyState &s, const lobby::PlaceTexts &places)
{
    const MicReading &mic = s.mic;
    // Either " (name)" or nothing, so the sentences below read well with and without a device
    // name.
    const QString device =
        mic.device && !mic.device->isEmpty() ? u" ("_s + *mic.device + u")"_s : QString();
    LobbyRow row{u"mic"_s, u"Microphone"_s, RowStatus::checking, {}, {}, true, {}};
    switch (mic.state) {
    case MicState::starting:
        if (s.micTimedOut) {
            // Eight seconds without one chunk: the device is held or hung, never "ready".
            row.status = RowStatus::fail;
            row.detail = u"The microphone did not send any sound"_s + device + u"."_s;
            row.fix = u"Close other apps that may be using it (Zoom, Meet, Teams), then press "
                      u"\"Run checks again\". If it keeps happening, plug it in again or restart "
                      u"the computer."_s;
        } else {
            // The status stays at checking, which also holds the verdict of overall() at checking.
            row.detail = u"Opening the microphone…"_s;
        }
        break;
    case MicState::noPermission:
        row.status = RowStatus::fail;
        row.detail = u"This app is not allowed to use the microphone."_s;
        row.fix = places.micPermission;
        break;
    case MicState::noDevice:
        row.status = RowStatus::fail;
        row.detail = u"No microphone was found."_s;
        row.fix = u"Plug in a headset or microphone (or enable the built-in one in Sound "
                  u"settings), then press \"Run checks again\"."_s;
        break;
    case MicState::noSoundSystem:
        row.status = RowStatus::fail;
        row.detail = u"The sound system is not running."_s;
        row.fix = places.soundSystem;
        break;
    case MicState::error:
        row.status = RowStatus::fail;
        row.detail = u"The microphone could not be opened."_s;
        // The reading's own error text follows the advice. Trimming removes the space left at the
        // end when there is no such text.
        row.fix = QString(u"Close other apps that may be using it (Zoom, Meet, Teams), then press "
                          u"\"Run checks again\". "_s +
                          mic.error.value_or(QString()))
                      .trimmed();
        break;
    case MicState::hearing:
        row.status = RowStatus::ok;
        row.detail = u"We can hear you"_s + device + u"."_s;
        break;
    case MicState::silent:
        // An open but silent microphone is only a warning once the limit has passed, so a quiet
        // candidate can still start; a microphone that sent nothing at all fails and blocks.
        if (s.micTimedOut) {
            row.status = RowStatus::warn;
            row.detail = u"We cannot hear you yet"_s + device + u"."_s;
            row.fix = places.mutedInput;
            row.blocking = false;
        } else {
            row.detail =
                u"Microphone open"_s + device + u". Say a sentence out loud and watch the bar."_s;
        }
        break;
    }
    return row;
}

// The row does not block in any state: an unheard chime leads to a warning verdict, and an
// untested speaker, being idle, does not even do that.
LobbyRow speakerRow(const LobbyState &s, const lobby::PlaceTexts &places)
{
    LobbyRow row{u"speaker"_s, u"Speakers or headphones"_s, RowStatus::idle, {}, {}, false, {}};
    switch (s.speaker) {
    case SpeakerState::untested:
        row.detail = u"Play the test sound and tell us whether you can hear it."_s;
        break;
    case SpeakerState::played:
        row.status = RowStatus::checking;
        row.detail = u"Did you hear the chime?"_s;
        break;
    case SpeakerState::heard:
        row.status = RowStatus::ok;
        row.detail = u"You can hear the panel."_s;
        break;
    case SpeakerState::notHeard:
        row.status = RowStatus::fail;
        row.detail = u"You could not hear the test sound."_s;
        row.fix = places.speakerOutput;
        break;
    }
    return row;
}

// The label and the blocking flag stand in until a report brings an item with the same id.
struct Service {
    QString id;
    QString label;
    bool blocking;
};

// Takes the report's item when there is one, else a placeholder that depends on whether the server
// check is still running.
LobbyRow serviceRow(const LobbyState &s, const Service &service)
{
    if (s.report) {
        const auto &checks = s.report->checks;
        const auto item = std::find_if(checks.begin(), checks.end(),
                                       [&](const CheckItem &c) { return c.id == service.id; });
        if (item != checks.end()) {
            // Any status other than "ok" and "warn" counts as a failure, so a new word from the
            // server shows as fail and is not passed over.
            const RowStatus status = item->status == u"ok"_s     ? RowStatus::ok
                                     : item->status == u"warn"_s ? RowStatus::warn
                                                                 : RowStatus::fail;
            // The server's label and blocking flag replace the local ones, so the report can make
            // a service blocking that is optional in the table of rows(), or the reverse.
            return {item->id,  item->label,    status,  item->detail,
                    item->fix, item->blocking, item->ms};
        }
    }
    if (s.serverRunning)
        return {service.id, service.label, RowStatus::checking, kCheckingText, {}, service.blocking,
                {}};
    return {service.id,
            service.label,
            RowStatus::idle,
            u"Not checked: there is no connection to our server."_s,
            {},
            service.blocking,
            {}};
}

// The same two counts of the report serve both kinds of room; only the wording differs.
LobbyRow creditsRow(const LobbyState &s)
{
    const bool interview = s.kind == RoomKind::interview;
    LobbyRow row{u"credits"_s,
                 interview ? u"Mock interviews left"_s : u"Group discussions left"_s,
                 RowStatus::checking,
                 kCheckingText,
                 {},
                 true,
                 {}};
    if (!s.report) {
        // After a failed server check the row is idle, not failed: the server row already blocks
        // the start, and nothing is known about the credits.
        if (!s.serverRunning) {
            row.status = RowStatus::idle;
            row.detail = u"Unknown until the server answers."_s;
        }
        return row;
    }
    const qint64 remaining = s.report->interviewsRemaining;
    // Zero or less fails, and as the row is blocking, the start is closed. With 3 remaining of 5
    // the text begins "3 of 5 left."
    if (remaining > 0) {
        row.status = RowStatus::ok;
        row.detail = u"%1 of %2 left. If a technical problem ends %3, its credit is returned."_s
                         .arg(remaining)
                         .arg(s.report->interviewsTotal)
                         .arg(interview ? u"an interview"_s : u"a discussion"_s);
    } else {
        row.status = RowStatus::fail;
        row.detail = interview ? u"You have used all the mock interviews for this post."_s
                               : u"You have used all the group discussions for this post."_s;
        row.fix = u"Top up from the post page (Dashboard, Top up)."_s;
    }
    return row;
}

} // namespace

namespace lobby {

// Gives seven rows in a fixed order, whatever the state: server, microphone, speakers, the three
// services, credits. A check in the report with an id outside the table gets no row.
QList<LobbyRow> rows(const LobbyState &state, const PlaceTexts &places)
{
    static const Service services[] = {
        {u"gemini"_s, u"Panel's questions and marking"_s, true},
        {u"deepgram"_s, u"Panel listening to you"_s, true},
        {u"elevenlabs"_s, u"Panel's voice"_s, false},
    };
    QList<LobbyRow> out{serverRow(state), micRow(state, places), speakerRow(state, places)};
    for (const Service &service : services)
        out.append(serviceRow(state, service));
    out.append(creditsRow(state));
    return out;
}

// The order of the tests is the order of precedence. A blocking failure wins even while the server
// is still being asked, so a refused microphone shows as blocked at once.
LobbyOverall overall(const LobbyState &state)
{
    // Places only supply advice texts, never a status, so the verdict is the same with any of
    // them.
    const QList<LobbyRow> all = rows(state);
    const auto any = [&](auto test) { return std::any_of(all.begin(), all.end(), test); };
    if (any([](const LobbyRow &r) { return r.status == RowStatus::fail && r.blocking; }))
        return LobbyOverall::blocked;
    if (state.serverRunning)
        return LobbyOverall::checking;
    // Only the microphone and the server can hold the verdict at checking. The speaker row also
    // has that status while the chime question is open, but it does not delay the start.
    if (micRow(state, platformPlaces()).status == RowStatus::checking && !state.micTimedOut)
        return LobbyOverall::checking;
    // Blocking failures have returned above, so a failure found here is one the candidate may
    // start with, such as a chime that was not heard.
    if (any([](const LobbyRow &r) {
            return r.status == RowStatus::warn || r.status == RowStatus::fail;
        }))
        return LobbyOverall::warnings;
    return LobbyOverall::ready;
}

// Warnings do not hold up the start; a blocked or unfinished verdict does.
bool canStart(const LobbyState &state)
{
    if (state.serverRunning)
        return false;
    const LobbyOverall verdict = overall(state);
    return verdict == LobbyOverall::ready || verdict == LobbyOverall::warnings;
}

QString statusName(RowStatus status)
{
    switch (status) {
    case RowStatus::checking:
        return u"CHECKING"_s;
    case RowStatus::ok:
        return u"OK"_s;
    case RowStatus::warn:
        return u"WARN"_s;
    case RowStatus::fail:
        return u"FAIL"_s;
    case RowStatus::idle:
        return u"IDLE"_s;
    }
    return {};
}

// Writes a header of three lines, a blank line, then the rows in the order given.
QString reportText(const QList<LobbyRow> &rows, const QDateTime &time, const QString &computer)
{
    QString out = u"Zorim Pelvar Skill Test & Interview - system check\n"_s;
    // Local time with milliseconds and no zone, so support reads it as the candidate's clock.
    out += u"Time: "_s + time.toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s) + u"\n"_s;
    out += u"Computer: "_s + computer + u"\n"_s;
    out += u"\n"_s;
    // A slow server gives "[WARN] Exam server: Connected, but slow (2.3 s to answer)." with its
    // advice on an indented line below. A row without a fix takes one line.
    for (const LobbyRow &row : rows) {
        out +=
            u"["_s + statusName(row.status) + u"] "_s + row.label + u": "_s + row.detail + u"\n"_s;
        if (row.fix)
            out += u"      -> "_s + *row.fix + u"\n"_s;
    }
    return out;
}

PlaceTexts windowsPlaces()
{
    // The texts are matched by position: microphone permission, muted input, speaker output, sound
    // system. Two of them swapped would still compile and put the wrong advice under a row.
    return {
        u"Windows: Settings > Privacy & security > Microphone, turn on \"Let desktop apps access "
        u"your microphone\", then press \"Run checks again\". macOS: System Settings > Privacy & "
        u"Security > Microphone."_s,
        u"Check that the microphone is not muted (a switch on the headset, or the Windows volume "
        u"mixer) and that the right one is the default input in Sound settings. Speak closer to "
        u"it, then press \"Run checks again\"."_s,
        u"Turn the volume up and make sure the right output is selected (click the speaker icon "
        u"in the taskbar). With headphones, check they are plugged in all the way. Then play the "
        u"sound again."_s,
        u"Restart the computer to start the Windows Audio service again, then press \"Run "
        u"checks again\"."_s,
    };
}

PlaceTexts linuxPlaces()
{
    // Same order of the four texts as in windowsPlaces().
    return {
        u"Open the desktop's Sound settings, make sure the microphone is switched on and that no "
        u"privacy switch blocks it, then press \"Run checks again\"."_s,
        u"Check that the microphone is not muted (a switch on the headset, or the input volume in "
        u"the desktop's Sound settings) and that the right one is the default input there. Speak "
        u"closer to it, then press \"Run checks again\"."_s,
        u"Turn the volume up and make sure the right output is selected in the desktop's Sound "
        u"settings. With headphones, check they are plugged in all the way. Then play the sound "
        u"again."_s,
        u"Start the desktop's sound service (PipeWire or PulseAudio; signing out and in again "
        u"starts it), then press \"Run checks again\"."_s,
    };
}

QString thisComputer()
{
    return systemName() + u" "_s + QSysInfo::prettyProductName() + u" "_s +
           QSysInfo::kernelVersion();
}

} // namespace lobby

// The language comes from m_post, as the parameter has been moved from by then, and is Nepali
// without a post. No check starts here; that takes a call of run().
LobbyController::LobbyController(Deps deps, RoomKind kind, std::optional<PostPackage> post,
                                 QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_post(std::move(post)),
      m_language(m_post ? m_post->interviewLanguage : InterviewLanguage::nepali),
      m_micTimer(m_deps.clock.createTimer())
{
    m_state.kind = kind;
    // One timeout for each start; run() arms the timer again.
    m_micTimer->setSingleShot(true);
    connect(m_micTimer.get(), &Timer::timeout, this, &LobbyController::onMicTimeout);
}

// Harmless after an explicit dispose(), which returns early the second time.
LobbyController::~LobbyController()
{
    dispose();
}

std::optional<qint64> LobbyController::postId() const
{
    if (!m_post)
        return std::nullopt;
    return m_post->id;
}

void LobbyController::notify()
{
    if (!m_lifetime.ended())
        Q_EMIT changed();
}

// Starts a full round. The microphone is started before the server is awaited, so both checks go
// on side by side.
QCoro::Task<void> LobbyController::run()
{
    if (m_lifetime.ended())
        co_return;
    // Reset before beginServerCheck(), whose notify() then announces the fresh microphone state
    // and the running server check together.
    m_state.micTimedOut = false;
    m_state.mic = MicReading{};
    const int generation = beginServerCheck();
    restartMic();
    m_micTimer->stop();
    // The limit counts from this round; what was left of an earlier one is dropped by the stop
    // above.
    m_micTimer->start(kMicLimit);
    co_await checkServer(generation);
}

// Leaves the microphone and its time limit as they are, so a candidate who was heard need not
// speak again.
QCoro::Task<void> LobbyController::recheckServer()
{
    if (m_lifetime.ended())
        co_return;
    const int generation = beginServerCheck();
    co_await checkServer(generation);
}

// Puts the state into "running" and returns the number the caller must hand to checkServer().
// Clearing the report also sends the service and credits rows back to checking.
int LobbyController::beginServerCheck()
{
    // Makes any check still under way outdated: if check 4 is waiting when 5 begins, the answer to
    // 4 no longer matches and is dropped.
    ++m_generation;
    m_state.serverRunning = true;
    m_state.serverError.reset();
    m_state.report.reset();
    notify();
    return m_generation;
}

QCoro::Task<void> LobbyController::checkServer(int generation)
{
    // Taken before the first wait, because the controller may be gone when the coroutine resumes.
    // The watch is a local of the coroutine and can be asked without touching a member.
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    const qint64 began = m_deps.clock.monotonicMs();
    // The outcome is held in locals until the controller is known to be alive and this check to be
    // the latest.
    std::optional<SystemCheckReport> answer;
    std::optional<QString> error;
    bool offline = false;
    try {
        answer = co_await m_deps.client.systemCheck(m_state.kind == RoomKind::discussion
                                                        ? std::optional<QString>(u"discussion"_s)
                                                        : std::nullopt,
                                                    m_language, postId());
    } catch (const ApiException &e) {
        error = e.message();
        // Chooses the advice in serverRow(): look at the computer's own connection, or try again
        // in a minute. Other exceptions leave it false.
        offline = e.offline();
    } catch (const std::exception &e) {
        // An answer that does not fit the report still ends the check.
        qCInfo(lcLobby) << "the system check's answer could not be read:" << e.what();
        error = u"Something went wrong. Please try again."_s;
    }
    // Only the latest check may finish the server row; an older one that answers late is dropped.
    if (watch.gone() || generation != m_generation)
        co_return;
    if (answer) {
        // Covers the whole request, from the call to the answer read: begun at 1000 and finished
        // at 1420 gives 420 ms. A failed check leaves the earlier time alone.
        m_state.serverMs = m_deps.clock.monotonicMs() - began;
        m_state.report = std::move(answer);
    } else {
        m_state.serverError = error;
        m_state.serverOffline = offline;
    }
    // Cleared only after the result is in place, as serverRow() looks at the result once the flag
    // is down.
    m_state.serverRunning = false;
    notify();
}

void LobbyController::restartMic()
{
    // The old readings are cut off before the checker stops, so a late one from the previous round
    // cannot land in the new state.
    disconnect(m_micReadings);
    m_micReadings = {};
    m_deps.micChecker->stop();
    MicReadings *readings = m_deps.micChecker->start();
    // Without a readings object nothing will report, and the time limit is what ends the wait.
    if (readings)
        m_micReadings = connect(readings, &MicReadings::reading, this, &LobbyController::onReading);
}

void LobbyController::onReading(const MicReading &reading)
{
    if (m_lifetime.ended())
        return;
    // Once heard, a quieter chunk must not take the candidate's "we can hear you" away.
    if (reading.state == MicState::silent && m_state.mic.state == MicState::hearing) {
        m_state.mic.level = reading.level;
        // A reading without a device name keeps the name already known.
        if (reading.device)
            m_state.mic.device = reading.device;
    } else {
        // Every other reading replaces the old one whole, so an error after the candidate was
        // heard does take the ok row away.
        m_state.mic = reading;
    }
    notify();
}

void LobbyController::onMicTimeout()
{
    // Sound already heard makes the limit pointless. A silent or still starting microphone goes on
    // to be marked.
    if (m_lifetime.ended() || m_state.mic.state == MicState::hearing)
        return;
    // Stays set until the next run(), yet later readings are still taken: one that hears the
    // candidate turns the row to ok.
    m_state.micTimedOut = true;
    notify();
}

// The language is part of the server request, so a report fetched for the old one no longer
// applies and the server is asked again. Choosing the current language sends nothing.
void LobbyController::chooseLanguage(InterviewLanguage language)
{
    if (m_lifetime.ended() || language == m_language)
        return;
    m_language = language;
    notify();
    startDetached(recheckServer(), lcLobby(), "checking the server again");
}

// Plays the chime and, once it has played, opens the question that confirmSpeaker() answers.
QCoro::Task<void> LobbyController::playTone()
{
    if (m_lifetime.ended())
        co_return;
    const LifetimeGuard::Watch watch = m_lifetime.watch();
    std::optional<QString> failure;
    try {
        co_await m_deps.speakerTester->playTestTone();
    } catch (const AudioOutputError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // The controller may have gone while the tone played, so no member is touched before this
    // test.
    if (watch.gone())
        co_return;
    // A success stores no failure and so clears the error of an earlier try.
    m_toneError = failure;
    // Playing again withdraws an earlier answer and asks anew. When the tone fails, the last
    // answer stands.
    if (!failure)
        m_state.speaker = SpeakerState::played;
    notify();
}

// A "no" is not final: playing the tone again reopens the question.
void LobbyController::confirmSpeaker(bool heard)
{
    if (m_lifetime.ended())
        return;
    m_state.speaker = heard ? SpeakerState::heard : SpeakerState::notHeard;
    notify();
}

QString LobbyController::reportText() const
{
    return lobby::reportText(rows(), m_deps.clock.now(), lobby::thisComputer());
}

// May be called more than once; the first call does the work.
void LobbyController::dispose()
{
    if (m_lifetime.ended())
        return;
    // Ended before anything is stopped, so a reading or timeout set off by the steps below is
    // ignored and a waiting coroutine returns when it resumes.
    m_lifetime.end();
    m_micTimer->stop();
    disconnect(m_micReadings);
    m_micReadings = {};
    m_deps.micChecker->stop();
    m_deps.speakerTester->dispose();
}

} // namespace zp
