/*
 * Plays one scripted interview or group discussion over a web socket and marks the candidate by
 * how long they spoke. The constructor queues the session as small steps, and next() takes them
 * one at a time. A step that just sends messages calls next() itself, while a step that speaks or
 * listens leaves that to the wait timer or to endTurn(). Incoming audio is judged by its loudness
 * alone, which decides when the candidate's turn is over. finish() drops the steps that are left
 * and, after a short pause, sends the marks and closes the socket.
 */
#include "live_session.h"

#include "live_marks.h"

#include <QProcess>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace dev {

namespace {

// 16000 / 50 gives 320 samples, or 640 bytes. onAudio() adds a fixed 20 ms for each window, so the
// two must change together.
constexpr int kWindowSamples = LiveSession::kInputRate / 50; // 20 ms
// About -34 dBFS: a quiet room stays below, a voice near the microphone goes above.
constexpr double kSpeechRms = 0.02;

// Both texts are UTF-8 and are decoded in pick().
struct Line {
    const char *en;
    const char *ne;
};

// Asked in this order and started over when a session has more turns than questions: turn index 4
// asks question 0 again.
const Line kQuestions[] = {
    {"Welcome. Please tell us a little about yourself and why you applied for this post.",
     "स्वागत छ। कृपया आफ्नो बारेमा र यो पदमा किन आवेदन दिनुभयो भन्नुहोस्।"},
    {"How would you handle a complaint from a citizen who waited too long for a service?",
     "सेवाका लागि धेरै पर्खिनुपरेको नागरिकको गुनासो तपाईं कसरी सम्हाल्नुहुन्छ?"},
    {"What does good governance mean to you in daily office work?",
     "दैनिक कार्यालयको काममा सुशासन भन्नाले तपाईं के बुझ्नुहुन्छ?"},
    {"Describe a time you worked under pressure, and what you learned.",
     "दबाबमा काम गरेको एउटा अनुभव र त्यसबाट सिकेको कुरा भन्नुहोस्।"},
};

// planDiscussion() picks these by index, so their order matters: 0 opens the discussion, 3 closes
// it, and 1, 2 and 4 are spoken by the other candidates.
const Line kDiscussionLines[] = {
    {"Good morning everyone. Today we discuss a topic from public service.",
     "सबैलाई नमस्कार। आज हामी सार्वजनिक सेवाको एउटा विषयमा छलफल गर्छौं।"},
    {"I think digital services save time, but offices must help people who are not online.",
     "डिजिटल सेवाले समय बचाउँछ, तर अनलाइन नभएकालाई कार्यालयले सहयोग गर्नुपर्छ।"},
    {"We should also train staff, or the new systems will not be used well.",
     "कर्मचारीलाई तालिम पनि दिनुपर्छ, नत्र नयाँ प्रणाली राम्रोसँग चल्दैन।"},
    {"Thank you all. That ends our discussion.", "सबैलाई धन्यवाद। छलफल यहीँ सकियो।"},
    {"Rural offices need a reliable connection before anything moves online.",
     "गाउँका कार्यालयमा पहिले भरपर्दो इन्टरनेट चाहिन्छ।"},
};

// What the development backend "hears" of an answer: only how long it was.
QString saidText(double seconds)
{
    return QStringLiteral("I spoke for %1 seconds.").arg(seconds, 0, 'f', 1);
}

// A language other than "ne" gets the English text.
QString pick(const Line &line, const QString &language)
{
    return QString::fromUtf8(language == QLatin1String("ne") ? line.ne : line.en);
}

// A soft tone as long as the line would take to say: the voice when espeak-ng is missing.
QByteArray toneFor(const QString &line, int toneMs = 0)
{
    // Without a set length, each character counts for 1200 samples, about 54 ms, kept between half
    // a second and 8 seconds. A line of 71 characters gives 85200 samples, about 3.9 s; a toneMs
    // of 200 gives 4410 samples.
    const int samples =
        toneMs > 0 ? toneMs * 22050 / 1000 : std::clamp(int(line.size()) * 1200, 11025, 8 * 22050);
    QByteArray out;
    out.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const double v = 0.2 * std::sin(2 * std::numbers::pi * 220.0 * i / 22050.0);
        const auto s = qint16(std::lround(v * 32767));
        // Low byte first: the tone is 16-bit little-endian mono, the same layout that sendSpeech()
        // counts on when it works out the playing time.
        out.append(char(s & 0xff));
        out.append(char((s >> 8) & 0xff));
    }
    return out;
}

// Root mean square of 16-bit little-endian samples, from 0 to 1. A steady level of 656 gives 656 /
// 32768 = 0.02002, just over kSpeechRms. No samples give 0 instead of a division by zero.
double rmsOf(const char *bytes, qsizetype samples)
{
    double sum = 0.0;
    for (qsizetype i = 0; i < samples; ++i) {
        // The bytes go through quint8 first, because a plain char may be signed and a low byte of
        // 0xF0 would then overwrite the high byte with ones.
        const auto s =
            qint16(quint16(quint8(bytes[2 * i])) | quint16(quint8(bytes[2 * i + 1]) << 8));
        sum += (s / 32768.0) * (s / 32768.0);
    }
    return samples ? std::sqrt(sum / double(samples)) : 0.0;
}

} // namespace

// The socket is also the parent, so the session is deleted with it. The faults that refuse or
// spoil the start return early and queue no steps, which leaves next() with nothing to run.
LiveSession::LiveSession(QWebSocket *socket, bool discussion, QString language, LiveScript script,
                         QString candidate)
    : QObject(socket), m_socket(socket), m_discussion(discussion), m_language(std::move(language)),
      m_script(script), m_candidate(std::move(candidate))
{
    const QString voice =
        m_language == QLatin1String("ne") ? QStringLiteral("ne") : QStringLiteral("en-us");
    if (m_discussion) {
        // A chair who leads a panel of three, and three other candidates at the table.
        m_seats = {{QStringLiteral("chair"), QStringLiteral("Mr. Hari Thapa"),
                    QStringLiteral("Chair"), voice},
                   {QStringLiteral("member1"), QStringLiteral("Dr. Kamala Adhikari"),
                    QStringLiteral("Member"), voice + QStringLiteral("+f2")},
                   {QStringLiteral("member2"), QStringLiteral("Prakash Basnet"),
                    QStringLiteral("Member"), voice + QStringLiteral("+m2")}};
        // planDiscussion() takes these three by index and also spells their keys out in its
        // "order" message, so a change here must be made there too.
        m_others = {{QStringLiteral("sita"), QStringLiteral("Sita Gurung"), QString(),
                     voice + QStringLiteral("+f3")},
                    {QStringLiteral("ram"), QStringLiteral("Ram Karki"), QString(),
                     voice + QStringLiteral("+m3")},
                    {QStringLiteral("maya"), QStringLiteral("Maya Tamang"), QString(),
                     voice + QStringLiteral("+f5")}};
    } else {
        // The questions go round these seats in turn, so a fifth question comes from the chair
        // again.
        m_seats = {{QStringLiteral("chair"), QStringLiteral("Dr. Asha Rai"),
                    QStringLiteral("Chair"), voice + QStringLiteral("+f2")},
                   {QStringLiteral("expert"), QStringLiteral("Bikash Shrestha"),
                    QStringLiteral("Subject expert"), voice + QStringLiteral("+m2")},
                   {QStringLiteral("psych"), QStringLiteral("Mina Joshi"),
                    QStringLiteral("Psychologist"), voice + QStringLiteral("+f4")},
                   {QStringLiteral("admin"), QStringLiteral("Gopal Bhattarai"),
                    QStringLiteral("Administration expert"), voice + QStringLiteral("+m4")}};
    }
    m_wait.setSingleShot(true);
    // One timer has two uses. While the candidate has the turn it is the latest moment for that
    // turn to end; otherwise it marks the end of a spoken line or of the preparation time, and the
    // next step follows.
    connect(&m_wait, &QTimer::timeout, this, [this] {
        if (m_listening)
            endTurn();
        else
            next();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, &LiveSession::onText);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &LiveSession::onAudio);

    // The WebSocket protocol leaves close codes 4000 to 4999 to applications, so these do not
    // clash with the standard ones.
    switch (m_script.fault) {
    case LiveFault::expired:
        socket->close(QWebSocketProtocol::CloseCode(4401), QStringLiteral("Session expired"));
        return;
    case LiveFault::noCredits:
        socket->close(QWebSocketProtocol::CloseCode(4403), QStringLiteral("No credits"));
        return;
    case LiveFault::notReady:
        socket->close(QWebSocketProtocol::CloseCode(4503),
                      m_discussion ? QStringLiteral("no_topics") : QStringLiteral("not_ready"));
        return;
    case LiveFault::noStart:
        return;
    case LiveFault::badStart: {
        // Copied for the lambda, which runs from the event loop after the constructor has
        // returned.
        const QString text = m_script.startText;
        QTimer::singleShot(0, this, [this, text] {
            if (m_socket)
                m_socket->sendTextMessage(text);
        });
        return;
    }
    // The other faults show up later, in sendJson(), say() or the planned steps, so their sessions
    // are planned as usual.
    default:
        break;
    }
    if (m_script.fault == LiveFault::badFrames)
        socket->sendBinaryMessage(QByteArray(3, '\x7f')); // before the session: must be dropped
    // Planning just fills the queue; no step runs until the timer below fires.
    m_discussion ? planDiscussion() : planInterview();
    // The first step runs once the handshake's own bytes have gone out.
    QTimer::singleShot(0, this, &LiveSession::next);
}

// Does nothing once the socket is gone, as the guarded pointer is then null. With badFrames, each
// message follows one frame that is not JSON and one that is JSON but lacks the value its type
// calls for.
void LiveSession::sendJson(const Json &message)
{
    if (!m_socket)
        return;
    if (m_script.fault == LiveFault::badFrames) {
        m_socket->sendTextMessage(QStringLiteral("not json"));
        m_socket->sendTextMessage(QStringLiteral("{\"type\":\"state\"}"));
    }
    m_socket->sendTextMessage(QString::fromStdString(message.dump()));
}

// The voice is left out: it matters to say() alone and is not part of what the client is told.
Json LiveSession::seatsJson(const QList<Seat> &seats)
{
    Json out = Json::array();
    for (const Seat &seat : seats)
        out.push_back({{"key", seat.key.toStdString()},
                       {"name", seat.name.toStdString()},
                       {"title", seat.title.toStdString()}});
    return out;
}

// Runs one step, or nothing when the session is over or the queue is empty. Every step must lead
// back here in some way, or the session stands still.
void LiveSession::next()
{
    if (m_finished || m_steps.empty())
        return;
    // The step is moved out and removed before it runs, because it may call next() again or clear
    // the queue through finish(). Run in place, it could be destroyed while still executing.
    auto step = std::move(m_steps.front());
    m_steps.pop_front();
    step();
}

// Queues the start message, a question and a listening turn for each of the script's turns, then
// the end. Four turns make 1 + 4 * 2 + 1 = 10 steps; with no turns the session starts and goes
// straight to scoring.
void LiveSession::planInterview()
{
    then([this] {
        sendJson({{"type", "session_started"},
                  {"session_id", 501},
                  {"input_audio", {{"sample_rate", kInputRate}}},
                  {"output_audio", {{"sample_rate", kOutputRate}}},
                  {"panel", seatsJson(m_seats)},
                  {"max_turns", m_script.turns},
                  {"target_minutes", 20},
                  {"language", m_language.toStdString()},
                  {"post", nullptr}});
        // This step starts no timer and no turn, so it has to move the session on itself.
        next();
    });
    const int questions = int(std::size(kQuestions));
    for (int i = 0; i < m_script.turns; ++i) {
        // The index is captured by value, since the step runs long after this loop has ended.
        then([this, i, questions] {
            say(m_seats[i % m_seats.size()], pick(kQuestions[i % questions], m_language));
        });
        // Comes after the first question has had its playing time and before the candidate's turn.
        // It does not call next(), so the queue stops here.
        if (i == 0 && m_script.fault == LiveFault::dropMidway)
            then([this] {
                if (m_socket)
                    m_socket->abort();
            });
        then([this] { listen(); });
    }
    then([this] { finish(); });
}

// Queues the phases welcome, prep, round1, open, final and closing. The candidate gets a turn in
// round1 and one in final; a raised hand in the open phase puts a third in between.
void LiveSession::planDiscussion()
{
    then([this] {
        Json participants = seatsJson(m_others);
        // The seat's name as the real room gives it; the client adds " (you)" itself.
        participants.push_back(
            {{"key", "you"}, {"name", m_candidate.toStdString()}, {"you", true}});
        sendJson({{"type", "session_started"},
                  {"session_id", 601},
                  {"input_audio", {{"sample_rate", kInputRate}}},
                  {"output_audio", {{"sample_rate", kOutputRate}}},
                  {"panel", seatsJson(m_seats)},
                  {"max_turns", 6},
                  {"target_minutes", 15},
                  {"language", m_language.toStdString()},
                  {"prep_seconds", m_script.prepSeconds},
                  {"participants", participants}});
        sendJson({{"type", "phase"}, {"phase", "welcome"}});
        m_stage = QStringLiteral("welcome");
        next();
    });
    then([this] { say(m_seats[0], pick(kDiscussionLines[0], m_language)); });
    then([this] {
        sendJson({{"type", "topic"},
                  {"title", m_language == QLatin1String("ne") ? "डिजिटल सार्वजनिक सेवा"
                                                              : "Digital public services"},
                  {"category", "Governance"}});
        sendJson({{"type", "phase"}, {"phase", "prep"}});
        sendJson({{"type", "state"}, {"state", "preparing"}});
        m_stage = QStringLiteral("prep");
        // Preparation ends when the timer runs out (20 s becomes 20000 ms) or when the client
        // sends "done", which stops the timer. Either way the next step runs once.
        m_waitingForDone = true;
        m_wait.start(m_script.prepSeconds * 1000);
    });
    then([this] {
        // Needed when the timer ended the preparation. If the flag stayed set, a later "done"
        // would skip ahead to the next step instead of ending the candidate's turn.
        m_waitingForDone = false;
        m_stage = QStringLiteral("round1");
        sendJson({{"type", "phase"}, {"phase", "round1"}});
        // This announces the order in which the following four steps speak, and must be kept in
        // line with them by hand.
        sendJson({{"type", "order"}, {"order", {"sita", "you", "ram", "maya"}}});
        next();
    });
    then([this] { say(m_others[0], pick(kDiscussionLines[1], m_language)); });
    then([this] { planYou(); });
    then([this] { say(m_others[1], pick(kDiscussionLines[2], m_language)); });
    then([this] { say(m_others[2], pick(kDiscussionLines[4], m_language)); });
    then([this] {
        // onText() takes a raised hand just in this stage. It is set when the step runs, not while
        // planning, and lasts until the final step replaces it.
        m_stage = QStringLiteral("open");
        sendJson({{"type", "phase"}, {"phase", "open"}});
        next();
    });
    then([this] { say(m_others[0], pick(kDiscussionLines[2], m_language)); });
    then([this] { say(m_others[2], pick(kDiscussionLines[1], m_language)); });
    then([this] {
        m_stage = QStringLiteral("final");
        sendJson({{"type", "phase"}, {"phase", "final"}});
        next();
    });
    then([this] { planYou(); });
    then([this] {
        m_stage = QStringLiteral("closing");
        sendJson({{"type", "phase"}, {"phase", "closing"}});
        // No next() here: the timer that the chair's line starts does that.
        say(m_seats[0], pick(kDiscussionLines[3], m_language));
    });
    then([this] { finish(); });
}

// Runs as a step and queues nothing itself: it names the candidate as the one who has the floor
// and opens their turn at once.
void LiveSession::planYou()
{
    sendJson({{"type", "persona_changed"},
              {"persona", {{"key", "you"}, {"name", m_candidate.toStdString()}, {"title", ""}}}});
    listen();
}

// Announces the speaker, then gets the sound from one of three sources: none, a tone or espeak-ng.
// Each way must reach sendSpeech() exactly once, because that starts the timer that carries the
// session on.
void LiveSession::say(const Seat &seat, const QString &line)
{
    // A room's every turn opens with "thinking", as the real one does: the client starts a new
    // line of the discussion there, even when one seat follows another without the candidate.
    if (m_discussion)
        sendJson({{"type", "state"}, {"state", "thinking"}});
    sendJson({{"type", "state"}, {"state", "speaking"}});
    sendJson({{"type", "persona_changed"},
              {"persona",
               {{"key", seat.key.toStdString()},
                {"name", seat.name.toStdString()},
                {"title", seat.title.toStdString()}}}});
    // The words are still sent. With no sound, the pause before the next step is the 400 ms
    // minimum.
    if (m_script.fault == LiveFault::silentPanel) {
        sendSpeech(seat, line, QByteArray());
        return;
    }
    if (!m_script.voiced) {
        sendSpeech(seat, line, toneFor(line, m_script.toneMs));
        return;
    }
    // The line is an argument of its own, never part of a command line.
    auto *process = new QProcess(this);
    // Seat and line are captured by value: the line is a temporary of the calling step and is gone
    // by the time the process ends.
    connect(process, &QProcess::finished, this, [this, process, seat, line] {
        QByteArray wav = process->readAllStandardOutput();
        process->deleteLater();
        // A plain WAV header takes 44 bytes, so output of that size or less holds no sound. A
        // failed run, or one without sound, falls back to the tone.
        const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0 &&
                        wav.size() > 44;
        sendSpeech(seat, line, ok ? wav.mid(44) : toneFor(line));
    });
    connect(process, &QProcess::errorOccurred, this,
            [this, process, seat, line](QProcess::ProcessError error) {
                // After other errors, such as a crash, finished() follows and falls back to the
                // tone by itself. Answering them here too would speak the line twice and start the
                // timer twice.
                if (error != QProcess::FailedToStart)
                    return;
                process->deleteLater();
                sendSpeech(seat, line, toneFor(line));
            });
    // The speed is in words per minute. The "--" ends the options, so a line that starts with a
    // dash is still read as text.
    process->start(QStringLiteral("espeak-ng"),
                   {QStringLiteral("-v"), seat.voice, QStringLiteral("-s"), QStringLiteral("165"),
                    QStringLiteral("--stdout"), QStringLiteral("--"), line});
}

// Sends the words and the sound in one go, then waits for as long as the sound takes to play. A
// voice process that ends after finish() is dropped here, so nothing is spoken during scoring.
void LiveSession::sendSpeech(const Seat &seat, const QString &line, QByteArray pcm)
{
    if (!m_socket || m_finished)
        return;
    // A sample takes two bytes, so a lone last byte is half a sample and is cut off.
    if (pcm.size() % 2)
        pcm.chop(1);
    // The words come in pieces, as a speaking panel's would; the client joins them with a space.
    const QStringList words = line.split(QLatin1Char(' '));
    // A third of the words, rounded up: 14 words give pieces of 5, 5 and 4, and 2 words give two
    // pieces of one.
    const qsizetype third = std::max<qsizetype>(1, (words.size() + 2) / 3);
    for (qsizetype i = 0; i < words.size(); i += third) {
        const QString piece = words.mid(i, third).join(QLatin1Char(' '));
        sendJson({{"type", "interviewer_text"},
                  {"text", piece.toStdString()},
                  {"persona", seat.key.toStdString()}});
    }
    // 100 ms frames, the first one odd-sized to keep the client's carry honest.
    constexpr qsizetype kFrame = 2 * kOutputRate / 10;
    // A frame is 4410 bytes, so 10000 bytes of sound go out as 4411, 4410 and 1179. The later
    // frames then start in the middle of a sample. Sound that fits in one frame is sent whole.
    qsizetype at = 0;
    if (pcm.size() > kFrame) {
        m_socket->sendBinaryMessage(pcm.left(kFrame + 1));
        at = kFrame + 1;
    }
    for (; at < pcm.size(); at += kFrame)
        m_socket->sendBinaryMessage(pcm.mid(at, kFrame));
    // 88200 bytes are 44100 samples, or 2000 ms, so the next step comes after 2300 ms.
    const int durationMs = int(qint64(pcm.size() / 2) * 1000 / kOutputRate);
    m_wait.start(std::max(400, durationMs + 300));
}

void LiveSession::listen(const QString &)
{
    sendJson({{"type", "state"}, {"state", "listening"}});
    m_listening = true;
    // Counts the turns given, whether or not the candidate speaks; summaryText() compares the
    // answers with it.
    ++m_asked;
    // These counters belong to a single turn. Speech left over from the last one would make the
    // new turn end too early.
    m_speechMs = m_quietMs = m_listenMs = m_partialAtMs = 0;
    // A client that sends no audio at all still gets its turn ended.
    m_wait.start(m_script.maxListenMs + 2000);
}

// Measures time by the audio received, not by the clock: 3200 bytes are five windows and add 100
// ms, however fast they arrive.
void LiveSession::onAudio(const QByteArray &pcm)
{
    // Counted outside the candidate's turns as well, because finish() uses it to tell a client
    // that sent no audio from one that was merely quiet.
    m_upBytes += pcm.size();
    if (!m_listening)
        return;
    for (qsizetype at = 0; at + 2 * kWindowSamples <= pcm.size(); at += 2 * kWindowSamples) {
        const bool speech = rmsOf(pcm.constData() + at, kWindowSamples) > kSpeechRms;
        m_listenMs += 20;
        // Quiet counts just after the first speech, so time to think before answering does not
        // trigger the end-of-speech rule. A single loud window sets the quiet back to zero.
        if (speech) {
            m_speechMs += 20;
            m_quietMs = 0;
        } else if (m_speechMs > 0) {
            m_quietMs += 20;
        }
        // Measured from the speech at the last update, so updates go out at 500, 1000 and 1500 ms
        // of speech, and pauses do not bring them sooner.
        if (m_speechMs - m_partialAtMs >= 500) {
            m_partialAtMs = m_speechMs;
            sendJson({{"type", "user_partial"},
                      {"text", QStringLiteral("(speaking for %1 s)")
                                   .arg(m_speechMs / 1000.0, 0, 'f', 1)
                                   .toStdString()}});
        }
        // With the default script a turn ends after 1000 ms of quiet following speech, after 4000
        // ms of speech with pauses left out, or after 10000 ms of listening in all.
        if ((m_speechMs > 0 && m_quietMs >= m_script.speechEndMs) ||
            m_speechMs >= m_script.maxAnswerMs || m_listenMs >= m_script.maxListenMs) {
            endTurn();
            // The rest of this message comes after the turn and is not measured.
            return;
        }
    }
}

// Reached from the audio, from the timer and from the client's "done". The check lets the first of
// them end the turn and makes the others do nothing.
void LiveSession::endTurn()
{
    if (!m_listening)
        return;
    m_listening = false;
    m_wait.stop();
    // A turn without speech adds no answer, so m_spoken can be shorter than m_asked.
    if (m_speechMs > 0) {
        m_spoken << double(m_speechMs) / 1000.0;
        sendJson({{"type", "user_final"}, {"text", saidText(m_spoken.last()).toStdString()}});
    }
    sendJson({{"type", "state"}, {"state", "thinking"}});
    // If the session finishes during this pause, next() sees that and does nothing.
    QTimer::singleShot(300, this, &LiveSession::next);
}

// Messages that are not JSON objects with a text "type" are ignored without a reply, and so are
// types not handled below.
void LiveSession::onText(const QString &text)
{
    Json message;
    try {
        message = Json::parse(text.toStdString());
    } catch (const Json::exception &) {
        return;
    }
    // Checked before the type is read, because get() throws on another kind of value and is
    // outside the try block.
    if (!message.is_object() || !message.contains("type") || !message["type"].is_string())
        return;
    const std::string type = message["type"].get<std::string>();
    if (type == "end") {
        // Works at any stage, even in the middle of a spoken line, and the answers given so far
        // are still marked.
        finish();
    } else if (type == "done" && m_discussion) {
        // In preparation "done" cuts the waiting short, and in the candidate's turn it ends the
        // turn. At other times it has no effect.
        if (m_waitingForDone) {
            m_waitingForDone = false;
            m_wait.stop();
            next();
        } else if (m_listening) {
            endTurn();
        }
    } else if (type == "raise_hand" && m_discussion && m_stage == QLatin1String("open") &&
               !m_handUp) {
        // Not cleared again, so a session takes one raised hand. The turn goes to the front of the
        // queue: raised during the first line of the open phase, it comes before the second.
        m_handUp = true;
        sendJson({{"type", "hand"}});
        // The candidate speaks after the member who has the floor now.
        m_steps.push_front([this] { planYou(); });
    }
}

// Called when there is at least one answer. Two answers in three turns of a discussion read "2 of
// the 3 times", with the seconds rounded to a whole number.
QString LiveSession::summaryText(int answers, double spokenSeconds) const
{
    if (m_discussion)
        return QStringLiteral("You took the floor %1 of the %2 times it came to you and spoke "
                              "for %3 seconds in all.")
            .arg(answers)
            .arg(std::max(answers, m_asked))
            .arg(spokenSeconds, 0, 'f', 0);
    // Just the questions whose listening turn began are counted, so ending early does not count
    // those still in the queue.
    if (answers >= m_asked)
        return QStringLiteral("You answered every question you were asked.");
    return QStringLiteral("You answered %1 of the %2 questions you were asked.")
        .arg(answers)
        .arg(m_asked);
}

// Reached from the last step or from the client's "end"; the flag makes sure the marks are worked
// out and sent once.
void LiveSession::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_listening = false;
    m_wait.stop();
    // This may run inside a step, which is fine because next() has already taken that step out of
    // the queue.
    m_steps.clear();
    sendJson({{"type", "state"}, {"state", "scoring"}});
    QTimer::singleShot(1500, this, [this] {
        // If the socket is gone by now, the marks are neither sent nor handed to m_onEnded.
        if (!m_socket)
            return;
        const double spoken = std::accumulate(m_spoken.begin(), m_spoken.end(), 0.0);
        const int answers = int(m_spoken.size());
        const LiveMarks marks = markLiveAnswers(m_spoken, m_discussion);
        Json ended{{"type", "session_ended"}, {"status", answers > 0 ? "completed" : "refunded"}};
        if (answers == 0) {
            // Nothing to mark: the session does not count and its credit goes back. A client
            // that sent no audio at all lost its speech on the way.
            ended.update(Json{{"summary", nullptr},
                              {"strengths", Json::array()},
                              {"improvements", Json::array()},
                              {"score_notes", Json::array()},
                              {"criteria", Json::object()},
                              {"scores", nullptr},
                              {"credit_refunded", true},
                              {"problem", m_upBytes == 0 ? Json("speech") : Json(nullptr)}});
        } else {
            ended.update(
                Json{{"summary", summaryText(answers, spoken).toStdString()},
                     {"strengths", {m_discussion ? "You kept to the topic" : "Steady pace"}},
                     {"improvements",
                      {m_discussion ? "Bring one new point each time you take the floor"
                                    : "Give one concrete example in each answer"}},
                     {"score_notes",
                      {"Marks of the development backend: they follow how long you spoke."}},
                     {"criteria", marks.criteria},
                     {"scores", marks.scores},
                     {"credit_refunded", false}});
        }
        if (m_discussion) {
            Json contributions = Json::array();
            for (int i = 0; i < m_spoken.size(); ++i) {
                Json c{{"no", i + 1},
                       {"aspect", "Access"},
                       {"said", saidText(m_spoken[i]).toStdString()},
                       {"added_new_point", i == 0}};
                // Adds the sub-marks and score to the entry. This relies on markLiveAnswers()
                // giving one entry for each answer, in the same order.
                c.update(marks.answers[std::size_t(i)]);
                contributions.push_back(c);
            }
            ended["contributions"] = contributions;
            ended["coverage"] =
                Json::array({Json{{"aspect", "Access"}, {"you", answers > 0}, {"group", true}},
                             Json{{"aspect", "Training"}, {"you", false}, {"group", true}}});
            ended["missed_points"] = {"Cost of the systems"};
            ended["model_contribution"] =
                "Digital services help when offices keep a desk for those offline.";
            // The others are put at a fixed 30 s, so a candidate who spoke for 10 s has a share of
            // 10 / 40 = 0.25. A second answer counts as the final remark.
            ended["participation"] = {{"contributions", answers},
                                      {"substantive", answers},
                                      {"final_remark", answers > 1},
                                      {"voluntary", m_handUp ? 1 : 0},
                                      {"skipped", 0},
                                      {"cut_off", 0},
                                      {"your_seconds", spoken},
                                      {"others_seconds", 30.0},
                                      {"talk_share", spoken / std::max(1.0, spoken + 30.0)}};
        } else {
            Json reviews = Json::array();
            for (int i = 0; i < m_spoken.size(); ++i) {
                Json r{{"no", i + 1},
                       {"question",
                        pick(kQuestions[i % std::size(kQuestions)], m_language).toStdString()},
                       {"expected_points", {"A clear example"}},
                       {"points_covered", 1},
                       {"did_not_know", false},
                       {"comment", saidText(m_spoken[i]).toStdString()}};
                r.update(marks.answers[std::size_t(i)]);
                reviews.push_back(r);
            }
            ended["reviews"] = reviews;
        }
        // Sent for both kinds of session and whether or not there was an answer.
        ended["metrics"] = {
            {"answers", answers}, {"spoken_seconds", spoken}, {"audio_bytes_in", m_upBytes}};
        if (m_onEnded)
            m_onEnded(ended);
        sendJson(ended);
        QTimer::singleShot(300, this, [this] {
            if (m_socket)
                m_socket->close(QWebSocketProtocol::CloseCodeNormal);
        });
    });
}

} // namespace dev
