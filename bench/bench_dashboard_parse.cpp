// Reading a large dashboard answer into records must cost no more than twice a bare parse of
// the same bytes. Both are measured side by side in this run; the program fails over budget.
#include "budget_reporter.h"
#include "data/json_readers.h"
#include "data/models.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr double kBudget = 2.0;

Json attemptBrief(int id, const char *status)
{
    return {{"id", id}, {"status", status}, {"score", 31.5}, {"at", "2025-01-05T10:30:00Z"}};
}

// About 1 MB: many posts with their sets and attempts, a long activity list, exams and mastery.
std::string makeDashboard()
{
    Json posts = Json::array();
    for (int p = 0; p < 110; ++p) {
        Json sets = Json::array();
        for (int s = 0; s < 12; ++s) {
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

const std::string &payload()
{
    static const std::string bytes = makeDashboard();
    return bytes;
}

void BM_BareParse(benchmark::State &state)
{
    const std::string &bytes = payload();
    for (auto _ : state) {
        Json json = Json::parse(bytes);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(state.iterations() * qint64(bytes.size()));
}

void BM_DashboardRecords(benchmark::State &state)
{
    const std::string &bytes = payload();
    for (auto _ : state) {
        Dashboard dashboard = Dashboard::fromJson(jsonread::parse(bytes));
        benchmark::DoNotOptimize(dashboard);
    }
    state.SetBytesProcessed(state.iterations() * qint64(bytes.size()));
}

BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DashboardRecords)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("dashboard answer: %zu bytes\n", payload().size());
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.time("BM_BareParse/min_time:1.000");
    const double records = reporter.time("BM_DashboardRecords/min_time:1.000");
    if (bare <= 0.0 || records <= 0.0) {
        std::printf("budget not checked: a benchmark was filtered out\n");
        return 0;
    }
    const double ratio = records / bare;
    std::printf("records / bare parse = %.2f (budget %.1f)\n", ratio, kBudget);
    return ratio <= kBudget ? 0 : 1;
}
