/*
 * Checks that a LobbyState alone decides what the lobby shows: its rows, the overall verdict,
 * whether the candidate may start, and the plain text report. Helpers build one state in which
 * everything passed, and a table case usually changes a single part of it, so a failure points at
 * one rule. Table slots ending in _data fill the columns that the slot of the same name fetches,
 * once for each named case. Texts that differ by platform are compared in their Windows wording,
 * except where the platform choice itself is tested.
 */
#include "features/live/lobby_controller.h"

#include <QSysInfo>
#include <QTest>

using namespace zp;
using namespace Qt::StringLiterals;

// QTest stores table cells through the meta type system, so the types used as columns are declared
// to it. The macro specialises a template in the global namespace, which is why these lines stand
// outside the anonymous namespace and spell the names in full.
Q_DECLARE_METATYPE(zp::LobbyState)
Q_DECLARE_METATYPE(zp::LobbyRow)
Q_DECLARE_METATYPE(zp::LobbyOverall)

namespace {

// Builds one service entry as the report would carry it. Label and detail are derived from the id,
// so "Label of gemini" in a row proves that the text came from the report, while "Panel's
// questions and marking" proves that the placeholder was used.
CheckItem item(const QString &id, const QString &status, bool blocking = true,
               std::optional<QString> fix = std::nullopt, std::optional<qint64> ms = std::nullopt)
{
    CheckItem c;
    c.id = id;
    c.label = u"Label of "_s + id;
    c.status = status;
    c.detail = u"Detail of "_s + id;
    c.fix = std::move(fix);
    c.ms = ms;
    c.blocking = blocking;
    return c;
}

// The order of the default checks matters: cases below reach them by position, with [0] gemini,
// [1] deepgram and [2] elevenlabs, and use removeFirst and removeLast to drop the first or the
// last. Only elevenlabs is non-blocking.
SystemCheckReport report(qint64 remaining = 3, qint64 total = 5,
                         QList<CheckItem> checks = {item(u"gemini"_s, u"ok"_s),
                                                    item(u"deepgram"_s, u"ok"_s),
                                                    item(u"elevenlabs"_s, u"ok"_s, false)})
{
    SystemCheckReport r;
    r.checks = std::move(checks);
    r.interviewsRemaining = remaining;
    r.interviewsTotal = total;
    return r;
}

const QString kDevice = u"USB headset"_s;

MicReading reading(MicState state, std::optional<QString> device = std::nullopt,
                   std::optional<QString> error = std::nullopt)
{
    // The second value is 0.4 for hearing and 0.0 for every other state, so a reading never pairs
    // sound with a state that has none.
    return {state, state == MicState::hearing ? 0.4 : 0.0, std::move(device), std::move(error)};
}

// Every check done and fine: the server answered in 120 ms, the candidate was heard, the chime
// was heard, all services ok, 3 of 5 credits left.
LobbyState fine(RoomKind kind = RoomKind::interview)
{
    LobbyState s;
    s.kind = kind;
    // Has to be cleared here: with it set, the overall verdict is checking even though a full
    // report is present, as a case below shows.
    s.serverRunning = false;
    s.serverMs = 120;
    s.report = report();
    s.mic = reading(MicState::hearing, kDevice);
    s.speaker = SpeakerState::heard;
    return s;
}

// A default-constructed state stands for the moment the lobby opens: the cases expect the server
// row to be checking, the microphone opening and the speaker untested.
LobbyState running()
{
    return LobbyState{};
}

// Applies one change to a fresh copy of the passing state, so cases cannot affect each other. The
// kind is set before the change runs, which lets a discussion case alter the credits as well.
template <class F> LobbyState fineWith(F change, RoomKind kind = RoomKind::interview)
{
    LobbyState s = fine(kind);
    change(s);
    return s;
}

// Finds a row by id rather than by position, so the row cases do not depend on the order, which
// has its own test. When no row matches, the result is an empty row, and the id comparison in
// rows() then fails.
LobbyRow rowOf(const LobbyState &state, const QString &id)
{
    // The Windows wording, which the tables spell out.
    for (const LobbyRow &row : lobby::rows(state, lobby::windowsPlaces())) {
        if (row.id == id)
            return row;
    }
    return {};
}

// Advice for a failed server when serverOffline is set. The online text below is expected when the
// flag is left alone, so the flag and not the error text picks between them.
const QString kOfflineFix = u"Check that this computer is online (open any web page to see), "
                            u"then press \"Run checks again\"."_s;
const QString kOnlineFix = u"Please press \"Run checks again\" in a minute. If it keeps "
                           u"happening, contact support."_s;
// Expected as soon as the answer took more than 3000 ms; at exactly 3000 ms there is no advice.
const QString kSlowFix =
    u"A slow connection to the server makes every question wait. Try a steadier network."_s;
const QString kQuietFix =
    u"Check that the microphone is not muted (a switch on the headset, or the Windows volume "
    u"mixer) and that the right one is the default input in Sound settings. Speak closer to it, "
    u"then press \"Run checks again\"."_s;
// Ends without a space, because an error text from the device, when there is one, is joined to it
// with a single space.
const QString kBusyFix = u"Close other apps that may be using it (Zoom, Meet, Teams), then press "
                         u"\"Run checks again\"."_s;
// Windows wording: the taskbar is named here, and placesFollowThePlatform checks that the Linux
// texts leave it out.
const QString kVolumeFix =
    u"Turn the volume up and make sure the right output is selected (click the speaker icon in "
    u"the taskbar). With headphones, check they are plugged in all the way. Then play the sound "
    u"again."_s;
// Shared by interviews and discussions; only the label and the detail change with the room kind.
const QString kTopUpFix = u"Top up from the post page (Dashboard, Top up)."_s;

} // namespace

class TestLobbyRows : public QObject {
    Q_OBJECT

private:
    // Taking the expected row as a typed parameter lets the cases write it as a braced list, which
    // cannot stand directly to the right of the << operator. It sits outside the slots section
    // because it is not a test.
    static void row(const char *name, const LobbyState &state, const LobbyRow &expected)
    {
        QTest::newRow(name) << state << expected;
    }

private Q_SLOTS:
    // Runs before every test function and every table case. QTest drops the warning filter when a
    // case ends, so it has to be installed again each time; the pattern matches any text, so any
    // logged warning fails the case.
    void init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

    void rows_data()
    {
        QTest::addColumn<LobbyState>("state");
        QTest::addColumn<LobbyRow>("expected");
        using S = RowStatus;
        const QString server = u"Exam server"_s;

        // The braces give id, label, status, detail, fix, blocking and milliseconds, in that
        // order. An empty pair in the fix or milliseconds place means that no value is expected.
        row("server while checking", running(),
            {u"server"_s, server, S::checking, u"Connecting…"_s, {}, true, {}});
        // With no measured time the row still counts as connected, and both the text and the
        // milliseconds value fall back to 0 instead of staying empty.
        row("server without a measured time", fineWith([](LobbyState &s) { s.serverMs.reset(); }),
            {u"server"_s, server, S::ok, u"Connected in 0 ms."_s, {}, true, 0});
        row("server at exactly 3000 ms", fineWith([](LobbyState &s) { s.serverMs = 3000; }),
            {u"server"_s, server, S::ok, u"Connected in 3000 ms."_s, {}, true, 3000});
        // One millisecond over the limit changes the status to warn, yet 3001 ms is 3.001 s and is
        // shown as 3.0 s. The exact number stays available in the last field.
        row("server at 3001 ms is slow", fineWith([](LobbyState &s) { s.serverMs = 3001; }),
            {u"server"_s, server, S::warn, u"Connected, but slow (3.0 s to answer)."_s, kSlowFix,
             true, 3001});
        // 12360 ms is 12.36 s, which rounds to 12.4, so the decimal is rounded and not cut off.
        row("slow seconds keep one decimal", fineWith([](LobbyState &s) { s.serverMs = 12360; }),
            {u"server"_s, server, S::warn, u"Connected, but slow (12.4 s to answer)."_s, kSlowFix,
             true, 12360});
        // A failed request is a state with no report and an error text. That text becomes the
        // row's detail word for word, and the offline flag only affects the advice.
        row("server failed offline", fineWith([](LobbyState &s) {
                s.report.reset();
                s.serverError = u"No internet connection."_s;
                s.serverOffline = true;
            }),
            {u"server"_s, server, S::fail, u"No internet connection."_s, kOfflineFix, true, {}});
        row("server failed online", fineWith([](LobbyState &s) {
                s.report.reset();
                s.serverError = u"The server is busy."_s;
            }),
            {u"server"_s, server, S::fail, u"The server is busy."_s, kOnlineFix, true, {}});

        const QString mic = u"Microphone"_s;
        row("mic opening", fineWith([](LobbyState &s) { s.mic = {}; }),
            {u"mic"_s, mic, S::checking, u"Opening the microphone…"_s, {}, true, {}});
        row("mic not allowed",
            fineWith([](LobbyState &s) { s.mic = reading(MicState::noPermission); }),
            {u"mic"_s,
             mic,
             S::fail,
             u"This app is not allowed to use the microphone."_s,
             u"Windows: Settings > Privacy & security > Microphone, turn on \"Let desktop apps "
             u"access your microphone\", then press \"Run checks again\". macOS: System Settings "
             u"> Privacy & Security > Microphone."_s,
             true,
             {}});
        row("no mic", fineWith([](LobbyState &s) { s.mic = reading(MicState::noDevice); }),
            {u"mic"_s,
             mic,
             S::fail,
             u"No microphone was found."_s,
             u"Plug in a headset or microphone (or enable the built-in one in Sound settings), "
             u"then press \"Run checks again\"."_s,
             true,
             {}});
        // The missing sound system needs its own advice: telling the candidate to plug in a
        // headset would not help when the service behind all devices is down.
        row("no sound server is not a missing device",
            fineWith([](LobbyState &s) { s.mic = reading(MicState::noSoundSystem); }),
            {u"mic"_s,
             mic,
             S::fail,
             u"The sound system is not running."_s,
             u"Restart the computer to start the Windows Audio service again, then press \"Run "
             u"checks again\"."_s,
             true,
             {}});
        row("mic error adds its text", fineWith([](LobbyState &s) {
                s.mic = reading(MicState::error, kDevice, u"Device busy"_s);
            }),
            {u"mic"_s,
             mic,
             S::fail,
             u"The microphone could not be opened."_s,
             kBusyFix + u" Device busy"_s,
             true,
             {}});
        // Without an error text the advice must equal kBusyFix exactly, so the joining space may
        // not be left at the end.
        row("mic error without a text ends trimmed",
            fineWith([](LobbyState &s) { s.mic = reading(MicState::error); }),
            {u"mic"_s, mic, S::fail, u"The microphone could not be opened."_s, kBusyFix, true, {}});
        row("mic heard names the device", fine(),
            {u"mic"_s, mic, S::ok, u"We can hear you (USB headset)."_s, {}, true, {}});
        row("mic heard without a device label",
            fineWith([](LobbyState &s) { s.mic = reading(MicState::hearing); }),
            {u"mic"_s, mic, S::ok, u"We can hear you."_s, {}, true, {}});
        // Silence keeps the row at checking, and still blocking, until micTimedOut is set. The
        // same reading with the flag set is a warning that no longer blocks, as a later case
        // shows.
        row("mic quiet before the limit",
            fineWith([](LobbyState &s) { s.mic = reading(MicState::silent, kDevice); }),
            {u"mic"_s,
             mic,
             S::checking,
             u"Microphone open (USB headset). Say a sentence out loud and watch the bar."_s,
             {},
             true,
             {}});
        // Starting and silent part ways at the limit. A microphone that never got past opening is
        // a blocking failure, while one that opened but heard nothing is only a warning.
        row("mic still opening after the limit fails", fineWith([](LobbyState &s) {
                s.mic = reading(MicState::starting);
                s.micTimedOut = true;
            }),
            {u"mic"_s,
             mic,
             S::fail,
             u"The microphone did not send any sound."_s,
             u"Close other apps that may be using it (Zoom, Meet, Teams), then press \"Run checks "
             u"again\". If it keeps happening, plug it in again or restart the computer."_s,
             true,
             {}});
        row("mic quiet after the limit stops blocking", fineWith([](LobbyState &s) {
                s.mic = reading(MicState::silent, kDevice);
                s.micTimedOut = true;
            }),
            {u"mic"_s,
             mic,
             S::warn,
             u"We cannot hear you yet (USB headset)."_s,
             kQuietFix,
             false,
             {}});

        const QString speaker = u"Speakers or headphones"_s;
        // The speaker row is non-blocking in each of its four states, so even a chime that was not
        // heard cannot keep the candidate out.
        row("speaker untested", fineWith([](LobbyState &s) { s.speaker = SpeakerState::untested; }),
            {u"speaker"_s,
             speaker,
             S::idle,
             u"Play the test sound and tell us whether you can hear it."_s,
             {},
             false,
             {}});
        row("speaker played", fineWith([](LobbyState &s) { s.speaker = SpeakerState::played; }),
            {u"speaker"_s, speaker, S::checking, u"Did you hear the chime?"_s, {}, false, {}});
        row("speaker heard", fine(),
            {u"speaker"_s, speaker, S::ok, u"You can hear the panel."_s, {}, false, {}});
        row("speaker not heard",
            fineWith([](LobbyState &s) { s.speaker = SpeakerState::notHeard; }),
            {u"speaker"_s,
             speaker,
             S::fail,
             u"You could not hear the test sound."_s,
             kVolumeFix,
             false,
             {}});

        // Label, detail, advice, blocking flag and milliseconds all differ from the default entry
        // or are set only here, so a field that was not copied would show up.
        row("service copied from the report", fineWith([](LobbyState &s) {
                s.report->checks[1] = item(u"deepgram"_s, u"warn"_s, false, u"Wait a bit"_s, 930);
            }),
            {u"deepgram"_s, u"Label of deepgram"_s, S::warn, u"Detail of deepgram"_s,
             u"Wait a bit"_s, false, 930});
        // Only known status words map to their own status. An unknown one such as "down" becomes a
        // failure, so a new word from the server cannot pass for a good result.
        row("service with another status fails",
            fineWith([](LobbyState &s) { s.report->checks[0] = item(u"gemini"_s, u"down"_s); }),
            {u"gemini"_s, u"Label of gemini"_s, S::fail, u"Detail of gemini"_s, {}, true, {}});
        // The appended gemini entry says fail and comes fourth, after the ok entry at index 0. The
        // row must stay ok, so a later duplicate does not overwrite the first.
        row("the first item of an id counts",
            fineWith([](LobbyState &s) { s.report->checks.append(item(u"gemini"_s, u"fail"_s)); }),
            {u"gemini"_s, u"Label of gemini"_s, S::ok, u"Detail of gemini"_s, {}, true, {}});
        row("service placeholder while checking", running(),
            {u"gemini"_s,
             u"Panel's questions and marking"_s,
             S::checking,
             u"Checking…"_s,
             {},
             true,
             {}});
        // Once the request has failed, the service rows turn idle rather than failed, which leaves
        // the server row as the one that names the cause.
        row("listening placeholder without a connection", fineWith([](LobbyState &s) {
                s.report.reset();
                s.serverError = u"Down"_s;
            }),
            {u"deepgram"_s,
             u"Panel listening to you"_s,
             S::idle,
             u"Not checked: there is no connection to our server."_s,
             {},
             true,
             {}});
        // Here the report exists and only its last entry, elevenlabs, is gone. The placeholder is
        // the same idle text as without a connection, but its blocking flag is false, unlike the
        // other two services.
        row("voice placeholder never blocks",
            fineWith([](LobbyState &s) { s.report->checks.removeLast(); }),
            {u"elevenlabs"_s,
             u"Panel's voice"_s,
             S::idle,
             u"Not checked: there is no connection to our server."_s,
             {},
             false,
             {}});

        row("credits while checking", running(),
            {u"credits"_s, u"Mock interviews left"_s, S::checking, u"Checking…"_s, {}, true, {}});
        row("credits without a report", fineWith([](LobbyState &s) {
                s.report.reset();
                s.serverError = u"Down"_s;
            }),
            {u"credits"_s,
             u"Mock interviews left"_s,
             S::idle,
             u"Unknown until the server answers."_s,
             {},
             true,
             {}});
        row("interview credits left", fine(),
            {u"credits"_s,
             u"Mock interviews left"_s,
             S::ok,
             u"3 of 5 left. If a technical problem ends an interview, its credit is returned."_s,
             {},
             true,
             {}});
        // The counts come from the same two report fields, 3 and 5, for both room kinds; the kind
        // changes only the wording.
        row("discussion credits use the same counts", fine(RoomKind::discussion),
            {u"credits"_s,
             u"Group discussions left"_s,
             S::ok,
             u"3 of 5 left. If a technical problem ends a discussion, its credit is returned."_s,
             {},
             true,
             {}});
        // At zero remaining the row drops the "of 5" count and fails with the advice to top up.
        row("no interviews left",
            fineWith([](LobbyState &s) { s.report->interviewsRemaining = 0; }),
            {u"credits"_s,
             u"Mock interviews left"_s,
             S::fail,
             u"You have used all the mock interviews for this post."_s,
             kTopUpFix,
             true,
             {}});
        row("no discussions left",
            fineWith([](LobbyState &s) { s.report->interviewsRemaining = 0; },
                     RoomKind::discussion),
            {u"credits"_s,
             u"Group discussions left"_s,
             S::fail,
             u"You have used all the group discussions for this post."_s,
             kTopUpFix,
             true,
             {}});
    }
    // QCOMPARE leaves the function at the first mismatch, so the id goes first: a missing row is
    // reported as such and not as a wrong label. Statuses are compared by name to make a mismatch
    // readable.
    void rows()
    {
        QFETCH(LobbyState, state);
        QFETCH(LobbyRow, expected);
        const LobbyRow got = rowOf(state, expected.id);
        QCOMPARE(got.id, expected.id);
        QCOMPARE(got.label, expected.label);
        QCOMPARE(lobby::statusName(got.status), lobby::statusName(expected.status));
        QCOMPARE(got.detail, expected.detail);
        QCOMPARE(got.fix, expected.fix);
        QCOMPARE(got.blocking, expected.blocking);
        QCOMPARE(got.ms, expected.ms);
    }

    void rowsComeInOneOrder()
    {
        QStringList ids;
        for (const LobbyRow &row : lobby::rows(running()))
            ids << row.id;
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into more macro arguments.
        QCOMPARE(ids, (QStringList{u"server"_s, u"mic"_s, u"speaker"_s, u"gemini"_s, u"deepgram"_s,
                                   u"elevenlabs"_s, u"credits"_s}));
        // The report's own order and its other items change nothing.
        LobbyState shuffled = fine();
        // The failing "speech" entry matches none of the seven row ids, so it must not add a row,
        // and the three services must return to their fixed places.
        shuffled.report->checks = {item(u"speech"_s, u"fail"_s), item(u"elevenlabs"_s, u"ok"_s),
                                   item(u"gemini"_s, u"ok"_s), item(u"deepgram"_s, u"ok"_s)};
        ids.clear();
        for (const LobbyRow &row : lobby::rows(shuffled))
            ids << row.id;
        QCOMPARE(ids, (QStringList{u"server"_s, u"mic"_s, u"speaker"_s, u"gemini"_s, u"deepgram"_s,
                                   u"elevenlabs"_s, u"credits"_s}));
    }

    // In these cases starting is allowed with ready and warnings and refused with checking and
    // blocked. The verdict weighs a blocking failure first, then a blocking row that is still
    // checking, then any remaining warning or failure.
    void overallAndStart_data()
    {
        QTest::addColumn<LobbyState>("state");
        QTest::addColumn<LobbyOverall>("overall");
        QTest::addColumn<bool>("canStart");
        using O = LobbyOverall;
        QTest::newRow("all fine") << fine() << O::ready << true;
        QTest::newRow("first look") << running() << O::checking << false;
        QTest::newRow("server still running, the rest fine")
            << fineWith([](LobbyState &s) { s.serverRunning = true; }) << O::checking << false;
        // The server row is still checking while the microphone row has failed. Waiting cannot
        // mend the failure, so blocked is reported at once instead of checking.
        QTest::newRow("a blocking failure wins over a running check")
            << fineWith([](LobbyState &s) {
                   s.serverRunning = true;
                   s.mic = reading(MicState::noPermission);
               })
            << O::blocked << false;
        QTest::newRow("no credits left blocks whatever else")
            << fineWith([](LobbyState &s) { s.report->interviewsRemaining = 0; }) << O::blocked
            << false;
        QTest::newRow("server failure blocks") << fineWith([](LobbyState &s) {
            s.report.reset();
            s.serverError = u"Down"_s;
        }) << O::blocked << false;
        QTest::newRow("slow server warns")
            << fineWith([](LobbyState &s) { s.serverMs = 4000; }) << O::warnings << true;
        QTest::newRow("mic quiet before the limit waits")
            << fineWith([](LobbyState &s) { s.mic = reading(MicState::silent); }) << O::checking
            << false;
        // The blocking flag has been dropped and the status is warn, so a candidate whose
        // microphone opened but stayed quiet can still start.
        QTest::newRow("mic quiet after the limit warns") << fineWith([](LobbyState &s) {
            s.mic = reading(MicState::silent);
            s.micTimedOut = true;
        }) << O::warnings << true;
        QTest::newRow("mic opening waits")
            << fineWith([](LobbyState &s) { s.mic = {}; }) << O::checking << false;
        QTest::newRow("mic that never sent sound by the limit blocks")
            << fineWith([](LobbyState &s) {
                   s.mic = {};
                   s.micTimedOut = true;
               })
            << O::blocked << false;
        QTest::newRow("no mic blocks")
            << fineWith([](LobbyState &s) { s.mic = reading(MicState::noDevice); }) << O::blocked
            << false;
        QTest::newRow("untested speaker is fine")
            << fineWith([](LobbyState &s) { s.speaker = SpeakerState::untested; }) << O::ready
            << true;
        // The speaker row's own status is checking here, but it does not block, so it does not
        // hold the verdict at checking.
        QTest::newRow("unconfirmed chime is fine")
            << fineWith([](LobbyState &s) { s.speaker = SpeakerState::played; }) << O::ready
            << true;
        QTest::newRow("speaker not heard only warns")
            << fineWith([](LobbyState &s) { s.speaker = SpeakerState::notHeard; }) << O::warnings
            << true;
        // The same fail status on deepgram, a blocking service, gives blocked in the next case.
        // The flag on the entry makes the difference, not the status.
        QTest::newRow("a failing service that does not block warns") << fineWith([](LobbyState &s) {
            s.report->checks[2] = item(u"elevenlabs"_s, u"fail"_s, false);
        }) << O::warnings << true;
        QTest::newRow("a failing blocking service blocks")
            << fineWith([](LobbyState &s) { s.report->checks[1] = item(u"deepgram"_s, u"fail"_s); })
            << O::blocked << false;
        QTest::newRow("a warning service warns")
            << fineWith([](LobbyState &s) { s.report->checks[0] = item(u"gemini"_s, u"warn"_s); })
            << O::warnings << true;
        QTest::newRow("missing voice item is an idle row")
            << fineWith([](LobbyState &s) { s.report->checks.removeLast(); }) << O::ready << true;
        // Removes gemini, whose placeholder row is idle. An idle row counts neither as a failure
        // nor as a pending check, so the start stays open.
        QTest::newRow("missing questions item neither blocks nor warns")
            << fineWith([](LobbyState &s) { s.report->checks.removeFirst(); }) << O::ready << true;
    }
    void overallAndStart()
    {
        QFETCH(LobbyState, state);
        QFETCH(LobbyOverall, overall);
        QFETCH(bool, canStart);
        // Cast to int, a mismatch prints the two values as numbers.
        QCOMPARE(int(lobby::overall(state)), int(overall));
        QCOMPARE(lobby::canStart(state), canStart);
    }

    void reportText_data()
    {
        QTest::addColumn<LobbyState>("state");
        QTest::addColumn<QString>("expected");
        // The time keeps its leading zeros and three digits of milliseconds, so 25 ms is written
        // as .025, and an empty line parts the header from the rows.
        const QString head = u"Zorim Pelvar Skill Test & Interview - system check\n"
                             u"Time: 2026-01-05T09:03:07.025\n"
                             u"Computer: windows 10.0.19045\n"
                             u"\n"_s;
        QTest::newRow("first look")
            << running()
            << head + u"[CHECKING] Exam server: Connecting…\n"
                      u"[CHECKING] Microphone: Opening the microphone…\n"
                      u"[IDLE] Speakers or headphones: Play the test sound and tell us whether "
                      u"you can hear it.\n"
                      u"[CHECKING] Panel's questions and marking: Checking…\n"
                      u"[CHECKING] Panel listening to you: Checking…\n"
                      u"[CHECKING] Panel's voice: Checking…\n"
                      u"[CHECKING] Mock interviews left: Checking…\n"_s;
        // Four rows carry something to fix in this state and three do not. Advice goes on its own
        // indented line directly below its row, and a row without advice gets no such line.
        QTest::newRow("advice under its row")
            << fineWith([](LobbyState &s) {
                   s.serverMs = 3001;
                   s.mic = reading(MicState::error, {}, u"busy"_s);
                   s.speaker = SpeakerState::notHeard;
                   s.report->checks[2] = item(u"elevenlabs"_s, u"warn"_s, false, u"Try later."_s);
               })
            << head + u"[WARN] Exam server: Connected, but slow (3.0 s to answer).\n"
                      u"      -> A slow connection to the server makes every question wait. Try a "
                      u"steadier network.\n"
                      u"[FAIL] Microphone: The microphone could not be opened.\n"
                      u"      -> Close other apps that may be using it (Zoom, Meet, Teams), then "
                      u"press \"Run checks again\". busy\n"
                      u"[FAIL] Speakers or headphones: You could not hear the test sound.\n"
                      u"      -> Turn the volume up and make sure the right output is selected "
                      u"(click the speaker icon in the taskbar). With headphones, check they are "
                      u"plugged in all the way. Then play the sound again.\n"
                      u"[OK] Label of gemini: Detail of gemini\n"
                      u"[OK] Label of deepgram: Detail of deepgram\n"
                      u"[WARN] Label of elevenlabs: Detail of elevenlabs\n"
                      u"      -> Try later.\n"
                      u"[OK] Mock interviews left: 3 of 5 left. If a technical problem ends an "
                      u"interview, its credit is returned.\n"_s;
    }
    // Time, computer name and place texts are all passed in, so the expected text is the same on
    // whichever machine the test runs.
    void reportText()
    {
        QFETCH(LobbyState, state);
        QFETCH(QString, expected);
        const QDateTime time(QDate(2026, 1, 5), QTime(9, 3, 7, 25));
        QCOMPARE(lobby::reportText(lobby::rows(state, lobby::windowsPlaces()), time,
                                   u"windows 10.0.19045"_s),
                 expected);
    }

    // Both sets of texts can be built on any platform, so their wording is checked everywhere;
    // only the choice of the platform's own set depends on the build.
    void placesFollowThePlatform()
    {
        const lobby::PlaceTexts windows = lobby::windowsPlaces();
        const lobby::PlaceTexts linux = lobby::linuxPlaces();
        // These three Linux texts must send the candidate to Sound settings and may not mention
        // Windows or its taskbar. The failing text is printed, since the loop alone would not tell
        // which one it was.
        for (const QString &text : {linux.micPermission, linux.mutedInput, linux.speakerOutput}) {
            QVERIFY2(!text.contains(u"Windows"_s) && !text.contains(u"taskbar"_s),
                     qPrintable(text));
            QVERIFY(text.contains(u"Sound settings"_s));
        }
        QVERIFY(windows.mutedInput.contains(u"Windows volume mixer"_s));
        QVERIFY(!linux.soundSystem.contains(u"Windows"_s));
        QVERIFY(linux.soundSystem.contains(u"PulseAudio"_s));
        QVERIFY(windows.speakerOutput.contains(u"taskbar"_s));
#ifdef Q_OS_WIN
        QCOMPARE(lobby::platformPlaces().speakerOutput, windows.speakerOutput);
        QCOMPARE(lobby::systemName(), u"windows"_s);
#else
        // Any build that is not for Windows takes this branch and is expected to use the Linux
        // texts.
        QCOMPARE(lobby::platformPlaces().speakerOutput, linux.speakerOutput);
        QVERIFY(lobby::thisComputer().startsWith(QSysInfo::kernelType() + u' '));
#endif
        // The rows without a choice carry the platform's own.
        LobbyState state = fineWith([](LobbyState &s) { s.speaker = SpeakerState::notHeard; });
        // Index 2 is the speaker row in the fixed order server, microphone, speaker. Its advice
        // differs between platforms, so it shows which set was used by default.
        QCOMPARE(lobby::rows(state)[2].fix, lobby::platformPlaces().speakerOutput);
    }

    void reportTimeIsTheLocalClock()
    {
        // A time kept in UTC is written as the candidate's own clock shows it, without a zone.
        const QDateTime local(QDate(2026, 6, 1), QTime(18, 45, 0, 500));
        // No rows are needed, as only the header is read. Sections count from 0, so section 1 is
        // the second line, the one with the time. On a computer two hours ahead of UTC the value
        // passed in reads 16:45 and must be written as 18:45.
        const QString text =
            lobby::reportText({}, local.toUTC(), u"windows 10.0.22631"_s).section(u'\n', 1, 1);
        QCOMPARE(text, u"Time: 2026-06-01T18:45:00.500"_s);
    }
};

// Creates a core application without a GUI, so no display is needed. The moc include below it is
// required because a class with Q_OBJECT is defined in a source file, and it has to follow that
// class.
QTEST_GUILESS_MAIN(TestLobbyRows)
#include "test_lobby_rows.moc"
