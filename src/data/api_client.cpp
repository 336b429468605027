#include "data/api_client.h"

#include "data/content_decoder.h"
#include "data/private_file.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>

#include <QCoroAbstractSocket>
#include <QCoroNetworkReply>

#include <algorithm>
#include <memory>
#include <utility>

namespace zp {

namespace {

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == QStringLiteral("https") ? 443 : 80);
}

struct ReplyDeleter {
    // The coroutine resumes inside the reply's finished(); deleting it there would crash.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Whether the server takes a connection at all: a connect phase that ran out although it does
// was left unanswered by the server (a TLS hello), and this computer is online.
[[nodiscard]] QCoro::Task<bool> takesConnections(QUrl url)
{
    constexpr int kProbeMs = 3000;
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(defaultPort(url)));
    const bool connected = co_await qCoro(socket).waitForConnected(kProbeMs);
    socket.abort();
    co_return connected;
}

Json readAnswer(const QByteArray &body)
{
    return jsonread::parse(std::string_view(body.constData(), std::size_t(body.size())));
}

} // namespace

// What one reply needs beside the coroutine: its phase timers, its certificate verdict, the
// body read as it arrives under its cap and, for a download, the file the body streams into.
class ApiClient::Transfer final : public QObject {
public:
    Transfer(QNetworkReply *reply, Clock &clock, RequestTimeouts timeouts,
             std::optional<qint64> expectedBytes, bool wholeSize)
        : QObject(reply), m_reply(reply), m_phases(reply, clock, timeouts, this),
          m_expectedBytes(expectedBytes), m_wholeSize(wholeSize)
    {
        reply->setReadBufferSize(kReadBufferBytes);
        connect(reply, &QNetworkReply::sslErrors, this, &Transfer::weighCertificate);
        connect(reply, &QNetworkReply::encrypted, this, &Transfer::checkAlternativeNames);
        connect(reply, &QNetworkReply::metaDataChanged, this, &Transfer::checkAnnounced);
        connect(reply, &QNetworkReply::readyRead, this, &Transfer::drain);
    }

    // Opened before the request goes out, so a path that cannot be written costs no request.
    void streamInto(QFile *file) { m_file = file; }

    void drain()
    {
        if (!m_reply->isOpen()) {
            return; // aborted: nothing more to read
        }
        if (m_overLimit) {
            if (m_reply->isRunning()) {
                m_reply->abort();
            }
            return;
        }
        // The network holds at most the read buffer; what it inflates to is weighed piece by
        // piece, so a small compressed answer never grows whole in memory.
        const QByteArray chunk = m_reply->readAll();
        if (!m_decoder) {
            (void)accept(chunk);
            return;
        }
        m_compressed += chunk.size();
        if (!m_decoder->feed(chunk, [this](QByteArrayView piece) { return accept(piece); }) &&
            !m_overLimit && m_writeError.isEmpty()) {
            cutOff(); // a damaged stream: the generic failure
        }
    }

    // After finished(): a compressed answer that stopped before its stream's end is no answer.
    void checkComplete()
    {
        if (m_decoder && m_compressed > 0 && !m_overLimit && m_writeError.isEmpty() &&
            !m_decoder->complete() && statusOk() && m_reply->error() == QNetworkReply::NoError) {
            m_overLimit = true;
            m_body.clear();
        }
    }

    [[nodiscard]] const RequestPhases &phases() const { return m_phases; }
    [[nodiscard]] api_failure::CertificateVerdict certificate() const { return m_certificate; }
    [[nodiscard]] bool overLimit() const { return m_overLimit; }
    // A download of a known size that ended before all of it came: a part, not the file.
    [[nodiscard]] bool endedShort() const
    {
        return m_file && m_wholeSize && m_expectedBytes && m_written < *m_expectedBytes;
    }
    [[nodiscard]] const QString &writeError() const { return m_writeError; }
    [[nodiscard]] QByteArray takeBody() { return std::exchange(m_body, {}); }

private:
    // Past the answer cap, an answer inflating to this many times its wire size is a bomb,
    // whatever size a download is allowed: no starter file or installer compresses so well.
    static constexpr qint64 kBombRatio = 100;

    // One piece of the answer as the caller sees it; false once the answer is refused.
    bool accept(QByteArrayView piece)
    {
        m_inflated += piece.size();
        if (m_decoder && m_inflated > kMaxAnswerBytes && m_inflated > kBombRatio * m_compressed) {
            cutOff();
            return false;
        }
        if (m_file && statusOk()) {
            if (!m_writeError.isEmpty()) {
                return false;
            }
            m_written += piece.size();
            if (m_expectedBytes && m_written > *m_expectedBytes) {
                cutOff();
                return false;
            }
            if (m_file->write(piece.data(), piece.size()) != piece.size()) {
                m_writeError = m_file->errorString();
                m_reply->abort();
                return false;
            }
            return true;
        }
        if (m_body.size() + piece.size() > kMaxAnswerBytes) {
            cutOff();
            return false;
        }
        m_body.append(piece);
        return true;
    }

    [[nodiscard]] bool statusOk() const
    {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.isValid() ? status.toInt() : 0;
        return code >= 200 && code < 300;
    }

    void weighCertificate(const QList<QSslError> &errors)
    {
        m_certificate = api_failure::weighCertificate(errors);
    }

    // A certificate that names its host only in its common name is refused, as browsers do.
    // Qt waits for this slot before the request goes out, so nothing is sent to such a server.
    void checkAlternativeNames()
    {
        if (m_reply->sslConfiguration().peerCertificate().subjectAlternativeNames().isEmpty()) {
            m_certificate = api_failure::CertificateVerdict::untrusted;
            m_reply->abort();
        }
    }

    // A length announced past the limit is refused before its first byte.
    void checkAnnounced()
    {
        // Chosen by the headers of the answer whose body comes (a redirect has its own).
        if (m_compressed == 0 && m_inflated == 0) {
            m_decoder = ContentDecoder::forEncoding(m_reply->rawHeader("Content-Encoding"));
            if (m_decoder && !m_decoder->usable()) {
                refuseQueued(); // an encoding the client never asked for
                return;
            }
        }
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid()) {
            return;
        }
        const qint64 announced = length.toLongLong();
        const qint64 limit =
            m_file && statusOk() ? m_expectedBytes.value_or(announced) : kMaxAnswerBytes;
        if (announced > limit) {
            refuseQueued();
        }
    }

    void refuseQueued()
    {
        // Queued: aborting inside metaDataChanged() of an answer Qt is still handling (a
        // 401) reports the error twice. The first bytes to arrive meanwhile abort it.
        m_overLimit = true;
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    void cutOff()
    {
        m_overLimit = true;
        m_body.clear();
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    RequestPhases m_phases;
    std::optional<qint64> m_expectedBytes;
    bool m_wholeSize;
    QFile *m_file = nullptr;
    std::unique_ptr<ContentDecoder> m_decoder;
    qint64 m_compressed = 0;
    qint64 m_inflated = 0;
    qint64 m_written = 0;
    QByteArray m_body;
    QString m_writeError;
    api_failure::CertificateVerdict m_certificate = api_failure::CertificateVerdict::accepted;
    bool m_overLimit = false;
};

ApiClient::ApiClient(AppConfig config, TokenProvider tokenProvider, UnauthorizedHook onUnauthorized,
                     OutdatedHook onOutdated, Clock &clock, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_tokenProvider(std::move(tokenProvider)),
      m_onUnauthorized(std::move(onUnauthorized)), m_onOutdated(std::move(onOutdated)),
      m_clock(clock), m_network(new QNetworkAccessManager(this))
{}

ApiClient::~ApiClient()
{
    // Let every waiting call end with its failure while the client still exists.
    m_closing = true;
    const auto replies = m_network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        if (reply->isRunning()) {
            reply->abort();
        }
    }
}

bool ApiClient::isBackend(const QUrl &url) const
{
    const QUrl base(m_config.baseUrl);
    return url.scheme() == base.scheme() &&
           url.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           defaultPort(url) == defaultPort(base);
}

QUrl ApiClient::resolve(const QString &pathOrUrl, const QUrlQuery &query) const
{
    QUrl url(pathOrUrl);
    const QString scheme = url.scheme();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
        QString base = m_config.baseUrl;
        while (base.endsWith(u'/')) {
            base.chop(1);
        }
        url = QUrl(base + pathOrUrl);
    }
    if (!query.isEmpty()) {
        url.setQuery(query);
    }
    return url;
}

void ApiClient::runHooks(const HttpFailure &failure, bool carriedAuthorization)
{
    if (!failure.status) {
        return;
    }
    if (*failure.status == 401 && carriedAuthorization && m_onUnauthorized) {
        m_onUnauthorized();
    }
    if (*failure.status == 426 && m_onOutdated) {
        try {
            const Json body = readAnswer(failure.body);
            const auto detail = body.is_object() ? body.find("detail") : body.end();
            if (body.is_object() && detail != body.end() && detail->is_object()) {
                OutdatedApp outdated;
                const auto latest = detail->find("latest_version");
                if (latest != detail->end() && latest->is_string()) {
                    outdated.latestVersion =
                        QString::fromStdString(latest->get_ref<const std::string &>());
                }
                m_onOutdated(outdated);
            }
        } catch (const JsonParseError &) {
            // Not a JSON object: no update is forced.
        }
    }
}

ApiClient::Request ApiClient::Request::call(QByteArray method, QString path)
{
    Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    return request;
}

ApiClient::Request ApiClient::Request::withBody(QByteArray method, QString path, Json body)
{
    Request request = call(std::move(method), std::move(path));
    request.body = std::move(body);
    return request;
}

void ApiClient::limitTo(Request &request, int count)
{
    request.query.addQueryItem(QStringLiteral("limit"), QString::number(count));
}

ApiClient::Prepared ApiClient::prepare(const Request &request, const QString &downloadTarget) const
{
    const QUrl url = resolve(request.path, request.query);
    const bool backend = isBackend(url);

    Prepared prepared{QNetworkRequest(url)};
    QNetworkRequest &http = prepared.http;
    http.setRawHeader("X-App-Version", m_config.appVersion.toUtf8());
    http.setRawHeader("X-App-Platform", AppConfig::kPlatform);
    for (const auto &[name, value] : std::as_const(request.headers)) {
        http.setRawHeader(name, value);
    }
    // Asked for just before sending; a token replaces the request's own header. Only the
    // backend itself ever sees the token.
    if (backend && m_tokenProvider && !request.anonymous) {
        const std::optional<QString> token = m_tokenProvider();
        if (token && isUsableToken(*token)) {
            http.setRawHeader(kAuthorization, "Bearer " + token->toUtf8());
        }
    }
    if (!backend || request.anonymous) {
        http.setRawHeader(kAuthorization, QByteArray());
    }
    prepared.carriesAuthorization = backend && !http.rawHeader(kAuthorization).isEmpty();
    // Named here, so that Qt passes a compressed answer on as it came: the client inflates it
    // itself under its caps (Qt would inflate all that a read asks for, however much).
    http.setRawHeader("Accept-Encoding", ContentDecoder::kAccepted);
    // A redirect must not carry the token to another origin.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      backend ? QNetworkRequest::SameOriginRedirectPolicy
                              : QNetworkRequest::NoLessSafeRedirectPolicy);

    if (!downloadTarget.isEmpty()) {
        prepared.part = std::make_unique<QFile>(downloadTarget + QStringLiteral(".part"));
        if (!prepared.part->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw LocalFileError("cannot write " + prepared.part->fileName().toStdString() + ": " +
                                 prepared.part->errorString().toStdString());
        }
    }
    return prepared;
}

QNetworkReply *ApiClient::send(const Request &request, QNetworkRequest &http, QHttpMultiPart *form)
{
    if (form) {
        QNetworkReply *reply = m_network->sendCustomRequest(http, request.method, form);
        form->setParent(reply);
        return reply;
    }
    if (request.body) {
        http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return m_network->sendCustomRequest(http, request.method,
                                            QByteArray::fromStdString(request.body->dump()));
    }
    if (request.method == "GET") {
        return m_network->get(http);
    }
    return m_network->sendCustomRequest(http, request.method);
}

void ApiClient::finishDownload(QFile &part, const QString &target)
{
    part.close();
    // The protected files' replace: wide paths on Windows (a profile or a set's title may be in
    // Devanagari), tried again while a scanner still holds the new file.
    if (!private_file::replace(part.fileName(), target)) {
        part.remove();
        throw LocalFileError("cannot replace " + target.toStdString());
    }
}

HttpFailure ApiClient::classify(QNetworkReply &reply, const Transfer &transfer,
                                std::optional<int> status)
{
    HttpFailure failure;
    if (const auto expired = transfer.phases().expired()) {
        failure.kind = *expired;
    } else if (transfer.overLimit() ||
               (!status && reply.error() == QNetworkReply::NoError && transfer.endedShort())) {
        failure.kind = FailureKind::unknown; // the generic failure; nothing of it is kept
    } else if (status) {
        failure.kind = FailureKind::badResponse;
        failure.status = status;
    } else {
        failure = api_failure::classify(reply.error(), transfer.certificate());
        if (failure.kind == FailureKind::badResponse) {
            failure.kind = FailureKind::unknown; // an HTTP error kind without a status
        }
    }
    return failure;
}

QCoro::Task<ApiClient::Answer> ApiClient::perform(Request request, Exchange exchange)
{
    std::unique_ptr<QHttpMultiPart> form(exchange.form);
    if (m_closing) {
        throw api_failure::toApiException({FailureKind::cancelled});
    }
    Prepared prepared = prepare(request, exchange.downloadTarget);
    std::unique_ptr<QFile> part = std::move(prepared.part);

    QNetworkReply *raw = send(request, prepared.http, form.get());
    (void)form.release(); // the reply owns it now
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);
    auto *transfer = new Transfer(raw, m_clock, request.timeouts.value_or(m_timeouts.standard),
                                  request.expectedBytes, request.wholeSize);
    if (part) {
        transfer->streamInto(part.get());
    }
    if (exchange.uploadProgress) {
        connect(raw, &QNetworkReply::uploadProgress, transfer,
                [progress = exchange.uploadProgress](qint64 sent, qint64 total) {
                    if (total > 0) {
                        progress(double(sent) / double(total));
                    }
                });
    }
    if (exchange.downloadProgress) {
        connect(raw, &QNetworkReply::downloadProgress, transfer, exchange.downloadProgress);
    }

    QPointer<ApiClient> self(this);
    co_await raw;
    if (!self) {
        if (part) {
            part->remove();
        }
        throw api_failure::toApiException({FailureKind::cancelled});
    }

    transfer->drain(); // whatever arrived with finished()
    transfer->checkComplete();
    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const std::optional<int> status =
        statusAttribute.isValid() ? std::optional<int>(statusAttribute.toInt()) : std::nullopt;
    const bool statusOk = status && *status >= 200 && *status < 300;
    const auto discardPart = [&part] {
        if (part) {
            part->close();
            part->remove();
        }
    };
    if (!transfer->writeError().isEmpty()) {
        discardPart();
        throw LocalFileError("cannot write " + exchange.downloadTarget.toStdString() + ": " +
                             transfer->writeError().toStdString());
    }
    if (!transfer->phases().expired() && !transfer->overLimit() && !transfer->endedShort() &&
        raw->error() == QNetworkReply::NoError && statusOk) {
        Answer answer{*status, transfer->takeBody()};
        if (part) {
            finishDownload(*part, exchange.downloadTarget);
        }
        co_return answer;
    }

    HttpFailure failure = classify(*raw, *transfer, statusOk ? std::nullopt : status);
    if (failure.status) {
        failure.body = transfer->takeBody();
    }
    discardPart();
    if (failure.kind == FailureKind::connectionTimeout) {
        const QUrl url = prepared.http.url();
        const bool reached = co_await takesConnections(url);
        if (!self) {
            throw api_failure::toApiException({FailureKind::cancelled});
        }
        if (reached) {
            failure.kind = FailureKind::noAnswer;
        }
    }
    runHooks(failure, prepared.carriesAuthorization);
    throw api_failure::toApiException(failure);
}

// GCC 12 destroys temporaries inside a co_await expression twice when they are passed by
// value to another coroutine, so every argument of an awaited call is a named local here.

QCoro::Task<Json> ApiClient::fetchJsonWith(Request request, Exchange exchange)
{
    const Answer answer = co_await perform(std::move(request), std::move(exchange));
    co_return readAnswer(answer.body);
}

QCoro::Task<Json> ApiClient::fetchJson(Request request)
{
    Exchange none;
    co_return co_await fetchJsonWith(std::move(request), std::move(none));
}

QCoro::Task<void> ApiClient::fetchIgnored(Request request)
{
    Exchange none;
    (void)co_await perform(std::move(request), std::move(none));
}

QCoro::Task<QByteArray> ApiClient::fetchBytes(Request request)
{
    Exchange none;
    Answer answer = co_await perform(std::move(request), std::move(none));
    co_return std::move(answer.body);
}

QCoro::Task<void> ApiClient::download(Request request, QString targetPath,
                                      DownloadProgress progress)
{
    if (!request.expectedBytes) {
        request.expectedBytes = m_maxDownloadBytes;
    }
    Exchange into;
    into.downloadTarget = std::move(targetPath);
    into.downloadProgress = std::move(progress);
    (void)co_await perform(std::move(request), std::move(into));
}

} // namespace zp
