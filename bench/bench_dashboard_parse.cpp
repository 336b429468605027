// Reading a dashboard answer into records may cost at most 1.5 times a raw parse of the same
// bytes. The two alternate within one run, batch by batch, so that a change of load hits both
// alike; the verdict is the median of the rounds' ratios. Two answers: a stress case of about
// 1 MB and the development backend's own seeded dashboard. The program fails over budget.
#include "data/json_readers.h"
#include "data/practical_records.h"
#include "dev_server.h"
#include "figures.h"
#include "routes_practical.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace zp;

namespace {

// Runs one comparison over two answers that main builds once, before timing starts. Each is held
// in a Case and registered with a pointer to it; the benchmark body then times rawParse and
// readRecords through perCall, so both sides go through the same loop and clock. The verdict does
// not come from the library's own timings: the body works out the ratio itself and leaves a
// failure in g_overBudget, which main turns into the exit status.
constexpr double kBudget = 1.5;
// Odd, so the sorted ratios have one middle value. Rounds 0 to 30 put the records first 16 times
// and the raw parse first 15 times.
constexpr int kRounds = 31;
// Each batch runs about this long, far above the clock's grain and a scheduler's slice.
constexpr double kBatchSeconds = 0.02;

// Starts false and is only ever set to true, so one failing case fails the program whatever the
// other gives.
bool g_overBudget = false;

// The short attempt object that each set holds twice, as latest_attempt and latest_result; only
// the id and the status differ.
Json attemptBrief(int id, const char *status)
{
    return {{"id", id}, {"status", status}, {"score", 31.5}, {"at", "2025-01-05T10:30:00Z"}};
}

// About 1 MB: many posts with their sets and attempts, a long activity list, exams and mastery.
std::string makeDashboard()
{
    Json posts = Json::array();
    // 110 posts of 12 sets make 1,320 set objects, each with two attempts nested inside, so most
    // of the bytes sit a few levels deep.
    for (int p = 0; p < 110; ++p) {
        Json sets = Json::array();
        for (int s = 0; s < 12; ++s) {
            // Unique as long as a post has at most 100 sets: post 3, set 7 gives 307, and its
            // attempts below get 3070 and 3069.
            const int id = p * 100 + s;
            sets.push_back({{"id", id},
                            {"title", "Practice set " + std::to_string(id) + " — फाइल र पत्र"},
                            {"position", s},
                            {"time_limit_seconds", 2700},
                            {"task_count", 6},
                            {"max_score", 50},
                            {"categories", Json::array({"windows", "word", "excel", "powerpoint"})},
                            {"locked", s % 3 == 0},
                            {"best_score", 41.5},
                            {"attempts", s},
                            {"latest_attempt", attemptBrief(id * 10, "processing")},
                            {"latest_result", attemptBrief(id * 10 - 1, "completed")}});
        }
        posts.push_back(
            {{"id", p},
             {"slug", "post-" + std::to_string(p)},
             {"name", "Computer Operator " + std::to_string(p)},
             {"description", std::string(300, 'd')},
             {"level", "Fifth"},
             {"commission", "Lok Sewa Aayog"},
             {"min_qualification", "Plus two"},
             {"job_details", std::string(400, 'j')},
             {"has_syllabus", true},
             {"interview_only", p % 5 == 0},
             {"interview_language", p % 2 ? "en" : "ne"},
             {"subscribed", p % 2 == 0},
             {"expires_at", "2026-06-01T00:00:00Z"},
             {"days_left", 40},
             {"computer_test_date", "2026-03-04"},
             {"computer_test_end_date", "2026-03-06"},
             {"interview_date", "2026-04-01"},
             {"interview_days", 3},
             {"plans", Json::array({{{"id", 1}, {"name", "Full"}, {"price_npr", 1500}},
                                    {{"id", 2}, {"name", "Lite"}, {"price_npr", 900}}})},
             {"sets", sets}});
    }
    Json recent = Json::array();
    for (int i = 0; i < 1500; ++i) {
        recent.push_back({{"kind", "practical"},
                          {"title", "Practice set " + std::to_string(i)},
                          {"score", 30 + i % 20},
                          {"at", "2025-01-05T10:30:00+05:45"},
                          {"attempt_id", 5000 + i},
                          {"set_id", i}});
    }
    Json upcoming = Json::array();
    Json subscriptions = Json::array();
    Json mastery = Json::array();
    // Three separate lists are filled in one loop, 200 entries each. An index divisible by 3 gives
    // a computer test, the others an interview.
    for (int i = 0; i < 200; ++i) {
        upcoming.push_back({{"post_id", i},
                            {"post_name", "Post " + std::to_string(i)},
                            {"kind", i % 3 ? "interview" : "computer"},
                            {"date", "2026-03-04"},
                            {"end_date", "2026-03-06"},
                            {"days_until", i},
                            {"running", false},
                            {"subscribed", true}});
        subscriptions.push_back({{"post_id", i},
                                 {"post_name", "Post " + std::to_string(i)},
                                 {"expires_at", "2026-06-01T00:00:00Z"},
                                 {"days_left", 40}});
        mastery.push_back({{"category", "skill-" + std::to_string(i)},
                           {"label", "Skill " + std::to_string(i)},
                           {"percent", 12.5},
                           {"attempts", i}});
    }
    // The list mixes nested objects, arrays and one null (discussions), so the reader also meets a
    // key that is present without a value.
    const Json dashboard = {
        {"user",
         {{"id", 5},
          {"email", "sita@example.com"},
          {"full_name", "Sita Rai"},
          {"role", "student"}}},
        {"active_post_id", 12},
        {"interviews", {{"total", 3}, {"used", 1}, {"remaining", 2}}},
        {"practicals", {{"total", 10}, {"used", 4}, {"remaining", 6}}},
        {"discussions", Json()},
        {"subscriptions", subscriptions},
        {"mastery", mastery},
        {"discussion_mastery",
         {{"category", "discussion"}, {"label", "Discussion"}, {"percent", 5}, {"attempts", 1}}},
        {"posts", posts},
        {"recent", recent},
        {"upcoming", upcoming},
        {"typing", Json::array({{{"language", "nepali"}, {"label", "Nepali"}, {"attempts", 3}}})}};
    return dashboard.dump();
}

// The development backend's answer to GET /me/dashboard, as the client receives it.
std::string seededDashboard()
{
    // Declared before the routes, which are built on it, so it is destroyed after them.
    dev::DevServer server;
    dev::PracticalRoutes routes(server);
    if (!server.listen()) {
        return {};
    }
    QNetworkAccessManager network;
    // The path starts with a slash, so resolving keeps the server's scheme, host and port and
    // replaces just the path.
    QNetworkRequest request(server.url().resolved(QUrl(QStringLiteral("/me/dashboard"))));
    request.setRawHeader("Authorization", "Bearer bench");
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    // Connecting after get() misses nothing, since the reply finishes from the event loop, which
    // first runs in exec() below.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    // This only schedules the deletion, so error() can still be read on the next line. An HTTP
    // error status counts as an error too and gives an empty string, as a failed listen() does.
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError ? body.toStdString() : std::string();
}

// Empty bytes mean that no answer was obtained; the benchmark checks for that before it parses.
struct Case {
    const char *name;
    std::string bytes;
};

// The floor: builds the whole tree and frees it on return, so freeing is part of the measured
// time. DoNotOptimize keeps the compiler from dropping a result nobody reads.
void rawParse(const std::string &bytes)
{
    Json json = Json::parse(bytes);
    benchmark::DoNotOptimize(json);
}

// The client's path: parse, then convert. The temporary tree is freed at the end of the first
// statement and the records on return, so this side pays for its clean-up as the raw side does.
void readRecords(const std::string &bytes)
{
    Dashboard dashboard = Dashboard::fromJson(jsonread::parse(bytes));
    benchmark::DoNotOptimize(dashboard);
}

// Seconds per call of a batch of `count` calls.
template <class Call> double perCall(Call call, const std::string &bytes, int count)
{
    // The clock is read around the whole batch, not around each call, so its grain is spread over
    // all of them. The count must be at least 1, as it is also the divisor.
    return zp::bench::secondsOf([&] {
               for (int i = 0; i < count; ++i)
                   call(bytes);
           }) /
           count;
}

void BM_RecordsAgainstRawParse(benchmark::State &state, const Case *c)
{
    if (c->bytes.empty()) {
        state.SkipWithError("no answer to read");
        // SkipWithError alone would not change the exit status, so a missing answer is recorded as
        // a failure here.
        g_overBudget = true;
        return;
    }
    // Warm both up, and size the batches from the slower side.
    readRecords(c->bytes);
    rawParse(c->bytes);
    // Three calls give the estimate. At 4 ms a call, 0.02 / 0.004 makes batches of 5; at 30 ms the
    // quotient truncates to 0 and max() lifts it to 1.
    const int count = std::max(1, int(kBatchSeconds / perCall(readRecords, c->bytes, 3)));
    std::vector<double> raw, records, ratios;
    // Registered with one iteration, so this body runs once and the rounds inside do the
    // repeating.
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // Which side goes first alternates too.
            double r = 0, d = 0;
            if (round % 2) {
                r = perCall(rawParse, c->bytes, count);
                d = perCall(readRecords, c->bytes, count);
            } else {
                d = perCall(readRecords, c->bytes, count);
                r = perCall(rawParse, c->bytes, count);
            }
            raw.push_back(r);
            records.push_back(d);
            // Dividing within the round cancels load that slows both sides: 5 ms over 4 ms and 10
            // ms over 8 ms both give 1.25. The raw and records lists serve only the displayed
            // times.
            ratios.push_back(d / r);
        }
    }
    const double ratio = zp::bench::median(ratios);
    state.counters["raw_ms"] = zp::bench::median(raw) * 1e3;
    state.counters["records_ms"] = zp::bench::median(records) * 1e3;
    state.counters["ratio"] = ratio;
    const std::string floor =
        zp::bench::format("raw ordered_json parse %.3f ms", zp::bench::median(raw) * 1e3) +
        zp::bench::format(", records %.3f ms", zp::bench::median(records) * 1e3) + " (" +
        std::to_string(c->bytes.size()) + " bytes)";
    if (!zp::bench::report(
            {std::string("records / raw parse, ") + c->name, ratio, "x", kBudget, true, floor})) {
        g_overBudget = true;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before seededDashboard() runs, which needs an application object for its event
    // loop and network access.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Static, because the registered benchmarks keep only a pointer and read the bytes later, in
    // RunSpecifiedBenchmarks().
    static const Case stress{"stress", makeDashboard()};
    static const Case seeded{"seeded", seededDashboard()};
    // The fixed single iteration stops the library from choosing its own count and repeating all
    // 31 rounds.
    benchmark::RegisterBenchmark("BM_RecordsAgainstRawParse/stress", BM_RecordsAgainstRawParse,
                                 &stress)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RecordsAgainstRawParse/seeded", BM_RecordsAgainstRawParse,
                                 &seeded)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_overBudget ? 1 : 0;
}
