/*
 * Turns one JSON message into a typed InterviewEvent, or into none. typeOf takes the "type" text,
 * readInterviewEvent picks the reader for it, and a JsonParseError from a field is caught in
 * parseInterviewEvent, so a message is taken whole or not at all. parseDiscussionEvent sends the
 * interview's types down the same path and wraps other types in a RoomEvent.
 */
#include "interview_events.h"

#include <string>

namespace zp {

namespace {

// A number truncated toward zero that must fit an int.
int wholeInt(const JsonFields &f, std::string_view key)
{
    const double value = f.real(key);
    // Written as a negation so that NaN, which fails both comparisons, is refused too. The cast is
    // defined only inside these bounds: 2147483647.9 still passes and becomes 2147483647.
    if (!(value > -2147483648.0 && value < 2147483648.0))
        f.fail(key, "out of range");
    return static_cast<int>(value);
}

SessionStarted readSessionStarted(const Json &json)
{
    // The reads with discarded results are checks: a field of the wrong kind refuses the message,
    // though its value is kept only in raw.
    const JsonFields f(json, "session_started");
    (void)f.real("session_id");
    (void)f.optText("language");
    (void)f.optText("post");
    SessionStarted e;
    // Only the fit in an int is checked here, so zero or a negative rate passes;
    // InterviewClient::handle refuses rates outside the player's range.
    e.inputSampleRate = f.nested("input_audio", [](const Json &audio) {
        return wholeInt(JsonFields(audio, "input_audio"), "sample_rate");
    });
    e.outputSampleRate = f.nested("output_audio", [](const Json &audio) {
        return wholeInt(JsonFields(audio, "output_audio"), "sample_rate");
    });
    e.panel = f.list<Persona>("panel");
    e.maxTurns = wholeInt(f, "max_turns");
    e.targetMinutes = f.realOr("target_minutes", 0.0);
    e.raw = json;
    return e;
}

SessionEnded readSessionEnded(const Json &json)
{
    const JsonFields f(json, "session_ended");
    (void)f.text("status");
    SessionEnded e;
    e.scores = f.optNested<InterviewScores>("scores");
    e.summary = f.optText("summary");
    e.strengths = f.textListOr("strengths");
    e.improvements = f.textListOr("improvements");
    // Without metrics this is an empty object, not a JSON null, so it can be read as an object
    // either way.
    e.metrics = f.optObject("metrics").value_or(Json::object());
    // Reviews and criteria have parsers of their own; when the key is absent the event keeps its
    // empty default.
    if (const Json *reviews = f.find("reviews"))
        e.reviews = parseAnswerReviews(*reviews);
    if (const Json *criteria = f.find("criteria"))
        e.criteria = parseCriteria(*criteria);
    e.scoreNotes = f.textListOr("score_notes");
    e.evaluationError = f.optText("evaluation_error");
    e.creditRefunded = f.flagOr("credit_refunded", false);
    e.problem = f.optText("problem");
    e.raw = json;
    return e;
}

std::optional<InterviewEvent> readInterviewEvent(const Json &json, const QString &type)
{
    const JsonFields f(json, "message");
    if (type == QLatin1String("session_started"))
        return readSessionStarted(json);
    if (type == QLatin1String("state"))
        return StateChanged{f.text("state")};
    if (type == QLatin1String("persona_changed"))
        return PersonaChanged{f.nested<Persona>("persona")};
    if (type == QLatin1String("user_partial"))
        return UserPartial{f.text("text")};
    if (type == QLatin1String("user_final"))
        return UserFinal{f.text("text")};
    // The speaker is optional: without "persona" the key is an empty string.
    if (type == QLatin1String("interviewer_text"))
        return InterviewerText{f.text("text"), f.textOr("persona", QString())};
    if (type == QLatin1String("error"))
        return ServerError{f.text("code"), f.text("message"), f.flagOr("fatal", false)};
    if (type == QLatin1String("session_ended"))
        return readSessionEnded(json);
    // An unknown type is no error, just no event.
    return std::nullopt;
}

std::optional<QString> typeOf(const Json &message)
{
    if (!message.is_object())
        return std::nullopt;
    const auto it = message.find("type");
    if (it == message.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<InterviewEvent> parseInterviewEvent(const Json &message)
{
    const std::optional<QString> type = typeOf(message);
    if (!type)
        return std::nullopt;
    try {
        return readInterviewEvent(message, *type);
    } catch (const JsonParseError &) {
        return std::nullopt;
    }
}

std::optional<InterviewEvent> parseDiscussionEvent(const Json &message)
{
    const std::optional<QString> type = typeOf(message);
    if (!type)
        return std::nullopt;
    // These names must match the ones readInterviewEvent knows: a type added there but not here
    // would reach the discussion as a RoomEvent.
    static const QStringList kInterviewTypes{
        QStringLiteral("session_started"), QStringLiteral("state"),
        QStringLiteral("persona_changed"), QStringLiteral("user_partial"),
        QStringLiteral("user_final"),      QStringLiteral("interviewer_text"),
        QStringLiteral("error"),           QStringLiteral("session_ended")};
    // Decided by name and not by whether parsing worked. A "state" message without its text gives
    // none, and does not turn into a RoomEvent.
    if (kInterviewTypes.contains(*type))
        return parseInterviewEvent(message);
    return RoomEvent{*type, message};
}

} // namespace zp
