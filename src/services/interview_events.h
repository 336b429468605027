#pragma once

#include "data/json_readers.h"
#include "data/live_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// What a live session's server says, as typed events. The discussion adds room messages that
// the interview ignores.
namespace zp {

struct SessionStarted {
    int inputSampleRate = 0;
    int outputSampleRate = 0;
    QList<Persona> panel;
    int maxTurns = 0;
    double targetMinutes = 0.0;
    Json raw;
};

struct StateChanged {
    QString state;
};

struct PersonaChanged {
    Persona persona;
};

struct UserPartial {
    QString text;
};

struct UserFinal {
    QString text;
};

struct InterviewerText {
    QString text;
    QString personaKey;
};

struct ServerError {
    QString code;
    QString message;
    bool fatal = false;
};

struct SessionEnded {
    std::optional<InterviewScores> scores;
    std::optional<QString> summary;
    QStringList strengths;
    QStringList improvements;
    Json metrics = Json::object();
    QList<AnswerReview> reviews;
    CriteriaMarks criteria;
    QStringList scoreNotes;
    std::optional<QString> evaluationError;
    bool creditRefunded = false;
    std::optional<QString> problem;
    Json raw;
};

struct RoomEvent {
    QString type;
    Json raw;
};

struct ConnectionClosed {
    std::optional<int> code;
    std::optional<QString> reason;
};

using InterviewEvent =
    std::variant<SessionStarted, StateChanged, PersonaChanged, UserPartial, UserFinal,
                 InterviewerText, ServerError, SessionEnded, RoomEvent, ConnectionClosed>;

// None for a message that is not an object, has no text "type", is of a type the parser does
// not know, or lacks a required key or has one of the wrong kind.
[[nodiscard]] std::optional<InterviewEvent> parseInterviewEvent(const Json &message);
// The interview's events, and a RoomEvent for any other text "type".
[[nodiscard]] std::optional<InterviewEvent> parseDiscussionEvent(const Json &message);

using InterviewParser = std::optional<InterviewEvent> (*)(const Json &);

} // namespace zp
