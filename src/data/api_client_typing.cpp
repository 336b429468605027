// The typing-test endpoints of ApiClient.
#include "data/api_client.h"

namespace zp {

// Returns the sets in groups by post, already narrowed to one language by the query.
QCoro::Task<QList<TypingPostGroup>> ApiClient::typingSets(TypingLanguage language)
{
    Request request = Request::call("GET", QStringLiteral("/typing/sets"));
    // Sent as typing_language::name gives it, whereas systemCheck sends its language as a code.
    request.query.addQueryItem(QStringLiteral("language"), typing_language::name(language));
    return fetchRecord<QList<TypingPostGroup>>(std::move(request));
}

// The full record of one set, asked for by the id that submitTyping and typingAttempts also take.
QCoro::Task<TypingSetDetail> ApiClient::typingSet(qint64 id)
{
    Request request = Request::call("GET", QStringLiteral("/typing/sets/%1").arg(id));
    return fetchRecord<TypingSetDetail>(std::move(request));
}

// Sends the text as typed and the seconds taken; the result comes back as a TypingAttempt from the
// server, and nothing is scored here.
QCoro::Task<TypingAttempt> ApiClient::submitTyping(qint64 setId, QString typedText,
                                                   qint64 timeTakenSeconds,
                                                   TypingIntegrity integrity)
{
    Json body = Json::object();
    body["typed_text"] = typedText.toStdString();
    body["time_taken_seconds"] = timeTakenSeconds;
    // The integrity record turns itself into JSON, so its keys are decided in TypingIntegrity and
    // not here.
    body["integrity"] = integrity.toJson();
    Request request = Request::withBody(
        "POST", QStringLiteral("/typing/sets/%1/attempts").arg(setId), std::move(body));
    return fetchRecord<TypingAttempt>(std::move(request));
}

// Gives the brief form of one set's attempts, at most kHistoryLimit of them. For the full record
// of one, pass its id to typingAttempt.
QCoro::Task<QList<TypingAttemptBrief>> ApiClient::typingAttempts(qint64 setId)
{
    Request request = Request::call("GET", QStringLiteral("/typing/attempts"));
    request.query.addQueryItem(QStringLiteral("set_id"), QString::number(setId));
    limitTo(request, kHistoryLimit);
    return fetchRecord<QList<TypingAttemptBrief>>(std::move(request));
}

// Needs only the attempt's id, not the set's, though submitTyping posts under the set's path.
QCoro::Task<TypingAttempt> ApiClient::typingAttempt(qint64 id)
{
    Request request = Request::call("GET", QStringLiteral("/typing/attempts/%1").arg(id));
    return fetchRecord<TypingAttempt>(std::move(request));
}

} // namespace zp
