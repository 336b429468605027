// Feeds arbitrary bytes to every record reader of the backend answers: whatever arrives, a
// reader returns a record or throws JsonParseError, and nothing crashes, hangs or leaks.
#include "data/api_failure.h"
#include "data/auth_user.h"
#include "data/catalog_records.h"
#include "data/json_readers.h"
#include "data/live_records.h"
#include "data/practical_records.h"
#include "data/session_records.h"
#include "data/shop_records.h"
#include "data/typing_records.h"
#include "data/update_records.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace zp;

namespace {

template <class T> void tryRead(const Json &json)
{
    try {
        (void)T::fromJson(json);
    } catch (const JsonParseError &) {
    }
}

template <class F> void attempt(const F &read)
{
    try {
        read();
    } catch (const JsonParseError &) {
    }
}

void readAll(const Json &json)
{
    tryRead<PracticalAttempt>(json);
    tryRead<AttemptProgress>(json);
    tryRead<ProgressTask>(json);
    tryRead<SubtaskResult>(json);
    tryRead<SetDetail>(json);
    tryRead<SetTask>(json);
    tryRead<Dashboard>(json);
    tryRead<TypingProgress>(json);
    tryRead<UpcomingExam>(json);
    tryRead<RecentActivity>(json);
    tryRead<PostPackage>(json);
    tryRead<AttemptBrief>(json);
    tryRead<SetSummary>(json);
    tryRead<PlanInfo>(json);
    tryRead<MasteryItem>(json);
    tryRead<QuotaItem>(json);
    tryRead<AuthUser>(json);
    tryRead<OtpSent>(json);
    tryRead<AuthResult>(json);
    // Live sessions; the interview record's getters read "metrics" only when called.
    try {
        const InterviewRecord record = InterviewRecord::fromJson(json);
        attempt([&record] { (void)record.answers(); });
        attempt([&record] { (void)record.reviews(); });
        attempt([&record] { (void)record.criteria(); });
        attempt([&record] { (void)record.scoreNotes(); });
        attempt([&record] { (void)record.improvements(); });
        attempt([&record] { (void)record.strengths(); });
        attempt([&record] { (void)record.summary(); });
    } catch (const JsonParseError &) {
    }
    attempt([&json] { (void)parseCriteria(json); });
    attempt([&json] { (void)parseAnswerReviews(json); });
    attempt([&json] { (void)DiscussionScores::tryParse(json); });
    tryRead<InterviewTurn>(json);
    tryRead<InterviewScores>(json);
    tryRead<AnswerReview>(json);
    tryRead<Persona>(json);
    tryRead<Participant>(json);
    tryRead<DiscussionRecord>(json);
    tryRead<DiscussionTurn>(json);
    tryRead<DiscussionFeedback>(json);
    tryRead<Participation>(json);
    tryRead<AspectCoverage>(json);
    tryRead<ContributionReview>(json);
    tryRead<SystemCheckReport>(json);
    tryRead<SupportInfo>(json);
    tryRead<CheckItem>(json);
    // Shop, notices and update.
    tryRead<UpdateInfo>(json);
    tryRead<OrderInfo>(json);
    tryRead<PayStart>(json);
    tryRead<ManualPayInfo>(json);
    tryRead<PaymentNotice>(json);
    tryRead<AppNotice>(json);
    tryRead<HelpVideos>(json);
    tryRead<CatalogPost>(json);
    tryRead<SyllabusLink>(json);
    tryRead<CatalogYou>(json);
    tryRead<PlanOffer>(json);
    tryRead<TopupOffer>(json);
    tryRead<CatalogPostDetail>(json);
    // Typing.
    tryRead<TypingPostGroup>(json);
    tryRead<TypingSetSummary>(json);
    tryRead<TypingSetDetail>(json);
    tryRead<TypingBand>(json);
    tryRead<TypingDiffWord>(json);
    tryRead<TypingAttemptBrief>(json);
    tryRead<TypingAttempt>(json);
}

constexpr int kEntriesRead = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    // Error answers go through the failure mapping with any status.
    HttpFailure failure;
    failure.kind = FailureKind::badResponse;
    failure.status = size > 0 ? 400 + data[0] % 200 : 500;
    failure.body = QByteArray(bytes.data(), qsizetype(bytes.size()));
    (void)api_failure::toApiException(failure);

    Json json;
    try {
        json = jsonread::parse(bytes);
    } catch (const JsonParseError &) {
        return 0;
    }
    readAll(json);
    // A list answer, and each entry of an object, as records of their own. The first entries
    // reach every reader; the rest of a long list would only repeat them, slowly.
    if (json.is_array() || json.is_object()) {
        int entries = 0;
        for (const Json &entry : json) {
            if (++entries > kEntriesRead) {
                break;
            }
            readAll(entry);
        }
    }
    // The value readers on their own.
    try {
        (void)jsonread::day(json);
    } catch (const JsonParseError &) {
    }
    try {
        (void)jsonread::time(json);
    } catch (const JsonParseError &) {
    }
    try {
        (void)jsonread::whole(json);
    } catch (const JsonParseError &) {
    }
    return 0;
}
