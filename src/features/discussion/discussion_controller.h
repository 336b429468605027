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

// One running group discussion: the room's stage, topic, speaking order and speaker, the
// candidate's turn and hand, the lines said, and at the end the marked feedback.
class DiscussionController final : public LiveController {
    Q_OBJECT
public:
    static const QString kYou;

    explicit DiscussionController(DiscussionSource *client, Clock &clock = Clock::system(),
                                  QObject *parent = nullptr);

    [[nodiscard]] const QString &stage() const { return m_stage; }
    [[nodiscard]] const QList<Participant> &participants() const { return m_participants; }
    [[nodiscard]] const std::optional<Persona> &speaker() const { return m_speaker; }
    [[nodiscard]] const std::optional<QString> &topicTitle() const { return m_topicTitle; }
    [[nodiscard]] const std::optional<QString> &topicCategory() const { return m_topicCategory; }
    [[nodiscard]] const QStringList &order() const { return m_order; }
    [[nodiscard]] double prepSeconds() const { return m_prepSeconds; }
    [[nodiscard]] bool handRaised() const { return m_handRaised; }
    [[nodiscard]] const QString &speakerText() const { return m_speakerText; }
    [[nodiscard]] const QList<DiscussionLine> &lines() const { return m_lines; }
    [[nodiscard]] int contributions() const { return m_contributions; }
    [[nodiscard]] const std::optional<DiscussionFeedback> &feedback() const { return m_feedback; }

    [[nodiscard]] bool yourTurn() const;
    [[nodiscard]] bool canPressDone() const;
    [[nodiscard]] bool canRaiseHand() const;
    [[nodiscard]] int prepSecondsLeft() const;
    // 1-based place of a seat in the speaking order.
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
    void room(const RoomEvent &e);
    void sessionEnded(const SessionEnded &e);

    QPointer<DiscussionSource> m_source;
    QString m_stage;
    QList<Participant> m_participants;
    std::optional<Persona> m_speaker;
    std::optional<QString> m_topicTitle;
    std::optional<QString> m_topicCategory;
    QStringList m_order;
    double m_prepSeconds = 0.0;
    bool m_handRaised = false;
    QString m_speakerText;
    bool m_newTurn = true;
    bool m_speakerLineOpen = false; // the last line is the one speakerText is written to
    QList<DiscussionLine> m_lines;
    int m_contributions = 0;
    std::optional<DiscussionFeedback> m_feedback;
    Stopwatch m_prepWatch;
};

} // namespace zp
