#pragma once

#include "core/clock.h"
#include "core/config.h"
#include "data/api_exception.h"
#include "data/api_failure.h"
#include "data/catalog_records.h"
#include "data/json_readers.h"
#include "data/live_records.h"
#include "data/practical_records.h"
#include "data/request_phases.h"
#include "data/session_records.h"
#include "data/shop_records.h"
#include "data/typing_records.h"
#include "data/update_records.h"

#include <QFile>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrlQuery>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;

namespace zp {

// A file on this computer that a transfer could not read (an upload) or write (a download).
class LocalFileError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one backend client. Every operation returns its record or throws: ApiException for every
// transport and HTTP failure, JsonParseError when an answer does not fit its record.
// The client holds no session state; it asks for the token just before each request.
class ApiClient final : public QObject {
    Q_OBJECT
public:
    using TokenProvider = std::function<std::optional<QString>()>;
    using UnauthorizedHook = std::function<void()>;
    using OutdatedHook = std::function<void(const OutdatedApp &)>;
    using UploadProgress = std::function<void(double share)>; // 0..1, only with a known total
    using DownloadProgress =
        std::function<void(qint64 received, qint64 total)>; // total -1: unknown

    // Time-outs of the different kinds of call; tests shorten them. The whole-request deadlines
    // leave room for a slow but moving connection: a 1 GB recording at 1 MB/s, a starter file or
    // an installer at a few hundred kB/s.
    struct Timeouts {
        RequestTimeouts standard;
        RequestTimeouts upload{std::chrono::seconds(8), std::chrono::seconds(900),
                               std::chrono::seconds(120), std::chrono::seconds(1200)};
        RequestTimeouts assetDownload{std::chrono::seconds(8), std::nullopt,
                                      std::chrono::seconds(120), std::chrono::minutes(30)};
        RequestTimeouts installerDownload{std::chrono::seconds(8), std::nullopt,
                                          std::chrono::seconds(600), std::chrono::hours(2)};
        RequestTimeouts systemCheck{std::chrono::seconds(8), std::nullopt, std::chrono::seconds(40),
                                    std::chrono::seconds(120)};
    };

    // One call as the endpoint operations describe it.
    struct Request {
        QByteArray method = "GET";
        QString path; // appended to the base address; an absolute http(s) address is used as it is
        QUrlQuery query;
        std::optional<Json> body;                // sent as JSON, keys in their order
        std::optional<RequestTimeouts> timeouts; // none: Timeouts::standard
        QList<std::pair<QByteArray, QByteArray>> headers;
        // A download that passes this many bytes stops and fails at once (an offer's or an
        // asset's size); none: maxDownloadBytes().
        std::optional<qint64> expectedBytes;
        // expectedBytes is the file's whole size: a download that ends short of it fails too.
        bool wholeSize = false;
        // Sent without the token even to the backend (public images).
        bool anonymous = false;

        [[nodiscard]] static Request call(QByteArray method, QString path);
        [[nodiscard]] static Request withBody(QByteArray method, QString path, Json body);
    };

    // No answer body is kept beyond this: a larger one, or one announced as larger, is cut off
    // as soon as it passes and fails with the generic failure.
    static constexpr qint64 kMaxAnswerBytes = 16 << 20;
    // What a reply may hold before the network waits for it to be read, so a download's memory
    // stays flat however fast the network is and however slow the disk.
    static constexpr qint64 kReadBufferBytes = 256 << 10;
    // Far above any starter file or installer, far below what fills a disk.
    static constexpr qint64 kMaxDownloadBytes = qint64(512) << 20;

    ApiClient(AppConfig config, TokenProvider tokenProvider, UnauthorizedHook onUnauthorized,
              OutdatedHook onOutdated, Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~ApiClient() override;

    [[nodiscard]] const AppConfig &config() const { return m_config; }
    [[nodiscard]] const Timeouts &timeouts() const { return m_timeouts; }
    void setTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }
    // The most a download of unknown size may write; tests lower it.
    [[nodiscard]] qint64 maxDownloadBytes() const { return m_maxDownloadBytes; }
    void setMaxDownloadBytes(qint64 bytes) { m_maxDownloadBytes = bytes; }

    // Session endpoints.
    [[nodiscard]] QCoro::Task<OtpSent> sendCode(QString deviceId, QString phone);
    [[nodiscard]] QCoro::Task<AuthResult> verifyCode(QString code, QString deviceId,
                                                     QString deviceName, QString phone);
    [[nodiscard]] QCoro::Task<AuthResult> deviceSignIn(QString deviceId, QString deviceName,
                                                       QString deviceSecret, QString phone);
    [[nodiscard]] QCoro::Task<AuthResult> refreshSession(QString token);
    [[nodiscard]] QCoro::Task<void> signOutOnServer();
    [[nodiscard]] QCoro::Task<AuthUser> setName(QString fullName);
    [[nodiscard]] QCoro::Task<AuthUser> acceptRecordingConsent();

    // Practical test and dashboard.
    [[nodiscard]] QCoro::Task<Dashboard> dashboard(std::optional<qint64> postId = std::nullopt);
    [[nodiscard]] QCoro::Task<QList<PracticalAttempt>> attempts(qint64 setId);
    [[nodiscard]] QCoro::Task<PracticalAttempt> attempt(qint64 id);
    [[nodiscard]] QCoro::Task<PracticalAttempt> reEvaluate(qint64 id);
    // Streams the recording from disk as multipart form data.
    [[nodiscard]] QCoro::Task<PracticalAttempt> evaluatePractical(qint64 setId,
                                                                  qint64 timeTakenSeconds,
                                                                  QString recordingPath,
                                                                  UploadProgress progress = {});
    [[nodiscard]] QCoro::Task<SetDetail> setDetail(qint64 id);
    // sizeBytes is the asset's; none, 0 or less: not given. A download that passes it fails at
    // once, and one that ends short of it fails too.
    [[nodiscard]] QCoro::Task<void> downloadAsset(qint64 setId, qint64 assetId, QString targetPath,
                                                  DownloadProgress progress = {},
                                                  std::optional<qint64> sizeBytes = std::nullopt);

    // Catalogue, notices and help.
    [[nodiscard]] QCoro::Task<QList<CatalogPost>> catalogPosts();
    [[nodiscard]] QCoro::Task<CatalogPostDetail> catalogPost(qint64 id);
    [[nodiscard]] QCoro::Task<QList<AppNotice>> notices(std::optional<qint64> postId,
                                                        QString screen);
    [[nodiscard]] QCoro::Task<HelpVideos> helpVideos();

    // Shop: orders, payments and their notices. Order ids are the backend's public ids.
    [[nodiscard]] QCoro::Task<QList<PaymentNotice>> paymentNotices();
    [[nodiscard]] QCoro::Task<void> dismissPaymentNotice(QString publicId);
    [[nodiscard]] QCoro::Task<OrderInfo> createOrder(qint64 postId, std::optional<qint64> planId,
                                                     qint64 practical, qint64 discussion,
                                                     qint64 interview);
    [[nodiscard]] QCoro::Task<OrderInfo> order(QString publicId);
    [[nodiscard]] QCoro::Task<OrderInfo> cancelOrder(QString publicId);
    [[nodiscard]] QCoro::Task<PayStart> payOrder(QString publicId, PayMethod method);
    [[nodiscard]] QCoro::Task<ManualPayInfo> manualPayInfo();

    // Typing test.
    [[nodiscard]] QCoro::Task<QList<TypingPostGroup>> typingSets(TypingLanguage language);
    [[nodiscard]] QCoro::Task<TypingSetDetail> typingSet(qint64 id);
    [[nodiscard]] QCoro::Task<TypingAttempt> submitTyping(qint64 setId, QString typedText,
                                                          qint64 timeTakenSeconds,
                                                          TypingIntegrity integrity);
    [[nodiscard]] QCoro::Task<QList<TypingAttemptBrief>> typingAttempts(qint64 setId);
    [[nodiscard]] QCoro::Task<TypingAttempt> typingAttempt(qint64 id);

    // Live sessions. kind is "discussion" for the group discussion, none for the interview.
    [[nodiscard]] QCoro::Task<SystemCheckReport> systemCheck(std::optional<QString> kind,
                                                             InterviewLanguage language,
                                                             std::optional<qint64> postId);
    [[nodiscard]] QCoro::Task<QList<DiscussionRecord>> discussionSessions();
    [[nodiscard]] QCoro::Task<QList<InterviewRecord>> interviewSessions();

    // Self-update. The installer address is the offer's absolute one; the token goes along
    // only when it is the backend's own origin.
    [[nodiscard]] QCoro::Task<UpdateInfo> checkUpdate();
    // size is the offer's (0: not given); a download that passes it fails at once.
    [[nodiscard]] QCoro::Task<void> downloadInstaller(QString url, qint64 size, QString targetPath,
                                                      DownloadProgress progress = {});

    // Building blocks shared by every endpoint.
    // The answer parsed as JSON; an empty or malformed body throws JsonParseError.
    [[nodiscard]] QCoro::Task<Json> fetchJson(Request request);
    // The answer's body is not read.
    [[nodiscard]] QCoro::Task<void> fetchIgnored(Request request);
    // The answer's body as it came (an image).
    [[nodiscard]] QCoro::Task<QByteArray> fetchBytes(Request request);
    // Streams the body into "<targetPath>.part" and renames it over targetPath once complete;
    // a failed or cancelled download leaves nothing at either path.
    [[nodiscard]] QCoro::Task<void> download(Request request, QString targetPath,
                                             DownloadProgress progress);

    // A list answer: an array whose entries are each read by T::fromJson.
    template <class T> [[nodiscard]] static QList<T> listOf(const Json &answer)
    {
        if (!answer.is_array()) {
            throw JsonParseError(
                "answer", {}, std::string("expected a list, found ") + jsonread::kindName(answer));
        }
        QList<T> out;
        out.reserve(qsizetype(answer.size()));
        std::size_t index = 0;
        for (const Json &entry : answer) {
            try {
                out.append(T::fromJson(entry));
            } catch (const JsonParseError &e) {
                throw e.within("answer", "[" + std::to_string(index) + "]");
            }
            ++index;
        }
        return out;
    }

    // Whether a request to this address may carry the token: only the backend's own origin.
    [[nodiscard]] bool isBackend(const QUrl &url) const;
    [[nodiscard]] QUrl resolve(const QString &pathOrUrl, const QUrlQuery &query) const;

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    // What a call carries beside its Request, and where its answer goes.
    struct Exchange {
        QHttpMultiPart *form = nullptr; // sent instead of the body; owned by the call from then
        UploadProgress uploadProgress;
        QString downloadTarget; // empty: the answer's body is read
        DownloadProgress downloadProgress;
    };
    // The request as it goes out.
    struct Prepared {
        QNetworkRequest http;
        bool carriesAuthorization = false;
        std::unique_ptr<QFile> part; // a download's "<target>.part", open for writing
    };
    class Transfer;

    static constexpr char kAuthorization[] = "Authorization";

    template <class T> struct IsList : std::false_type {};
    template <class T> struct IsList<QList<T>> : std::true_type {};

    // The answer read as T, or for a list type as a list of its entries.
    template <class T> [[nodiscard]] static T readRecord(const Json &answer)
    {
        if constexpr (IsList<T>::value) {
            return listOf<typename T::value_type>(answer);
        } else {
            return T::fromJson(answer);
        }
    }

    // The one road of every endpoint that fetches a record.
    template <class T>
    [[nodiscard]] QCoro::Task<T> fetchRecord(Request request, Exchange exchange = {})
    {
        const Json answer = co_await fetchJsonWith(std::move(request), std::move(exchange));
        co_return readRecord<T>(answer);
    }

    [[nodiscard]] QCoro::Task<Json> fetchJsonWith(Request request, Exchange exchange);
    [[nodiscard]] QCoro::Task<Answer> perform(Request request, Exchange exchange);
    [[nodiscard]] Prepared prepare(const Request &request, const QString &downloadTarget) const;
    [[nodiscard]] QNetworkReply *send(const Request &request, QNetworkRequest &http,
                                      QHttpMultiPart *form);
    static void finishDownload(QFile &part, const QString &target);
    [[nodiscard]] static HttpFailure classify(QNetworkReply &reply, const Transfer &transfer,
                                              std::optional<int> status);
    void runHooks(const HttpFailure &failure, bool carriedAuthorization);
    // Histories ask for this many of the latest entries.
    static constexpr int kHistoryLimit = 30;
    static void limitTo(Request &request, int count);

    AppConfig m_config;
    TokenProvider m_tokenProvider;
    UnauthorizedHook m_onUnauthorized;
    OutdatedHook m_onOutdated;
    Clock &m_clock;
    Timeouts m_timeouts;
    qint64 m_maxDownloadBytes = kMaxDownloadBytes;
    QNetworkAccessManager *m_network;
    bool m_closing = false;
};

} // namespace zp
