#pragma once

#include "dev_server.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

class QProcess;

namespace dev {

// Misbehaviours a test can ask of the live-session routes.
enum class LiveFault {
    none,
    expired,     // close 4401 after the handshake
    noCredits,   // close 4403
    notReady,    // close 4503 ("no_topics" for the discussion)
    dropMidway,  // abort the connection after the first question
    silentPanel, // the panel's lines come as text only, no audio
    badFrames,   // garbage frames before every real message
    noStart,     // nothing at all after the handshake
    badStart,    // LiveScript::startText in place of "session_started", then nothing
};

struct LiveScript {
    LiveFault fault = LiveFault::none;
    int turns = 4;           // the interview's questions before it ends itself
    bool voiced = true;      // espeak-ng voices, else a tone as long as the line would be
    int toneMs = 0;          // when not voiced: the tone's length (0: as long as the line)
    int speechEndMs = 1000;  // this much quiet after speech ends the candidate's turn
    int maxAnswerMs = 4000;  // an answer is cut here (a sine microphone never stops)
    int maxListenMs = 10000; // a turn with no speech at all ends here
    int prepSeconds = 20;
    QString startText; // badStart: the frame sent as it is, JSON or not
};

// One live session of the development backend: a panel (interview) or a group (discussion)
// whose lines are spoken as PCM, listening to the candidate's audio by its energy.
class LiveSession final : public QObject {
    Q_OBJECT
public:
    static constexpr int kInputRate = 16000;
    static constexpr int kOutputRate = 22050; // what espeak-ng speaks

    // `candidate`: the signed-in candidate's name, for their own seat in the discussion.
    LiveSession(QWebSocket *socket, bool discussion, QString language, LiveScript script,
                QString candidate = {});

    // Told the marks just before they are sent, so the routes can keep the session's record.
    void onEnded(std::function<void(const Json &ended)> keep) { m_onEnded = std::move(keep); }

private:
    struct Seat {
        QString key;
        QString name;
        QString title;
        QString voice; // espeak-ng variant
    };

    void sendJson(const Json &message);
    void onText(const QString &text);
    void onAudio(const QByteArray &pcm);
    void next();
    void then(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    void say(const Seat &seat, const QString &line);
    void sendSpeech(const Seat &seat, const QString &line, QByteArray pcm);
    void listen(const QString &prompt = {});
    void endTurn();
    void finish();
    [[nodiscard]] QString summaryText(int answers, double spokenSeconds) const;
    void planInterview();
    void planDiscussion();
    void planYou();
    [[nodiscard]] static Json seatsJson(const QList<Seat> &seats);

    QPointer<QWebSocket> m_socket;
    bool m_discussion;
    QString m_language;
    LiveScript m_script;
    QString m_candidate;
    QList<Seat> m_seats;  // the panel
    QList<Seat> m_others; // the discussion's other candidates
    std::deque<std::function<void()>> m_steps;
    QTimer m_wait;
    bool m_listening = false;
    bool m_waitingForDone = false;
    bool m_finished = false;
    bool m_handUp = false;
    bool m_handGranted = false;
    QString m_stage;
    qint64 m_speechMs = 0;
    qint64 m_quietMs = 0;
    qint64 m_listenMs = 0;
    qint64 m_partialAtMs = 0;
    qint64 m_windowFill = 0;
    double m_windowEnergy = 0.0;
    qint64 m_upBytes = 0;
    QList<double> m_spoken; // seconds of speech, per answer
    int m_asked = 0;        // turns the candidate was given
    std::function<void(const Json &)> m_onEnded;
};

} // namespace dev
