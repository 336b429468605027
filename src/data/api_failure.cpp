#include "data/api_failure.h"

#include "core/text_bounds.h"
#include "data/json_readers.h"

#include <QRegularExpression>
#include <QSslError>

#include <algorithm>

namespace zp {

namespace api_failure {

namespace {

QString text(const char *message)
{
    return QString::fromUtf8(message);
}

// A server's message is a sentence or a few validation messages: however long the answer, the
// candidate is shown this much of it.
constexpr qsizetype kMaxMessage = 1000;

// The text form of a detail that is neither an object nor a list, held to kMaxMessage.
QString textForm(const Json &value)
{
    const std::string whole = value.is_string() ? std::string() : value.dump();
    const std::string &bytes = value.is_string() ? value.get_ref<const std::string &>() : whole;
    // No UTF-16 unit takes more than three bytes: this many always hold more than the limit.
    const std::size_t enough = std::size_t(kMaxMessage) * 3 + 3;
    return shownText(QString::fromUtf8(bytes.data(), qsizetype(std::min(bytes.size(), enough))),
                     kMaxMessage);
}

std::optional<ApiException> fromDetail(const HttpFailure &failure)
{
    if (failure.body.isEmpty()) {
        return std::nullopt;
    }
    Json body;
    try {
        body = jsonread::parse(
            std::string_view(failure.body.constData(), std::size_t(failure.body.size())));
    } catch (const JsonParseError &) {
        return std::nullopt;
    }
    if (!body.is_object()) {
        return std::nullopt;
    }
    const auto it = body.find("detail");
    if (it == body.end() || it->is_null()) {
        return std::nullopt;
    }
    const Json &detail = *it;
    if (detail.is_object()) {
        const auto message = detail.find("message");
        const auto code = detail.find("code");
        // A message or code of another kind is not usable; the server's shape decides nothing.
        return ApiException(
            message != detail.end() && message->is_string() ? textForm(*message)
                                                            : QStringLiteral("Request failed"),
            failure.status, false,
            code != detail.end() && code->is_string() ? std::optional<QString>(textForm(*code))
                                                      : std::nullopt);
    }
    if (detail.is_array()) {
        QString joined;
        for (const Json &item : detail) {
            if (joined.size() > kMaxMessage)
                break; // the rest would not be shown
            if (!joined.isEmpty())
                joined += QStringLiteral("; ");
            if (item.is_object()) {
                const auto msg = item.find("msg");
                joined +=
                    msg != item.end() && !msg->is_null() ? textForm(*msg) : QStringLiteral("null");
            } else {
                joined += textForm(item);
            }
        }
        return ApiException(shownText(joined, kMaxMessage), failure.status);
    }
    return ApiException(textForm(detail), failure.status);
}

ApiException fromSocketProblem(FailureCause cause)
{
    if (cause == FailureCause::tlsHandshake) {
        return ApiException(text(kInsecure));
    }
    return ApiException(text(kOffline), std::nullopt, true);
}

} // namespace

ApiException toApiException(const HttpFailure &failure)
{
    if (auto server = fromDetail(failure)) {
        return *server;
    }
    switch (failure.kind) {
    case FailureKind::connectionError:
    case FailureKind::connectionTimeout:
        return fromSocketProblem(failure.cause);
    case FailureKind::sendTimeout:
    case FailureKind::receiveTimeout:
        return ApiException(text(kTooSlow));
    case FailureKind::badCertificate:
        return ApiException(text(kInsecure));
    case FailureKind::untrustedCertificate:
        return ApiException(text(kUntrusted));
    case FailureKind::noAnswer:
        return ApiException(text(kTooSlow));
    case FailureKind::brokenAnswer:
        if (!failure.status) {
            return ApiException(text(kBrokenAnswer));
        }
        break;
    default:
        break;
    }
    if (failure.status) {
        const int status = *failure.status;
        if (status == 502 || status == 503 || status == 504) {
            return ApiException(text(kBusy), status);
        }
        if (status >= 500) {
            return ApiException(text(kServerFault), status);
        }
    }
    if (failure.kind == FailureKind::unknown) {
        if (failure.cause == FailureCause::socket || failure.cause == FailureCause::httpProtocol) {
            return fromSocketProblem(failure.cause);
        }
        if (failure.cause == FailureCause::tlsHandshake) {
            return ApiException(text(kInsecure));
        }
    }
    return ApiException(text(kGeneric), failure.status);
}

CertificateVerdict weighCertificate(const QList<QSslError> &errors)
{
    const bool datesOnly =
        !errors.isEmpty() && std::all_of(errors.cbegin(), errors.cend(), [](const QSslError &e) {
            return e.error() == QSslError::CertificateExpired ||
                   e.error() == QSslError::CertificateNotYetValid;
        });
    return datesOnly ? CertificateVerdict::outOfDate : CertificateVerdict::untrusted;
}

HttpFailure classify(QNetworkReply::NetworkError error, CertificateVerdict certificate)
{
    using E = QNetworkReply::NetworkError;
    HttpFailure f;
    // The date and time of this computer are blamed only for a certificate whose dates alone
    // are wrong.
    if (certificate != CertificateVerdict::accepted) {
        f.kind = certificate == CertificateVerdict::outOfDate ? FailureKind::badCertificate
                                                              : FailureKind::untrustedCertificate;
        f.cause = FailureCause::tlsHandshake;
        return f;
    }
    switch (error) {
    case E::ConnectionRefusedError:
    case E::HostNotFoundError:
    case E::NetworkSessionFailedError:
    case E::TemporaryNetworkFailureError:
    case E::UnknownNetworkError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
        f.kind = FailureKind::connectionError;
        f.cause = FailureCause::socket;
        break;
    case E::SslHandshakeFailedError:
        // No certificate came to be weighed: the server does not speak TLS as it should.
        f.kind = FailureKind::untrustedCertificate;
        f.cause = FailureCause::tlsHandshake;
        break;
    case E::UnknownProxyError:
        f.kind = FailureKind::connectionError;
        f.cause = FailureCause::socket;
        break;
    case E::RemoteHostClosedError:
        // The server was reached and closed the connection before a whole answer: this
        // computer is online, the server misbehaved.
        f.kind = FailureKind::brokenAnswer;
        f.cause = FailureCause::socket;
        break;
    case E::TimeoutError:
        f.kind = FailureKind::receiveTimeout;
        break;
    case E::OperationCanceledError:
        f.kind = FailureKind::cancelled;
        break;
    case E::ProtocolFailure:
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
        // An answer that is no HTTP (no status line): the server was reached, and misbehaved.
        f.kind = FailureKind::brokenAnswer;
        f.cause = FailureCause::httpProtocol;
        break;
    case E::InternalServerError:
    case E::OperationNotImplementedError:
    case E::ServiceUnavailableError:
    case E::UnknownServerError:
    case E::ContentAccessDenied:
    case E::ContentOperationNotPermittedError:
    case E::ContentNotFoundError:
    case E::AuthenticationRequiredError:
    case E::ContentReSendError:
    case E::ContentConflictError:
    case E::ContentGoneError:
    case E::UnknownContentError:
    case E::ProxyAuthenticationRequiredError:
        f.kind = FailureKind::badResponse;
        break;
    default:
        f.kind = FailureKind::unknown;
        break;
    }
    return f;
}

} // namespace api_failure

namespace {

// An ApiException's message, else the fallback text.
QString messageOr(const std::exception_ptr &error, const char *fallback)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.message();
    } catch (...) {
    }
    return QString::fromUtf8(fallback);
}

} // namespace

QString friendlyConnectError(const ApiException &error)
{
    return error.message();
}

QString friendlyConnectError(QAbstractSocket::SocketError error, const QString &errorText,
                             api_failure::CertificateVerdict certificate)
{
    if (error == QAbstractSocket::SslHandshakeFailedError ||
        error == QAbstractSocket::SslInvalidUserDataError) {
        // No certificate weighed: the server does not speak TLS as it should.
        return QString::fromUtf8(certificate == api_failure::CertificateVerdict::outOfDate
                                     ? api_failure::kInsecure
                                     : api_failure::kUntrusted);
    }
    static const QRegularExpression statusCode(QStringLiteral("status code: \\d{3}"));
    if (statusCode.match(errorText).hasMatch()) {
        return QString::fromUtf8(api_failure::kSessionRefused);
    }
    return QString::fromUtf8(api_failure::kOffline);
}

QString friendlyConnectError(const std::exception_ptr &error)
{
    return messageOr(error, api_failure::kOffline);
}

QString failureMessage(const std::exception_ptr &error)
{
    return messageOr(error, api_failure::kGeneric);
}

} // namespace zp
