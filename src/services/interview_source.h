#pragma once

#include "services/interview_events.h"
#include "services/pcm_player.h"

#include <QObject>

#include <QCoroTask>

namespace zp {

// What the interview controller needs of its live-session client.
class InterviewSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes once the handshake has completed; throws ApiException with the text to show.
    [[nodiscard]] virtual QCoro::Task<void> connectToServer() = 0;
    // Sends "end", then stops the microphone; the socket stays open for the marks.
    virtual void requestEnd() = 0;
    // Stops the microphone without telling the server: the session is marking or has failed.
    virtual void stopCapture() = 0;
    // Closes everything; emits nothing more. The source deletes itself afterwards.
    virtual void dispose() = 0;
    [[nodiscard]] virtual double micLevel() const = 0;
    // None before the first "session_started".
    [[nodiscard]] virtual PcmStreamPlayer *player() const = 0;

Q_SIGNALS:
    // Delivered from the event loop, in order, after the handler that made it returned.
    void eventReceived(const zp::InterviewEvent &event);
};

// The discussion adds the candidate's two upward messages.
class DiscussionSource : public InterviewSource {
    Q_OBJECT
public:
    using InterviewSource::InterviewSource;

    virtual void done() = 0;
    virtual void raiseHand() = 0;
};

} // namespace zp
