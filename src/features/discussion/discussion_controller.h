#pragma once

#include "features/live/live_controller.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zp {

struct DiscussionLine {
    QString speaker; // a seat key; "you" for the candidate
    QString text;    // grows while the same speaker goes on

    [[nodiscard]] bool fromYou() const { return speaker == QLatin1String("you"); }
    friend bool operator==(const DiscussionLine &, const DiscussionLine &) = default;
};

// What a group discussion knows beyond the live session's state.
struct DiscussionState {
    QString stage;
    QList<Participant> participants;
    std::optional<Persona> speaker;
    std::optional<QString> topicTitle;
    std::optional<QString> topicCategory;
    QStringList order;
    double prepSeconds = 0.0;
    bool handRaised = false;
    QString speakerText;
    QList<DiscussionLine> lines;
    QString yourLastLine; // the text of the last of `lines` that is the candidate's
    int contributions = 0;
    std::optional<DiscussionFeedback> feedback;
};

// The candidate's turn, and the two buttons, from the states alone.
[[nodiscard]] bool discussionYourTurn(const LiveState &live);
[[nodiscard]] bool discussionCanPressDone(const LiveState &live);
[[nodiscard]] bool discussionCanRaiseHand(const LiveState &live, const DiscussionState &room);
// 1-based place of a seat in the speaking order.
[[nodiscard]] std::optional<int> discussionPlaceOf(const DiscussionState &room, const QString &key);

// One running group discussion: the room's stage, topic, speaking order and speaker, the
// candidate's turn and hand, the lines said, and at the end the marked feedback.
class DiscussionController final : public LiveController {
    Q_OBJECT
public:
    static const QString kYou;

    using Deps = DepsOf<DiscussionSource>;

    explicit DiscussionController(Deps deps, QObject *parent = nullptr);

    [[nodiscard]] const DiscussionState &room() const { return m_room; }
    [[nodiscard]] const QString &stage() const { return m_room.stage; }
    [[nodiscard]] const QList<Participant> &participants() const { return m_room.participants; }
    [[nodiscard]] const std::optional<Persona> &speaker() const { return m_room.speaker; }
    [[nodiscard]] const std::optional<QString> &topicTitle() const { return m_room.topicTitle; }
    [[nodiscard]] const std::optional<QString> &topicCategory() const
    {
        return m_room.topicCategory;
    }
    [[nodiscard]] const QStringList &order() const { return m_room.order; }
    [[nodiscard]] double prepSeconds() const { return m_room.prepSeconds; }
    [[nodiscard]] bool handRaised() const { return m_room.handRaised; }
    [[nodiscard]] const QString &speakerText() const { return m_room.speakerText; }
    [[nodiscard]] const QList<DiscussionLine> &lines() const { return m_room.lines; }
    [[nodiscard]] const QString &yourLastLine() const { return m_room.yourLastLine; }
    [[nodiscard]] int contributions() const { return m_room.contributions; }
    [[nodiscard]] const std::optional<DiscussionFeedback> &feedback() const
    {
        return m_room.feedback;
    }

    [[nodiscard]] bool yourTurn() const;
    [[nodiscard]] bool canPressDone() const;
    [[nodiscard]] bool canRaiseHand() const;
    [[nodiscard]] int prepSecondsLeft() const;
    [[nodiscard]] std::optional<int> placeOf(const QString &key) const;

    // Tells the server the candidate is ready or has finished the turn; no state of its own.
    void done();
    void raiseHand();

protected:
    void apply(const InterviewEvent &event) override;
    [[nodiscard]] QString closeTextWhileConnecting(const ConnectionClosed &closed) const override;
    [[nodiscard]] QString connectionLostText() const override;
    [[nodiscard]] QString markingTimeoutText() const override;

private:
    void started(const SessionStarted &e);
    void stateChanged(const StateChanged &e);
    void finalPiece(const UserFinal &e);
    void joinSpeakerText(const InterviewerText &e);
    void roomEvent(const RoomEvent &e);
    void sessionEnded(const SessionEnded &e);

    QPointer<DiscussionSource> m_source;
    DiscussionState m_room;
    bool m_newTurn = true;
    bool m_speakerLineOpen = false; // the last line is the one speakerText is written to
    Stopwatch m_prepWatch;
};

} // namespace zp
