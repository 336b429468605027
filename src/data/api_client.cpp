#include "data/api_client.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoroNetworkReply>

#include <filesystem>
#include <memory>

namespace {

constexpr char kAuthorization[] = "Authorization";

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == QStringLiteral("https") ? 443 : 80);
}

struct ReplyDeleter {
    // The coroutine resumes inside the reply's finished(); deleting it there would crash.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

Json readAnswer(const QByteArray &body)
{
    return jsonread::parse(std::string_view(body.constData(), std::size_t(body.size())));
}

} // namespace

// What one reply needs beside the coroutine: its phase timers, its certificate verdict and,
// for a download, the file its body streams into.
class ApiClient::Transfer final : public QObject {
public:
    Transfer(QNetworkReply *reply, Clock &clock, RequestTimeouts timeouts)
        : QObject(reply), m_reply(reply), m_phases(reply, clock, timeouts, this)
    {
        connect(reply, &QNetworkReply::sslErrors, this,
                [this](const QList<QSslError> &) { m_certificateRefused = true; });
    }

    // Opened before the request goes out, so a path that cannot be written costs no request.
    void streamInto(QFile *file)
    {
        m_file = file;
        connect(m_reply, &QNetworkReply::readyRead, this, &Transfer::drain);
    }

    void drain()
    {
        if (!m_reply->isOpen()) {
            return; // aborted: nothing more to read
        }
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.isValid() ? status.toInt() : 0;
        if (code >= 200 && code < 300 && m_file && m_writeError.isEmpty()) {
            const QByteArray chunk = m_reply->readAll();
            if (m_file->write(chunk) != chunk.size()) {
                m_writeError = m_file->errorString();
                m_reply->abort();
            }
        } else if (m_errorBody.size() < kMaxErrorBody) {
            m_errorBody.append(m_reply->readAll());
        } else {
            (void)m_reply->readAll();
        }
    }

    [[nodiscard]] const RequestPhases &phases() const { return m_phases; }
    [[nodiscard]] bool certificateRefused() const { return m_certificateRefused; }
    [[nodiscard]] const QString &writeError() const { return m_writeError; }
    [[nodiscard]] QByteArray errorBody() const { return m_errorBody; }

private:
    static constexpr qsizetype kMaxErrorBody = 1 << 20;

    QNetworkReply *m_reply;
    RequestPhases m_phases;
    QFile *m_file = nullptr;
    QByteArray m_errorBody;
    QString m_writeError;
    bool m_certificateRefused = false;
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

QCoro::Task<ApiClient::Answer> ApiClient::perform(Request request, QHttpMultiPart *multipart,
                                                  UploadProgress uploadProgress,
                                                  QString downloadTarget,
                                                  DownloadProgress downloadProgress)
{
    std::unique_ptr<QHttpMultiPart> ownedMultipart(multipart);
    if (m_closing) {
        throw api_failure::toApiException({FailureKind::cancelled});
    }
    const QUrl url = resolve(request.path, request.query);
    const bool backend = isBackend(url);

    QNetworkRequest http(url);
    http.setRawHeader("X-App-Version", m_config.appVersion.toUtf8());
    http.setRawHeader("X-App-Platform", AppConfig::kPlatform);
    for (const auto &[name, value] : std::as_const(request.headers)) {
        http.setRawHeader(name, value);
    }
    // Asked for just before sending; a token replaces the request's own header. Only the
    // backend itself ever sees the token.
    if (backend && m_tokenProvider) {
        if (const std::optional<QString> token = m_tokenProvider()) {
            http.setRawHeader(kAuthorization, "Bearer " + token->toUtf8());
        }
    }
    if (!backend) {
        http.setRawHeader(kAuthorization, QByteArray());
    }
    const bool carriedAuthorization = backend && !http.rawHeader(kAuthorization).isEmpty();
    // A redirect must not carry the token to another origin.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      backend ? QNetworkRequest::SameOriginRedirectPolicy
                              : QNetworkRequest::NoLessSafeRedirectPolicy);

    std::unique_ptr<QFile> part;
    if (!downloadTarget.isEmpty()) {
        part = std::make_unique<QFile>(downloadTarget + QStringLiteral(".part"));
        if (!part->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw LocalFileError("cannot write " + part->fileName().toStdString() + ": " +
                                 part->errorString().toStdString());
        }
    }

    QNetworkReply *raw = nullptr;
    if (multipart) {
        raw = m_network->sendCustomRequest(http, request.method, multipart);
        multipart->setParent(raw);
        (void)ownedMultipart.release();
    } else if (request.body) {
        http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        raw = m_network->sendCustomRequest(http, request.method,
                                           QByteArray::fromStdString(request.body->dump()));
    } else if (request.method == "GET") {
        raw = m_network->get(http);
    } else {
        raw = m_network->sendCustomRequest(http, request.method);
    }
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);
    auto *transfer = new Transfer(raw, m_clock, request.timeouts.value_or(m_timeouts.standard));
    if (part) {
        transfer->streamInto(part.get());
    }
    if (uploadProgress) {
        connect(raw, &QNetworkReply::uploadProgress, transfer,
                [uploadProgress](qint64 sent, qint64 total) {
                    if (total > 0) {
                        uploadProgress(double(sent) / double(total));
                    }
                });
    }
    if (downloadProgress) {
        connect(raw, &QNetworkReply::downloadProgress, transfer, downloadProgress);
    }

    QPointer<ApiClient> self(this);
    co_await raw;
    if (!self) {
        if (part) {
            part->remove();
        }
        throw api_failure::toApiException({FailureKind::cancelled});
    }

    const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const std::optional<int> status =
        statusAttribute.isValid() ? std::optional<int>(statusAttribute.toInt()) : std::nullopt;
    const bool statusOk = status && *status >= 200 && *status < 300;
    if (part) {
        transfer->drain(); // whatever arrived with finished()
    }

    const auto discardPart = [&part] {
        if (part) {
            part->close();
            part->remove();
        }
    };
    if (!transfer->writeError().isEmpty()) {
        discardPart();
        throw LocalFileError("cannot write " + downloadTarget.toStdString() + ": " +
                             transfer->writeError().toStdString());
    }

    HttpFailure failure;
    if (const auto expired = transfer->phases().expired()) {
        failure.kind = *expired;
    } else if (raw->error() == QNetworkReply::NoError && statusOk) {
        Answer answer;
        answer.status = *status;
        if (part) {
            part->close();
            std::error_code ec;
            std::filesystem::rename(part->fileName().toStdString(), downloadTarget.toStdString(),
                                    ec);
            if (ec) {
                part->remove();
                throw LocalFileError("cannot replace " + downloadTarget.toStdString() + ": " +
                                     ec.message());
            }
        } else {
            answer.body = raw->readAll();
        }
        co_return answer;
    } else if (status && !statusOk) {
        failure.kind = FailureKind::badResponse;
        failure.status = status;
        failure.body = part ? transfer->errorBody() : raw->readAll();
    } else {
        failure = api_failure::classify(raw->error(), transfer->certificateRefused());
        if (failure.kind == FailureKind::badResponse) {
            failure.kind = FailureKind::unknown; // an HTTP error kind without a status
        }
    }
    discardPart();
    runHooks(failure, carriedAuthorization);
    throw api_failure::toApiException(failure);
}

// GCC 12 destroys temporaries inside a co_await expression twice when they are passed by
// value to another coroutine, so every argument of an awaited call is a named local here.

QCoro::Task<Json> ApiClient::fetchJson(Request request)
{
    UploadProgress noUpload;
    QString noTarget;
    DownloadProgress noDownload;
    const Answer answer =
        co_await perform(std::move(request), nullptr, noUpload, noTarget, noDownload);
    co_return readAnswer(answer.body);
}

QCoro::Task<void> ApiClient::fetchIgnored(Request request)
{
    UploadProgress noUpload;
    QString noTarget;
    DownloadProgress noDownload;
    (void)co_await perform(std::move(request), nullptr, noUpload, noTarget, noDownload);
}

QCoro::Task<void> ApiClient::download(Request request, QString targetPath,
                                      DownloadProgress progress)
{
    UploadProgress noUpload;
    (void)co_await perform(std::move(request), nullptr, noUpload, targetPath, progress);
}

namespace {

ApiClient::Request jsonCall(QByteArray method, QString path, Json body)
{
    ApiClient::Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    return request;
}

ApiClient::Request call(QByteArray method, QString path)
{
    ApiClient::Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    return request;
}

} // namespace

// Session endpoints.

QCoro::Task<OtpSent> ApiClient::sendCode(QString deviceId, QString phone)
{
    Json body = Json::object();
    body["phone"] = phone.toStdString();
    body["device_id"] = deviceId.toStdString();
    Request request = jsonCall("POST", QStringLiteral("/auth/otp/send"), std::move(body));
    const Json answer = co_await fetchJson(std::move(request));
    co_return OtpSent::fromJson(answer);
}

QCoro::Task<AuthResult> ApiClient::verifyCode(QString code, QString deviceId, QString deviceName,
                                              QString phone)
{
    Json body = Json::object();
    body["phone"] = phone.toStdString();
    body["code"] = code.toStdString();
    body["device_id"] = deviceId.toStdString();
    body["platform"] = AppConfig::kPlatform;
    body["app_version"] = m_config.appVersion.toStdString();
    if (!deviceName.isEmpty()) {
        body["device_name"] = deviceName.toStdString();
    }
    Request request = jsonCall("POST", QStringLiteral("/auth/otp/verify"), std::move(body));
    const Json answer = co_await fetchJson(std::move(request));
    co_return AuthResult::fromJson(answer);
}

QCoro::Task<AuthResult> ApiClient::deviceSignIn(QString deviceId, QString deviceName,
                                                QString deviceSecret, QString phone)
{
    Json body = Json::object();
    body["phone"] = phone.toStdString();
    body["device_id"] = deviceId.toStdString();
    body["device_secret"] = deviceSecret.toStdString();
    body["platform"] = AppConfig::kPlatform;
    body["app_version"] = m_config.appVersion.toStdString();
    if (!deviceName.isEmpty()) {
        body["device_name"] = deviceName.toStdString();
    }
    Request request = jsonCall("POST", QStringLiteral("/auth/device/signin"), std::move(body));
    const Json answer = co_await fetchJson(std::move(request));
    co_return AuthResult::fromJson(answer);
}

QCoro::Task<AuthResult> ApiClient::refreshSession(QString token)
{
    Request request = call("POST", QStringLiteral("/auth/refresh"));
    request.headers.append({kAuthorization, "Bearer " + token.toUtf8()});
    const Json answer = co_await fetchJson(std::move(request));
    co_return AuthResult::fromJson(answer);
}

QCoro::Task<void> ApiClient::signOutOnServer()
{
    Request request = call("POST", QStringLiteral("/auth/logout"));
    co_await fetchIgnored(std::move(request));
}

QCoro::Task<AuthUser> ApiClient::setName(QString fullName)
{
    Json body = Json::object();
    body["full_name"] = fullName.toStdString();
    Request request = jsonCall("PATCH", QStringLiteral("/auth/me"), std::move(body));
    const Json answer = co_await fetchJson(std::move(request));
    co_return AuthUser::fromJson(answer);
}

QCoro::Task<AuthUser> ApiClient::acceptRecordingConsent()
{
    Json body = Json::object();
    body["version"] = 1; // the consent text's version, a number on the wire
    Request request = jsonCall("POST", QStringLiteral("/auth/consent"), std::move(body));
    const Json answer = co_await fetchJson(std::move(request));
    co_return AuthUser::fromJson(answer);
}

// Practical test and dashboard.

QCoro::Task<Dashboard> ApiClient::dashboard(std::optional<qint64> postId)
{
    Request request = call("GET", QStringLiteral("/me/dashboard"));
    if (postId) {
        request.query.addQueryItem(QStringLiteral("post_id"), QString::number(*postId));
    }
    const Json answer = co_await fetchJson(std::move(request));
    co_return Dashboard::fromJson(answer);
}

QCoro::Task<QList<PracticalAttempt>> ApiClient::attempts(qint64 setId)
{
    Request request = call("GET", QStringLiteral("/me/attempts"));
    request.query.addQueryItem(QStringLiteral("set_id"), QString::number(setId));
    request.query.addQueryItem(QStringLiteral("limit"), QStringLiteral("50"));
    const Json answer = co_await fetchJson(std::move(request));
    co_return listOf<PracticalAttempt>(answer);
}

QCoro::Task<PracticalAttempt> ApiClient::attempt(qint64 id)
{
    Request request = call("GET", QStringLiteral("/practical-attempts/%1").arg(id));
    const Json answer = co_await fetchJson(std::move(request));
    co_return PracticalAttempt::fromJson(answer);
}

QCoro::Task<PracticalAttempt> ApiClient::reEvaluate(qint64 id)
{
    Request request = call("POST", QStringLiteral("/practical-attempts/%1/re-evaluate").arg(id));
    const Json answer = co_await fetchJson(std::move(request));
    co_return PracticalAttempt::fromJson(answer);
}

QCoro::Task<PracticalAttempt> ApiClient::evaluatePractical(qint64 setId, qint64 timeTakenSeconds,
                                                           QString recordingPath,
                                                           UploadProgress progress)
{
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    const auto field = [&form](const char *name, const QByteArray &value) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray(QByteArray("form-data; name=\"") + name + '"'));
        part.setBody(value);
        form->append(part);
    };
    field("set_id", QByteArray::number(setId));
    field("time_taken_seconds", QByteArray::number(timeTakenSeconds));

    // The recording is streamed from disk: a long exam makes a file far too big to hold.
    auto *file = new QFile(recordingPath, form.get());
    if (!file->open(QIODevice::ReadOnly)) {
        throw LocalFileError("cannot read " + recordingPath.toStdString() + ": " +
                             file->errorString().toStdString());
    }
    QByteArray fileName = QFileInfo(recordingPath).fileName().toUtf8();
    fileName.replace('"', "%22").replace('\r', "").replace('\n', "");
    QHttpPart recording;
    recording.setHeader(QNetworkRequest::ContentDispositionHeader,
                        QByteArray("form-data; name=\"file\"; filename=\"" + fileName + '"'));
    recording.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("video/mp4"));
    recording.setBodyDevice(file);
    form->append(recording);

    Request request = call("POST", QStringLiteral("/evaluate-practical"));
    request.timeouts = m_timeouts.upload;
    QString noTarget;
    DownloadProgress noDownload;
    const Answer answer =
        co_await perform(std::move(request), form.release(), progress, noTarget, noDownload);
    co_return PracticalAttempt::fromJson(readAnswer(answer.body));
}

QCoro::Task<SetDetail> ApiClient::setDetail(qint64 id)
{
    Request request = call("GET", QStringLiteral("/sets/%1").arg(id));
    const Json answer = co_await fetchJson(std::move(request));
    co_return SetDetail::fromJson(answer);
}

QCoro::Task<void> ApiClient::downloadAsset(qint64 setId, qint64 assetId, QString targetPath,
                                           DownloadProgress progress)
{
    Request request = call("GET", QStringLiteral("/sets/%1/assets/%2").arg(setId).arg(assetId));
    request.timeouts = m_timeouts.assetDownload;
    co_await download(std::move(request), targetPath, progress);
}
