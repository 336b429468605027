/*
 * Folds the events of a running interview into m_panelState and passes what concerns the session
 * itself to the inherited methods. The room state "thinking" empties the panel text, and the
 * interviewer's pieces that follow are joined into one turn, both in the panel text and in the
 * transcript. The remaining methods supply interview wording for a refused connection, a lost one
 * and marking that takes too long.
 */
#include "features/interview/interview_controller.h"

namespace zp {

namespace {

// Merges the lambdas' call operators into one overload set, from which std::visit picks by event
// type. There is no catch-all, so a new event type needs its own handler here to compile.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};

std::optional<QString> keyOf(const QString &personaKey)
{
    return personaKey.isEmpty() ? std::nullopt : std::optional<QString>(personaKey);
}

} // namespace

InterviewController::InterviewController(Deps deps, QObject *parent) : LiveController(deps, parent)
{}

void InterviewController::apply(const InterviewEvent &event)
{
    std::visit(Overloaded{
                   [this](const SessionStarted &e) {
                       beginLive(e);
                       m_panelState.maxTurns = e.maxTurns;
                       watch().start();
                   },
                   [this](const StateChanged &e) {
                       // Empty panel text is the sign by which joinPanelText() recognises a new
                       // turn. It is cleared before setRoomState(), so whatever reacts to the new
                       // state finds it already empty.
                       if (e.state == QLatin1String("thinking"))
                           m_panelState.panelText.clear();
                       setRoomState(e.state);
                   },
                   [this](const PersonaChanged &e) { m_panelState.persona = e.persona; },
                   [this](const UserPartial &e) { setPartial(e.text); },
                   [this](const UserFinal &e) {
                       // The final text replaces the partial one, which would otherwise stay
                       // beside it.
                       setPartial(QString());
                       ++m_panelState.answers;
                       m_panelState.transcript.append(TranscriptLine{true, e.text, std::nullopt});
                       m_panelState.yourLastLine = e.text;
                   },
                   [this](const InterviewerText &e) {
                       joinPanelText(e);
                       clearNotice();
                   },
                   [this](const ServerError &e) { applyServerError(e); },
                   [this](const SessionEnded &e) { applyEnded(e); },
                   [this](const ConnectionClosed &e) { applyClosed(e); },
                   [](const RoomEvent &) {},
               },
               event);
}

void InterviewController::joinPanelText(const InterviewerText &piece)
{
    // The first piece since "thinking" opens a turn: it never overwrites the member's last one.
    const bool goesOn = !m_panelState.panelText.isEmpty();
    // An empty key becomes none, so two pieces without a key count as the same speaker. A
    // different key, or a candidate's line in between, starts a new transcript line.
    const std::optional<QString> key = keyOf(piece.personaKey);
    // That line holds the panel text so far: both grow in place, so a long turn sent in many
    // pieces costs each piece its own length, not the whole turn's.
    const bool sameLine = goesOn && !m_panelState.transcript.isEmpty() &&
                          !m_panelState.transcript.last().fromCandidate &&
                          m_panelState.transcript.last().personaKey == key;
    // "Good" followed by "morning" becomes "Good morning"; the pieces are expected without a
    // joining space of their own.
    if (goesOn) {
        m_panelState.panelText += u' ';
        m_panelState.panelText += piece.text;
    } else {
        m_panelState.panelText = piece.text;
    }
    if (sameLine) {
        QString &line = m_panelState.transcript.last().text;
        line += u' ';
        line += piece.text;
        return;
    }
    m_panelState.transcript.append(TranscriptLine{false, m_panelState.panelText, key});
}

QString InterviewController::closeTextWhileConnecting(const ConnectionClosed &closed) const
{
    // A missing code becomes 0 and matches no case. Known codes win over the server's reason; with
    // another code, a non-empty reason is shown as it is, and the general sentence comes last.
    switch (closed.code.value_or(0)) {
    case 4401:
        return kSessionExpired;
    case 4403:
        return QStringLiteral("You have no mock interviews remaining.");
    case 4503:
        return QStringLiteral("The interview is not ready on our server. This is on our side, not "
                              "yours: please contact support.");
    default:
        break;
    }
    if (closed.reason && !closed.reason->isEmpty())
        return *closed.reason;
    return QStringLiteral("The interview server closed the connection.");
}

QString InterviewController::connectionLostText() const
{
    return QStringLiteral(
        "Connection to the interview server was lost. Your transcript so far has been saved.");
}

QString InterviewController::markingTimeoutText() const
{
    return QStringLiteral("Scoring took too long. Your transcript is saved.");
}

} // namespace zp
