/*
 * Serves the dashboard, the practical sets with their assets, the upload of a recording and the
 * attempts made from uploads. An upload adds an attempt stamped with the start of its grading; the
 * reading routes call settle() on it before writing it out. The handlers share one State, which
 * holds the store and the last upload. Each resolves the account first, and the routes for a
 * single attempt or set then check that the account owns the attempt or may open the set.
 */
#include "routes_practical.h"

#include "multipart.h"
#include "office_files.h"
#include "practical_records.h"
#include "routes.h"

#include <QList>

namespace dev {

namespace {

// The fixed candidate of routes without a lookup.
Json fixedCandidate()
{
    return {{"id", 5},
            {"email", "sita@example.com"},
            {"full_name", "Sita Rai"},
            {"role", "student"},
            {"target_exam", "Computer Operator"},
            {"phone", "9779801234567"},
            {"consent_version", 1}};
}

// Built as a full body because "detail" is an object here, while the HttpError refusals in these
// routes carry only a text. A post that cannot be found leaves the name empty instead of failing.
Json notSubscribed(const SeedStore &store, const Json &set)
{
    const Json *post = store.catalog.post(set.at("post_id").get<qint64>());
    const std::string name = post ? post->at("name").get<std::string>() : std::string();
    return {{"detail",
             {{"message", "Buy a plan for " + name + " to open this set."},
              {"code", "not_subscribed"},
              {"post_name", name}}}};
}

// The pointer leads into the given set, so it is good only while that set stays alive and
// unchanged.
const Json *findAsset(const Json &set, qint64 assetId)
{
    for (const Json &asset : set.at("assets")) {
        if (asset.at("id").get<qint64>() == assetId)
            return &asset;
    }
    return nullptr;
}

// Searches every set, since the caller has only the asset's id. The name is empty when no set has
// it.
QString assetName(const SeedStore &store, qint64 assetId)
{
    for (const Json &set : store.catalog.practicalSets) {
        if (const Json *asset = findAsset(set, assetId))
            return QString::fromStdString(asset->at("filename").get<std::string>());
    }
    return {};
}

} // namespace

// Held by shared pointer in each handler, so it outlives the PracticalRoutes object. The store
// pointer is the one the handlers use; "own" is either empty or points to the same store, which is
// then freed together with the last holder of the state.
struct PracticalRoutes::State {
    std::unique_ptr<SeedStore> own; // set when the routes keep a store of their own
    SeedStore *store = nullptr;
    SignedInUser signedInUser;
    QMap<QString, QByteArray> lastUpload;

    // The user as the wire writes it, and the account whose history the routes read.
    std::pair<Json, qint64> account(const Request &request) const
    {
        // With a lookup, the account's id is read from the user it returns, so that JSON must hold
        // a numeric "id". Without one, any non-empty bearer token stands for the same fixed
        // candidate, and the history id comes from SeedStore, not from the JSON.
        if (signedInUser) {
            Json user = signedInUser(request);
            const qint64 id = user.at("id").get<qint64>();
            return {std::move(user), id};
        }
        if (request.bearerToken().isEmpty())
            throw HttpError(401, QStringLiteral("Not authenticated"));
        return {fixedCandidate(), SeedStore::kCandidateId};
    }

    // The account's own attempt; someone else's is as unknown as a missing one.
    SeedPracticalAttempt &ownAttempt(const Request &request, qint64 userId) const
    {
        // toLongLong() turns a segment that is not a number into 0, which is then looked up like
        // any other id.
        SeedPracticalAttempt *a = store->catalog.practicalAttempt(
            request.params.value(QStringLiteral("id")).toLongLong());
        if (!a || a->userId != userId)
            throw HttpError(404, QStringLiteral("Attempt not found"));
        return *a;
    }

    // The set when the account may take it: 404 for none, 403 outside its plans.
    const Json *openSet(const Request &request, const char *param, qint64 userId,
                        Response &refused) const
    {
        const Json *set = store->catalog.practicalSet(
            request.params.value(QString::fromLatin1(param)).toLongLong());
        if (!set)
            throw HttpError(404, QStringLiteral("Set not found"));
        // "refused" is written only on this path, together with a null result, so a caller that
        // gets null must return it. An unknown set throws instead and never reaches the caller's
        // test.
        if (!setOpen(*store, userId, *set)) {
            refused = Response::json(403, notSubscribed(*store, *set));
            return nullptr;
        }
        return set;
    }
};

// The other constructor runs first and keeps the address of the new store. Only then does m_state
// exist, so the body can hand that same store to "own", which frees it later.
PracticalRoutes::PracticalRoutes(DevServer &server) : PracticalRoutes(server, *new SeedStore)
{
    m_state->own.reset(m_state->store);
}

PracticalRoutes::PracticalRoutes(DevServer &server, SeedStore &store, SignedInUser signedInUser)
    : m_state(std::make_shared<State>())
{
    // Only the address is kept, so a store passed in by the caller must live as long as the server
    // can call these handlers.
    m_state->store = &store;
    m_state->signedInUser = std::move(signedInUser);
    // The state lives on in the handlers.
    const std::shared_ptr<State> s = m_state;

    server.on("GET", QStringLiteral("/me/dashboard"), [s](const Request &request) {
        const auto [user, id] = s->account(request);
        std::optional<qint64> postId;
        if (request.query.hasQueryItem(QStringLiteral("post_id"))) {
            bool ok = false;
            postId = request.query.queryItemValue(QStringLiteral("post_id")).toLongLong(&ok);
            if (!ok)
                throw HttpError(422, QStringLiteral("post_id must be a number"));
        }
        return Response::json(dashboardJson(*s->store, user, id, postId));
    });

    server.on("GET", QStringLiteral("/me/attempts"), [s](const Request &request) {
        const qint64 userId = s->account(request).second;
        // A missing set_id reads as an empty text, fails the conversion and gets the same 422 as
        // one that is not a number.
        bool ok = false;
        const qint64 setId = request.query.queryItemValue(QStringLiteral("set_id")).toLongLong(&ok);
        if (!ok)
            throw HttpError(422, QStringLiteral("set_id is required"));
        // Without "limit" up to 20 attempts are listed. Text that is not a number converts to 0
        // and gives an empty list.
        const qint64 limit =
            request.query.hasQueryItem(QStringLiteral("limit"))
                ? request.query.queryItemValue(QStringLiteral("limit")).toLongLong()
                : 20;
        Json list = Json::array();
        auto &attempts = s->store->catalog.practicalAttempts;
        // Uploads are appended, so walking backwards lists the newest first. Attempts beyond the
        // limit are neither settled nor listed.
        for (auto it = attempts.rbegin(); it != attempts.rend(); ++it) {
            if (it->setId == setId && it->userId == userId && qint64(list.size()) < limit) {
                settle(*s->store, *it, false);
                list.push_back(attemptJson(*s->store, *it));
            }
        }
        return Response::json(list);
    });

    server.on("GET", QStringLiteral("/practical-attempts/{id}"), [s](const Request &request) {
        SeedPracticalAttempt &a = s->ownAttempt(request, s->account(request).second);
        // Must come before attemptJson(), so that the reply shows the state settle() leaves. The
        // second argument is true here and false in the list above; keep them apart.
        settle(*s->store, a, true);
        return Response::json(attemptJson(*s->store, a));
    });

    server.on("POST", QStringLiteral("/practical-attempts/{id}/re-evaluate"),
              [s](const Request &request) {
                  // Puts the same attempt back to the start of grading; its id, set and recording
                  // size stay. All four fields go together, since a leftover poll count or
                  // evaluation time would belong to the earlier grading. It is not settled here,
                  // so the reply shows it as processing.
                  SeedPracticalAttempt &a = s->ownAttempt(request, s->account(request).second);
                  a.status = QStringLiteral("processing");
                  a.polls = 0;
                  a.gradingStarted = s->store->now();
                  a.evaluatedAt.reset();
                  return Response::json(attemptJson(*s->store, a));
              });

    server.on("POST", QStringLiteral("/evaluate-practical"), [s](const Request &request) {
        const qint64 userId = s->account(request).second;
        QMap<QString, QByteArray> fields;
        QByteArray fileType;
        QByteArray fileName;
        qint64 recordingBytes = 0;
        for (const FormPart &part : parseMultipart(request)) {
            // Parts are kept by name, so a repeated name leaves only its last body.
            fields.insert(QString::fromUtf8(part.name), part.body);
            if (part.name == "file") {
                fileType = part.contentType;
                fileName = part.filename;
                recordingBytes = part.size;
            }
        }
        // The file's name and type are stored as extra fields beside the form's own, so
        // lastUpload() shows them too. Both are empty when no file part came.
        fields.insert(QStringLiteral("file.name"), fileName);
        fields.insert(QStringLiteral("file.type"), fileType);
        // Kept before any check, so lastUpload() also shows an upload that is then refused.
        s->lastUpload = fields;
        bool setOk = false;
        bool timeOk = false;
        const qint64 setId = fields.value(QStringLiteral("set_id")).toLongLong(&setOk);
        const qint64 seconds =
            fields.value(QStringLiteral("time_taken_seconds")).toLongLong(&timeOk);
        // The refusals run in a fixed order: 422 for missing or non-numeric fields, 415 for the
        // type, 404 for the set, 403 for the plan. An upload with several faults reports the
        // first. The body is built by hand because "detail" is a list here.
        if (!setOk || !timeOk || !fields.contains(QStringLiteral("file"))) {
            return Response::json(
                422, {{"detail", Json::array({{{"loc", {"body", "file"}},
                                               {"msg", "set_id, time_taken_seconds and file are "
                                                       "required"}}})}});
        }
        if (fileType != "video/mp4")
            throw HttpError(415, QStringLiteral("The recording must be video/mp4"));
        const Json *set = s->store->catalog.practicalSet(setId);
        if (!set)
            throw HttpError(404, QStringLiteral("Set not found"));
        if (!setOpen(*s->store, userId, *set))
            return Response::json(403, notSubscribed(*s->store, *set));
        // Reached only after every check, so a refused upload uses up no id and leaves no attempt.
        // Grading starts at the very time of creation, from one reading of the clock.
        SeedPracticalAttempt a;
        a.id = s->store->catalog.nextPracticalAttempt++;
        a.userId = userId;
        a.setId = setId;
        a.timeTakenSeconds = seconds;
        a.recordingBytes = recordingBytes;
        a.createdAt = s->store->now();
        a.gradingStarted = a.createdAt;
        s->store->catalog.practicalAttempts.push_back(a);
        return Response::json(attemptJson(*s->store, a));
    });

    server.on("GET", QStringLiteral("/sets/{id}"), [s](const Request &request) {
        Response refused;
        const Json *set = s->openSet(request, "id", s->account(request).second, refused);
        if (!set)
            return refused;
        const Json *post = s->store->catalog.post(set->at("post_id").get<qint64>());
        Json tasks = Json::array();
        // Tasks are copied key by key, so any further key in the stored task stays out of the
        // reply. at() throws on an absent key, so every task needs all six.
        for (const Json &t : set->at("tasks"))
            tasks.push_back({{"id", t.at("id")},
                             {"number", t.at("number")},
                             {"category", t.at("category")},
                             {"title", t.at("title")},
                             {"instructions", t.at("instructions")},
                             {"max_points", t.at("max_points")}});
        Json assets = Json::array();
        // The size is measured on the document built by assetBytes(), the same call the asset
        // route answers with, so no size has to be kept in the store.
        for (const Json &asset : set->at("assets"))
            assets.push_back({{"id", asset.at("id")},
                              {"filename", asset.at("filename")},
                              {"size_bytes", assetBytes(asset.at("id").get<qint64>()).size()}});
        return Response::json({{"id", set->at("id")},
                               {"post_id", set->at("post_id")},
                               {"post_name", post ? post->at("name") : Json("")},
                               {"title", set->at("title")},
                               {"description", set->at("description")},
                               {"time_limit_seconds", set->at("time_limit_seconds")},
                               {"max_score", set->at("max_score")},
                               {"tasks", tasks},
                               {"assets", assets}});
    });

    server.on("GET", QStringLiteral("/sets/{setId}/assets/{assetId}"), [s](const Request &request) {
        Response refused;
        const Json *set = s->openSet(request, "setId", s->account(request).second, refused);
        if (!set)
            return refused;
        const qint64 assetId = request.params.value(QStringLiteral("assetId")).toLongLong();
        // Searched only in the set that was just opened, so an asset of another set is a 404 here
        // even though its id exists.
        const Json *asset = findAsset(*set, assetId);
        if (!asset)
            throw HttpError(404, QStringLiteral("Asset not found"));
        const QString name = QString::fromStdString(asset->at("filename").get<std::string>());
        return Response::raw(200, assetBytes(assetId), officeContentType(name));
    });
}

PracticalRoutes::~PracticalRoutes() = default;

void installPracticalRoutes(DevServer &server, SeedStore &store)
{
    // The local object ends with this function, but the handlers it registered go on with the
    // shared state. The lookup turns the authenticated user into JSON because account() reads the
    // id from there.
    PracticalRoutes routes(server, store, [&store](const Request &request) {
        return store.authenticate(request).toJson();
    });
}

SeedStore &PracticalRoutes::store()
{
    return *m_state->store;
}

void PracticalRoutes::setPollsUntilGraded(int polls)
{
    // Written to the store itself, so it holds for everything else that uses the same store.
    m_state->store->pollsUntilGraded = polls;
}

QByteArray PracticalRoutes::assetBytes(qint64 assetId)
{
    // Names come from a separate store with the default seeds, built on the first call and kept,
    // not from the store the routes use. An asset that exists only in the routes' store therefore
    // has an empty name here.
    static const SeedStore seeds;
    return officeDocument(assetName(seeds, assetId));
}

QMap<QString, QByteArray> PracticalRoutes::lastUpload() const
{
    // Returns a copy, so a later upload does not change what the caller holds.
    return m_state->lastUpload;
}

} // namespace dev
