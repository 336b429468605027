#pragma once

#include "data/api_exception.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QNetworkReply>

#include <exception>
#include <optional>

class QSslError;

namespace zp {

// What went wrong with one request, in the terms the failure mapping decides on.
enum class FailureKind {
    connectionError,   // the connection could not be made
    connectionTimeout, // the connect phase ran out of time
    sendTimeout,       // the request body was not sent in time
    receiveTimeout,    // the answer did not come, or stalled, in time
    badCertificate,    // the server's certificate was refused for its dates alone
    // Refused otherwise: made for another host, by no known authority, with a weak key or no
    // subject alternative name, or no secure answer came at all (plain HTTP).
    untrustedCertificate,
    noAnswer,     // a connection was made, but nothing came back in time (a TLS hello unanswered)
    brokenAnswer, // the server closed the connection before a whole answer, or spoke no HTTP
    badResponse,  // an answer with a status outside 200..299
    cancelled,
    unknown,
};

// The lower-level cause behind a failure.
enum class FailureCause { none, socket, httpProtocol, tlsHandshake };

struct HttpFailure {
    FailureKind kind = FailureKind::unknown;
    FailureCause cause = FailureCause::none;
    std::optional<int> status; // none when no answer came
    QByteArray body;           // the error answer's body, when one came
};

namespace api_failure {

inline constexpr char kOffline[] =
    "No internet connection. Please check that this computer is online, then try again.";
inline constexpr char kTooSlow[] =
    "The server took too long to respond. Please try again in a moment.";
inline constexpr char kInsecure[] = "A secure connection could not be made. Please check that "
                                    "the date and time of this computer are right, then try again.";
inline constexpr char kBusy[] = "Our service is busy or restarting. Please try again in a minute.";
inline constexpr char kServerFault[] =
    "Something went wrong on our side. Please try again in a minute.";
inline constexpr char kGeneric[] = "Something went wrong. Please try again.";
inline constexpr char kUntrusted[] =
    "A secure connection could not be made: the server did not show a valid certificate. "
    "Please try again later, or contact support if it keeps happening.";
inline constexpr char kBrokenAnswer[] = "The server did not answer properly. Please try again in "
                                        "a moment, or contact support if it keeps happening.";
inline constexpr char kSessionRefused[] = "The session could not be opened. Please try again "
                                          "in a moment, or contact support if it keeps happening.";

// The one mapping from a failed request to the exception the caller sees.
[[nodiscard]] ApiException toApiException(const HttpFailure &failure);

// What the client made of the server's certificate.
enum class CertificateVerdict {
    accepted,
    outOfDate, // refused only because it has expired or is not valid yet
    untrusted, // refused for anything else
};

// Only a certificate refused for its dates alone is the computer's clock's fault.
[[nodiscard]] CertificateVerdict weighCertificate(const QList<QSslError> &errors);

// Sorts a finished reply's network error into a kind and a cause (timeouts are ours, not Qt's).
[[nodiscard]] HttpFailure classify(QNetworkReply::NetworkError error,
                                   CertificateVerdict certificate);

} // namespace api_failure

// The text to show when a live-session connection cannot be opened.
[[nodiscard]] QString friendlyConnectError(const ApiException &error);
// A failed TLS handshake is told by what was wrong with the certificate, if one was weighed.
[[nodiscard]] QString friendlyConnectError(
    QAbstractSocket::SocketError error, const QString &errorText,
    api_failure::CertificateVerdict certificate = api_failure::CertificateVerdict::accepted);
[[nodiscard]] QString friendlyConnectError(const std::exception_ptr &error);

// The text to show for a failed load or action: an ApiException's own message, else the generic
// one (an answer that does not parse is a fault of ours, not something to retry differently).
[[nodiscard]] QString failureMessage(const std::exception_ptr &error);

} // namespace zp
