// The catalogue, shop, typing, live-session and update endpoints of ApiClient.
#include "data/api_client.h"

namespace {

ApiClient::Request call(QByteArray method, QString path)
{
    ApiClient::Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    return request;
}

ApiClient::Request jsonCall(QByteArray method, QString path, Json body)
{
    ApiClient::Request request = call(std::move(method), std::move(path));
    request.body = std::move(body);
    return request;
}

// An order's public id as one path segment: a "/" or "?" in it cannot change the path.
QString orderPath(const QString &publicId, const QString &tail = QString())
{
    return QStringLiteral("/orders/") + QString::fromLatin1(QUrl::toPercentEncoding(publicId)) +
           tail;
}

const QString kLimit = QStringLiteral("limit");
const QString kHistoryLimit = QStringLiteral("30");

} // namespace

// GCC 12 destroys temporaries inside a co_await expression twice when they are passed by
// value to another coroutine, so every argument of an awaited call is a named local here.

// Catalogue, notices and help.

QCoro::Task<QList<CatalogPost>> ApiClient::catalogPosts()
{
    Request request = call("GET", QStringLiteral("/catalog/posts"));
    const Json answer = co_await fetchJson(std::move(request));
    co_return listOf<CatalogPost>(answer);
}

QCoro::Task<CatalogPostDetail> ApiClient::catalogPost(qint64 id)
{
    Request request = call("GET", QStringLiteral("/catalog/posts/%1").arg(id));
    const Json answer = co_await fetchJson(std::move(request));
    co_return CatalogPostDetail::fromJson(answer);
}

QCoro::Task<QList<AppNotice>> ApiClient::notices(std::optional<qint64> postId, QString screen)
{
    Request request = call("GET", QStringLiteral("/catalog/notices"));
    request.query.addQueryItem(QStringLiteral("screen"), screen);
    if (postId) {
        request.query.addQueryItem(QStringLiteral("post_id"), QString::number(*postId));
    }
    const Json answer = co_await fetchJson(std::move(request));
    co_return listOf<AppNotice>(answer);
}

QCoro::Task<HelpVideos> ApiClient::helpVideos()
{
    Request request = call("GET", QStringLiteral("/catalog/help"));
    const Json answer = co_await fetchJson(std::move(request));
    co_return HelpVideos::fromJson(answer);
}

// Shop.

QCoro::Task<QList<PaymentNotice>> ApiClient::paymentNotices()
{
    Request request = call("GET", QStringLiteral("/me/payment-notices"));
    const Json answer = co_await fetchJson(std::move(request));
    co_return listOf<PaymentNotice>(answer);
}

QCoro::Task<void> ApiClient::dismissPaymentNotice(QString publicId)
{
    Request request = call("POST", orderPath(publicId, QStringLiteral("/notice-seen")));
    co_await fetchIgnored(std::move(request));
}

QCoro::Task<OrderInfo> ApiClient::createOrder(qint64 postId, std::optional<qint64> planId,
                                              qint64 practical, qint64 discussion, qint64 interview)
{
    Json body = Json::object();
    body["post_id"] = postId;
    if (planId) {
        body["plan_id"] = *planId;
    }
    // Every credit count goes out, 0 included.
    body["practical"] = practical;
    body["discussion"] = discussion;
    body["interview"] = interview;
    Request request = jsonCall("POST", QStringLiteral("/orders"), std::move(body));
    const Json answer = co_await fetchJson(std::move(request));
    co_return OrderInfo::fromJson(answer);
}

QCoro::Task<OrderInfo> ApiClient::order(QString publicId)
{
    Request request = call("GET", orderPath(publicId));
    const Json answer = co_await fetchJson(std::move(request));
    co_return OrderInfo::fromJson(answer);
}

QCoro::Task<OrderInfo> ApiClient::cancelOrder(QString publicId)
{
    Request request = call("POST", orderPath(publicId, QStringLiteral("/cancel")));
    const Json answer = co_await fetchJson(std::move(request));
    co_return OrderInfo::fromJson(answer);
}

QCoro::Task<PayStart> ApiClient::payOrder(QString publicId, PayMethod method)
{
    Json body = Json::object();
    body["gateway"] = pay_method::gateway(method).toStdString();
    Request request =
        jsonCall("POST", orderPath(publicId, QStringLiteral("/pay")), std::move(body));
    const Json answer = co_await fetchJson(std::move(request));
    co_return PayStart::fromJson(answer);
}

QCoro::Task<ManualPayInfo> ApiClient::manualPayInfo()
{
    Request request = call("GET", QStringLiteral("/payments/manual"));
    const Json answer = co_await fetchJson(std::move(request));
    co_return ManualPayInfo::fromJson(answer);
}

// Typing test.

QCoro::Task<QList<TypingPostGroup>> ApiClient::typingSets(TypingLanguage language)
{
    Request request = call("GET", QStringLiteral("/typing/sets"));
    request.query.addQueryItem(QStringLiteral("language"), typing_language::name(language));
    const Json answer = co_await fetchJson(std::move(request));
    co_return listOf<TypingPostGroup>(answer);
}

QCoro::Task<TypingSetDetail> ApiClient::typingSet(qint64 id)
{
    Request request = call("GET", QStringLiteral("/typing/sets/%1").arg(id));
    const Json answer = co_await fetchJson(std::move(request));
    co_return TypingSetDetail::fromJson(answer);
}

QCoro::Task<TypingAttempt> ApiClient::submitTyping(qint64 setId, QString typedText,
                                                   qint64 timeTakenSeconds,
                                                   TypingIntegrity integrity)
{
    Json body = Json::object();
    body["typed_text"] = typedText.toStdString();
    body["time_taken_seconds"] = timeTakenSeconds;
    body["integrity"] = integrity.toJson();
    Request request =
        jsonCall("POST", QStringLiteral("/typing/sets/%1/attempts").arg(setId), std::move(body));
    const Json answer = co_await fetchJson(std::move(request));
    co_return TypingAttempt::fromJson(answer);
}

QCoro::Task<QList<TypingAttemptBrief>> ApiClient::typingAttempts(qint64 setId)
{
    Request request = call("GET", QStringLiteral("/typing/attempts"));
    request.query.addQueryItem(QStringLiteral("set_id"), QString::number(setId));
    request.query.addQueryItem(kLimit, kHistoryLimit);
    const Json answer = co_await fetchJson(std::move(request));
    co_return listOf<TypingAttemptBrief>(answer);
}

QCoro::Task<TypingAttempt> ApiClient::typingAttempt(qint64 id)
{
    Request request = call("GET", QStringLiteral("/typing/attempts/%1").arg(id));
    const Json answer = co_await fetchJson(std::move(request));
    co_return TypingAttempt::fromJson(answer);
}

// Live sessions.

QCoro::Task<SystemCheckReport> ApiClient::systemCheck(std::optional<QString> kind,
                                                      InterviewLanguage language,
                                                      std::optional<qint64> postId)
{
    Request request = call("GET", QStringLiteral("/system/check"));
    request.query.addQueryItem(QStringLiteral("language"), interview_language::code(language));
    if (postId) {
        request.query.addQueryItem(QStringLiteral("post_id"), QString::number(*postId));
    }
    if (kind) {
        request.query.addQueryItem(QStringLiteral("kind"), *kind);
    }
    request.timeouts = m_timeouts.systemCheck;
    const Json answer = co_await fetchJson(std::move(request));
    co_return SystemCheckReport::fromJson(answer);
}

QCoro::Task<QList<DiscussionRecord>> ApiClient::discussionSessions()
{
    Request request = call("GET", QStringLiteral("/me/discussion-sessions"));
    request.query.addQueryItem(kLimit, kHistoryLimit);
    const Json answer = co_await fetchJson(std::move(request));
    co_return listOf<DiscussionRecord>(answer);
}

QCoro::Task<QList<InterviewRecord>> ApiClient::interviewSessions()
{
    Request request = call("GET", QStringLiteral("/me/interview-sessions"));
    request.query.addQueryItem(kLimit, kHistoryLimit);
    const Json answer = co_await fetchJson(std::move(request));
    co_return listOf<InterviewRecord>(answer);
}

// Self-update.

QCoro::Task<UpdateInfo> ApiClient::checkUpdate()
{
    Request request = call("GET", QStringLiteral("/app/update"));
    request.query.addQueryItem(QStringLiteral("version"), m_config.appVersion);
    request.query.addQueryItem(QStringLiteral("platform"),
                               QString::fromLatin1(AppConfig::kPlatform));
    const Json answer = co_await fetchJson(std::move(request));
    co_return UpdateInfo::fromJson(answer);
}

QCoro::Task<void> ApiClient::downloadInstaller(QString url, QString targetPath,
                                               DownloadProgress progress)
{
    Request request = call("GET", std::move(url));
    request.timeouts = m_timeouts.installerDownload;
    co_await download(std::move(request), targetPath, progress);
}
