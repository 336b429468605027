#include "routes_practical.h"

#include "multipart.h"
#include "routes.h"

#include <QList>

#include <algorithm>

namespace dev {

namespace {

Json subtasks(bool graded)
{
    Json list = Json::array();
    list.push_back({{"subtask_id", "t1-a"},
                    {"title", "Create the folder Reports on the Desktop"},
                    {"completed", graded},
                    {"points_awarded", graded ? 5 : 0},
                    {"max_points", 5},
                    {"start_time", "00:00:12"},
                    {"end_time", "00:01:40"},
                    {"duration_seconds", 88},
                    {"expected_seconds", 120},
                    {"evidence", "The folder appears at 00:01:40."},
                    {"confidence", "high"}});
    list.push_back({{"subtask_id", "t2-a"},
                    {"title", "Type the letter and save it as letter.docx"},
                    {"completed", false},
                    {"points_awarded", graded ? 6.5 : 0},
                    {"max_points", 12.5},
                    {"evidence", "Saved under another name."},
                    {"confidence", "low"}});
    return list;
}

// The interview the routes' own candidate has taken when no session history is attached.
constexpr qint64 kSeededInterviewsUsed = 1;

} // namespace

struct PracticalRoutes::State {
    struct Attempt {
        qint64 id;
        qint64 setId;
        QString status;
        qint64 timeTaken;
        int polls = 0;
        QString createdAt;
    };

    SignedInUser signedInUser;
    BoughtCredits boughtCredits;
    UsedSessions usedSessions;
    int pollsUntilGraded = 2;
    qint64 nextAttemptId = 100;
    QList<Attempt> attempts; // newest last
    QMap<QString, QByteArray> lastUpload;

    Json requireSignedIn(const Request &request) const
    {
        if (signedInUser) {
            return signedInUser(request);
        }
        if (request.bearerToken().isEmpty()) {
            throw HttpError(401, QStringLiteral("Not authenticated"));
        }
        return {{"id", 5},
                {"email", "sita@example.com"},
                {"full_name", "Sita Rai"},
                {"role", "student"},
                {"target_exam", "Computer Operator"},
                {"phone", "9779801234567"},
                {"consent_version", 1}};
    }

    static Json notSubscribed(const QString &postName)
    {
        return {{"detail",
                 {{"message", "Buy a plan for " + postName.toStdString() + " to open this set."},
                  {"code", "not_subscribed"},
                  {"post_name", postName.toStdString()}}}};
    }

    static Json attemptBrief(const Attempt &a)
    {
        return {{"id", a.id},
                {"status", a.status.toStdString()},
                {"score", a.status == QStringLiteral("completed") ? Json(36.5) : Json()},
                {"at", a.createdAt.toStdString()}};
    }

    Json attemptJson(const Attempt &a) const
    {
        const bool graded = a.status == QStringLiteral("completed");
        Json json = {
            {"id", a.id},
            {"set_id", a.setId},
            {"status", a.status.toStdString()},
            {"score", graded ? Json(36.5) : Json()},
            {"max_score", 50},
            {"time_taken_seconds", a.timeTaken},
            {"analytics", graded ? subtasks(true) : Json::array()},
            {"critical_errors", Json::array()},
            {"feedback", graded ? Json("Good work on the folders; check file names.") : Json()},
            {"progress", Json()},
            {"error_message", a.status == QStringLiteral("failed")
                                  ? Json("The recording could not be read.")
                                  : Json()},
            {"created_at", a.createdAt.toStdString()},
            {"evaluated_at", graded ? Json("2025-01-05T10:34:00Z") : Json()}};
        if (a.status == QStringLiteral("processing")) {
            const int percent = std::min(95, 20 + a.polls * 30);
            json["progress"] = {
                {"stage", a.polls == 0 ? "queued" : "grading"},
                {"label", a.polls == 0 ? "Waiting in line" : "Grading your answers"},
                {"index", a.polls == 0 ? 1 : 4},
                {"total", 6},
                {"percent", percent},
                {"next_percent", std::min(99, percent + 30)},
                {"elapsed_seconds", a.polls * 3},
                {"stage_elapsed_seconds", a.polls * 3},
                {"tasks", Json::array({{{"id", "t1"},
                                        {"title", "Folders"},
                                        {"category", "windows"},
                                        {"max_points", 5}},
                                       {{"id", "t2"},
                                        {"title", "Letter"},
                                        {"category", "word"},
                                        {"max_points", 12.5}}})},
                {"recheck", Json::array()}};
        }
        return json;
    }

    Attempt *findAttempt(qint64 id)
    {
        for (Attempt &a : attempts) {
            if (a.id == id) {
                return &a;
            }
        }
        return nullptr;
    }

    Json setSummary(qint64 id, const QString &title, int position, bool locked) const
    {
        std::optional<Attempt> latest;
        std::optional<Attempt> latestResult;
        int count = 0;
        for (const Attempt &a : attempts) {
            if (a.setId != id) {
                continue;
            }
            ++count;
            latest = a;
            if (a.status == QStringLiteral("completed")) {
                latestResult = a;
            }
        }
        return {{"id", id},
                {"title", title.toStdString()},
                {"position", position},
                {"time_limit_seconds", 2700},
                {"task_count", 2},
                {"max_score", 50},
                {"categories", Json::array({"windows", "word"})},
                {"locked", locked},
                {"best_score", latestResult ? Json(36.5) : Json()},
                {"attempts", count},
                {"latest_attempt", latest ? attemptBrief(*latest) : Json()},
                {"latest_result", latestResult ? attemptBrief(*latestResult) : Json()}};
    }

    Json dashboard(const Json &user, std::optional<qint64> postId) const
    {
        const qint64 active = postId.value_or(kActivePost);
        Json posts = Json::array();
        posts.push_back(
            {{"id", 12},
             {"slug", "computer-operator"},
             {"name", "Computer Operator"},
             {"description", "Operates office computers and keeps records."},
             {"level", "Fifth level"},
             {"commission", "Lok Sewa Aayog"},
             {"min_qualification", "Plus two with a computer course"},
             {"job_details", "Typing, spreadsheets and records in a government office."},
             {"has_syllabus", true},
             {"interview_only", false},
             {"interview_language", "ne"},
             {"subscribed", true},
             {"expires_at", "2026-06-01T00:00:00Z"},
             {"days_left", 40},
             {"computer_test_date", "2026-03-04"},
             {"computer_test_end_date", "2026-03-06"},
             {"interview_date", "2026-04-01"},
             {"interview_end_date", Json()},
             {"interview_days", 1},
             {"discussion_date", Json()},
             {"discussion_end_date", Json()},
             {"discussion_days", Json()},
             {"plans", Json::array({{{"id", 2},
                                     {"name", "Full preparation"},
                                     {"price_npr", 1500},
                                     {"interview_credits", 3},
                                     {"practical_credits", 10},
                                     {"discussion_credits", 2}}})},
             {"sets",
              Json::array({setSummary(kOpenSet, QStringLiteral("Files and letters"), 1, false),
                           setSummary(kLockedSet, QStringLiteral("Spreadsheets"), 2, true)})}});
        posts.push_back(
            {{"id", 7},
             {"slug", "nayab-subba"},
             {"name", "Nayab Subba"},
             {"commission", "Lok Sewa Aayog"},
             {"interview_only", true},
             {"interview_language", "en"},
             {"subscribed", false},
             {"plans", Json::array({{{"id", 5}, {"name", "Interview only"}, {"price_npr", 900}}})},
             {"sets", Json::array()}});
        Json recent = Json::array();
        for (auto it = attempts.crbegin(); it != attempts.crend() && recent.size() < 5; ++it) {
            recent.push_back(
                {{"kind", "practical"},
                 {"title", "Files and letters"},
                 {"score", it->status == QStringLiteral("completed") ? Json(36.5) : Json()},
                 {"at", it->createdAt.toStdString()},
                 {"attempt_id", it->id},
                 {"set_id", it->setId}});
        }
        const int used = int(attempts.size());
        const Credits bought = boughtCredits ? boughtCredits(user, active) : Credits{};
        const Credits taken =
            usedSessions ? usedSessions(user, active) : Credits{.interview = kSeededInterviewsUsed};
        const auto credits = [](qint64 total, qint64 used) {
            return Json{{"total", total}, {"used", used}, {"remaining", total - used}};
        };
        return {
            {"user", user},
            {"active_post_id", active},
            {"interviews", credits(3 + bought.interview, taken.interview)},
            {"practicals", credits(10 + bought.practical, used)},
            {"discussions", credits(2 + bought.discussion, taken.discussion)},
            {"subscriptions", Json::array({{{"post_id", 12},
                                            {"post_name", "Computer Operator"},
                                            {"expires_at", "2026-06-01T00:00:00Z"},
                                            {"days_left", 40}}})},
            {"mastery",
             Json::array(
                 {{{"category", "windows"},
                   {"label", "Windows"},
                   {"percent", 72.5},
                   {"attempts", 3}},
                  {{"category", "word"}, {"label", "Word"}, {"percent", 48}, {"attempts", 3}}})},
            {"discussion_mastery",
             {{"category", "discussion"},
              {"label", "Group discussion"},
              {"percent", 55},
              {"attempts", 1}}},
            {"posts", posts},
            {"recent", recent},
            {"upcoming", Json::array({{{"post_id", 12},
                                       {"post_name", "Computer Operator"},
                                       {"kind", "computer"},
                                       {"date", "2026-03-04"},
                                       {"end_date", "2026-03-06"},
                                       {"days_until", 12},
                                       {"running", false},
                                       {"subscribed", true}}})},
            {"typing", Json::array({{{"language", "english"},
                                     {"label", "English typing"},
                                     {"sets", 4},
                                     {"attempts", 2},
                                     {"max_marks", 2.5},
                                     {"best_marks", 1.5},
                                     {"best_wpm", 28.4},
                                     {"last_at", "2026-01-03T08:00:00Z"},
                                     {"next_wpm", 30},
                                     {"next_marks", 2}},
                                    // Not tried yet (no Nepali attempt is seeded): its next band is
                                    // the first with marks.
                                    {{"language", "nepali"},
                                     {"label", "Nepali typing"},
                                     {"attempts", 0},
                                     {"max_marks", 2.5},
                                     {"next_wpm", 15},
                                     {"next_marks", 2.5}}})}};
    }

    static Json setDetail(qint64 id)
    {
        return {
            {"id", id},
            {"post_id", kActivePost},
            {"post_name", "Computer Operator"},
            {"title", "Files and letters"},
            {"description", "Folders, a letter in Word and a small table."},
            {"time_limit_seconds", 2700},
            {"max_score", 50},
            {"tasks",
             Json::array(
                 {{{"id", "t1"},
                   {"number", 1},
                   {"category", "windows"},
                   {"title", "Folders"},
                   {"instructions", "Create a folder named Reports on the Desktop."},
                   {"max_points", 5}},
                  {{"id", "t2"},
                   {"number", 2},
                   {"category", "word"},
                   {"title", "Letter"},
                   {"instructions", "Type the letter in letter.docx and save it in Reports."},
                   {"max_points", 12.5}}})},
            {"assets", Json::array({{{"id", 8}, {"filename", "letter.docx"}, {"size_bytes", 4096}},
                                    {{"id", 9}, {"filename", "marks.xlsx"}}})}};
    }
};

PracticalRoutes::PracticalRoutes(DevServer &server, SignedInUser signedInUser)
    : m_state(std::make_shared<State>())
{
    m_state->signedInUser = std::move(signedInUser);
    m_state->attempts.append({41, kOpenSet, QStringLiteral("completed"), 1260, 0,
                              QStringLiteral("2026-01-04T09:00:00Z")});
    std::shared_ptr<State> shared = m_state;
    const auto state = [shared](const Request &request) {
        (void)shared->requireSignedIn(request);
        return shared;
    };

    server.on("GET", QStringLiteral("/me/dashboard"), [state](const Request &request) {
        const auto s = state(request);
        std::optional<qint64> postId;
        if (request.query.hasQueryItem(QStringLiteral("post_id"))) {
            bool ok = false;
            postId = request.query.queryItemValue(QStringLiteral("post_id")).toLongLong(&ok);
            if (!ok) {
                throw HttpError(422, QStringLiteral("post_id must be a number"));
            }
        }
        return Response::json(s->dashboard(s->requireSignedIn(request), postId));
    });

    server.on("GET", QStringLiteral("/me/attempts"), [state](const Request &request) {
        const auto s = state(request);
        bool ok = false;
        const qint64 setId = request.query.queryItemValue(QStringLiteral("set_id")).toLongLong(&ok);
        if (!ok) {
            throw HttpError(422, QStringLiteral("set_id is required"));
        }
        const qint64 limit =
            request.query.hasQueryItem(QStringLiteral("limit"))
                ? request.query.queryItemValue(QStringLiteral("limit")).toLongLong()
                : 20;
        Json list = Json::array();
        for (auto it = s->attempts.crbegin(); it != s->attempts.crend(); ++it) {
            if (it->setId == setId && qint64(list.size()) < limit) {
                list.push_back(s->attemptJson(*it));
            }
        }
        return Response::json(list);
    });

    server.on("GET", QStringLiteral("/practical-attempts/{id}"), [state](const Request &request) {
        const auto s = state(request);
        State::Attempt *a = s->findAttempt(request.params.value(QStringLiteral("id")).toLongLong());
        if (!a) {
            throw HttpError(404, QStringLiteral("Attempt not found"));
        }
        if (a->status == QStringLiteral("processing") && ++a->polls >= s->pollsUntilGraded) {
            a->status = QStringLiteral("completed");
        }
        return Response::json(s->attemptJson(*a));
    });

    server.on("POST", QStringLiteral("/practical-attempts/{id}/re-evaluate"),
              [state](const Request &request) {
                  const auto s = state(request);
                  State::Attempt *a =
                      s->findAttempt(request.params.value(QStringLiteral("id")).toLongLong());
                  if (!a) {
                      throw HttpError(404, QStringLiteral("Attempt not found"));
                  }
                  a->status = QStringLiteral("processing");
                  a->polls = 0;
                  return Response::json(s->attemptJson(*a));
              });

    server.on("POST", QStringLiteral("/evaluate-practical"), [state](const Request &request) {
        const auto s = state(request);
        QMap<QString, QByteArray> fields;
        QByteArray fileType;
        QByteArray fileName;
        for (const FormPart &part : parseMultipart(request)) {
            fields.insert(QString::fromUtf8(part.name), part.body);
            if (part.name == "file") {
                fileType = part.contentType;
                fileName = part.filename;
            }
        }
        fields.insert(QStringLiteral("file.name"), fileName);
        fields.insert(QStringLiteral("file.type"), fileType);
        s->lastUpload = fields;
        bool setOk = false;
        bool timeOk = false;
        const qint64 setId = fields.value(QStringLiteral("set_id")).toLongLong(&setOk);
        const qint64 seconds =
            fields.value(QStringLiteral("time_taken_seconds")).toLongLong(&timeOk);
        if (!setOk || !timeOk || !fields.contains(QStringLiteral("file"))) {
            return Response::json(
                422, {{"detail", Json::array({{{"loc", {"body", "file"}},
                                               {"msg", "set_id, time_taken_seconds and file are "
                                                       "required"}}})}});
        }
        if (fileType != "video/mp4") {
            throw HttpError(415, QStringLiteral("The recording must be video/mp4"));
        }
        if (setId == kLockedSet) {
            return Response::json(403, State::notSubscribed(QStringLiteral("Computer Operator")));
        }
        if (setId != kOpenSet) {
            throw HttpError(404, QStringLiteral("Set not found"));
        }
        State::Attempt a{s->nextAttemptId++,
                         setId,
                         QStringLiteral("processing"),
                         seconds,
                         0,
                         QStringLiteral("2026-01-05T10:30:00Z")};
        s->attempts.append(a);
        return Response::json(s->attemptJson(a));
    });

    server.on("GET", QStringLiteral("/sets/{id}"), [state](const Request &request) {
        const auto s = state(request);
        const qint64 id = request.params.value(QStringLiteral("id")).toLongLong();
        if (id == kLockedSet) {
            return Response::json(403, State::notSubscribed(QStringLiteral("Computer Operator")));
        }
        if (id != kOpenSet) {
            throw HttpError(404, QStringLiteral("Set not found"));
        }
        return Response::json(State::setDetail(id));
    });

    server.on(
        "GET", QStringLiteral("/sets/{setId}/assets/{assetId}"), [state](const Request &request) {
            const auto s = state(request);
            const qint64 setId = request.params.value(QStringLiteral("setId")).toLongLong();
            const qint64 assetId = request.params.value(QStringLiteral("assetId")).toLongLong();
            if (setId == kLockedSet) {
                return Response::json(403,
                                      State::notSubscribed(QStringLiteral("Computer Operator")));
            }
            if (setId != kOpenSet || (assetId != 8 && assetId != 9)) {
                throw HttpError(404, QStringLiteral("Asset not found"));
            }
            return Response::raw(200, assetBytes(assetId), "application/octet-stream");
        });
}

PracticalRoutes::~PracticalRoutes() = default;

void installPracticalRoutes(DevServer &server, SeedStore &store)
{
    // The state lives on in the handlers.
    PracticalRoutes routes(
        server, [&store](const Request &request) { return store.authenticate(request).toJson(); });
    // Paid orders add their plan's and their top-ups' credits to the post's dashboard.
    routes.setBoughtCredits([&store](const Json &user, qint64 postId) {
        PracticalRoutes::Credits bought;
        const qint64 userId = user.at("id").get<qint64>();
        for (const SeedOrder &o : store.catalog.orders) {
            if (o.userId != userId || o.postId != postId || o.status != QStringLiteral("paid")) {
                continue;
            }
            bought.practical += o.practical;
            bought.discussion += o.discussion;
            bought.interview += o.interview;
            const Json *post = store.catalog.post(postId);
            if (!o.planId || !post) {
                continue;
            }
            for (const Json &plan : post->at("plans")) {
                if (plan.at("id").get<qint64>() == *o.planId) {
                    bought.practical += plan.value("practicals", qint64(0));
                    bought.discussion += plan.value("discussions", qint64(0));
                    bought.interview += plan.value("interviews", qint64(0));
                }
            }
        }
        return bought;
    });
    // A marked session of the post used its credit; one that ended on a fault gave it back.
    routes.setUsedSessions([&store](const Json &user, qint64 postId) {
        const qint64 userId = user.at("id").get<qint64>();
        const auto marked = [userId, postId](const Json &records) {
            return qint64(std::count_if(records.begin(), records.end(), [&](const Json &r) {
                return r.value("user_id", qint64(0)) == userId &&
                       r.value("post_id", Json()) == Json(postId) &&
                       r.value("status", std::string()) == "completed";
            }));
        };
        PracticalRoutes::Credits used;
        used.interview = marked(store.catalog.interviews);
        used.discussion = marked(store.catalog.discussions);
        return used;
    });
}

void PracticalRoutes::setBoughtCredits(BoughtCredits bought)
{
    m_state->boughtCredits = std::move(bought);
}

void PracticalRoutes::setUsedSessions(UsedSessions used)
{
    m_state->usedSessions = std::move(used);
}

void PracticalRoutes::setPollsUntilGraded(int polls)
{
    m_state->pollsUntilGraded = polls;
}

QByteArray PracticalRoutes::assetBytes(qint64 assetId)
{
    // Deterministic bytes of a recognisable size per asset.
    QByteArray bytes;
    const int size = assetId == 8 ? 4096 : 70000;
    bytes.reserve(size);
    for (int i = 0; i < size; ++i) {
        bytes.append(char((i * 31 + assetId) & 0xff));
    }
    return bytes;
}

QMap<QString, QByteArray> PracticalRoutes::lastUpload() const
{
    return m_state->lastUpload;
}

} // namespace dev
