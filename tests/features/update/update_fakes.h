#pragma once

#include "api_fixture.h"
#include "data/api_client.h"
#include "dev_server.h"
#include "features/update/update_signature.h"
#include "recording_launcher.h"

#include <QNetworkReply>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zp {

namespace test {

// An offer as the backend's feed writes it; absent texts are left out.
inline Json offerJson(const UpdateInfo &offer)
{
    Json out{{"update_available", offer.updateAvailable}, {"mandatory", offer.mandatory}};
    const auto text = [&out](const char *key, const std::optional<QString> &value) {
        if (value)
            out[key] = value->toStdString();
    };
    text("version", offer.version);
    Json notes = Json::array();
    for (const QString &note : offer.notes)
        notes.push_back(note.toStdString());
    out["notes"] = notes;
    text("url", offer.url);
    text("sha256", offer.sha256);
    out["size"] = offer.size;
    text("signature", offer.signature);
    return out;
}

// The development backend as the update feed a test scripts: GET /app/update answers the
// offers in turn, and the installers are served from /downloads/<name>. Either can be held until
// the test releases it.
class FeedBackend {
public:
    static inline const QString kCheckPath = QStringLiteral("/app/update");
    static inline const QString kCheckHeld = QStringLiteral("check");
    static inline const QString kDownloadHeld = QStringLiteral("download");

    FeedBackend()
    {
        server.on("GET", kCheckPath, [this](const dev::Request &) {
            dev::Response next = answers.empty()
                                     ? dev::Response::json(Json{{"update_available", false}})
                                     : answers.front();
            if (answers.size() > 1)
                answers.pop_front();
            if (holdChecks)
                next.holdTag = kCheckHeld;
            return next;
        });
        server.on("GET", QStringLiteral("/downloads/{name}"), [this](const dev::Request &) {
            dev::Response bytes = downloadAnswer ? *downloadAnswer
                                                 : dev::Response::raw(200, installerBytes,
                                                                      "application/octet-stream");
            bytes.chunked = chunked;
            if (holdDownloads)
                bytes.holdTag = kDownloadHeld;
            if (!downloadStops.isEmpty()) {
                // The network layer reports progress at most every 100 ms from the request's
                // start: the body starts, and goes on after each release, later than that, so
                // every stop is reported.
                bytes.holdTag = kDownloadHeld;
                bytes.holdAtBytes = downloadStops;
                bytes.delay = std::chrono::milliseconds(150);
                bytes.chunkBytes = installerBytes.size();
                bytes.chunkInterval = std::chrono::milliseconds(150);
            }
            return bytes;
        });
        if (!server.listen())
            throw std::runtime_error("the development backend could not listen");
    }

    // A client of the program's kind whose backend this is, on `clock`.
    [[nodiscard]] std::shared_ptr<ApiClient> client(Clock &clock) const
    {
        return std::make_shared<ApiClient>(
            configFor(server.url()), [] { return std::optional<QString>(); }, [] {},
            [](const OutdatedApp &) {}, clock);
    }

    // The one answer from now on.
    void answer(const UpdateInfo &offer) { answers = {dev::Response::json(offerJson(offer))}; }
    [[nodiscard]] QString installerUrl(const QString &name) const
    {
        return server.url().toString() + QStringLiteral("/downloads/") + name;
    }
    [[nodiscard]] qsizetype checks() const { return server.log("GET", kCheckPath).size(); }
    [[nodiscard]] qsizetype downloads() const
    {
        const QList<dev::Request> all = server.log();
        return std::count_if(all.begin(), all.end(), [](const dev::Request &r) {
            return r.path.startsWith(QStringLiteral("/downloads/"));
        });
    }
    // Lets the answer held under `tag` go on once the backend holds it.
    [[nodiscard]] bool release(const QString &tag)
    {
        if (!QTest::qWaitFor([&] { return server.heldCount(tag) == 1; }))
            return false;
        server.release(tag);
        return true;
    }

    std::deque<dev::Response> answers; // used in order; the last one stays
    bool holdChecks = false;
    QByteArray installerBytes = "installer";
    std::optional<dev::Response> downloadAnswer; // sent instead of the installer when set
    bool holdDownloads = false;
    // The installer's body stops after each of these many bytes until release(kDownloadHeld).
    QList<qint64> downloadStops;
    bool chunked = false; // the installer's length is not told
    dev::DevServer server;
};

// Calls the client has under way to `path`: it starts one at once, so this tells right after a
// step whether it asked anything.
inline int callsUnderWay(const ApiClient &client, const QString &path)
{
    const auto replies = client.findChildren<QNetworkReply *>();
    return int(std::count_if(replies.begin(), replies.end(), [&](const QNetworkReply *r) {
        return r->isRunning() && r->url().path() == path;
    }));
}

// Says no while `refuse` is set, otherwise asks the real verifier.
class SwitchableVerifier final : public UpdateVerifier {
public:
    explicit SwitchableVerifier(QStringList keys) : m_real(std::move(keys)) {}
    bool refuse = false;
    int calls = 0;
    QCoro::Task<bool> verify(UpdateInfo offer, QString runningVersion) override
    {
        ++calls;
        co_return !refuse && m_real.accepts(offer, runningVersion);
    }

private:
    Ed25519UpdateVerifier m_real;
};

} // namespace test

} // namespace zp
