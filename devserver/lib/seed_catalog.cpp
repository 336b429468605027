/*
 * Keeps the demo's seed data as JSON text and builds a SeedCatalog from it: the constructor parses
 * the texts, turns the relative dates in three of the lists into real ones, and adds two orders
 * and a graded attempt. The lookups hand out pointers into the catalogue's own lists, and review()
 * changes a waiting order through one of them, while limited() and ownedBy() build new lists and
 * leave their source alone. The toJson() and fromJson() of orders and attempts are pairs, so a key
 * changed in one must change in the other.
 */
#include "seed_catalog.h"

#include "typing_marks.h"

#include <QDateTime>
#include <QRegularExpression>

namespace dev {

namespace {

// Malformed text throws, so a slip in a seed stops the catalogue's construction instead of leaving
// a list empty.
Json parse(const char *text)
{
    return Json::parse(text);
}

// Dates such as "@+12" stand for days from the catalogue's `now` and are replaced by
// placeInTime(); a null date stays null. "from_price_npr" and "plan_count" repeat what "plans"
// says and nothing here derives them, so they must be changed together: post 12 has plans at 1500
// and 3500, hence 1500 and 2. Post 15 sells no plan, hence null and 0. Some posts leave a key out
// where others set it to null, so readers have to cope with both.
const char kPosts[] = R"([
 {"id": 12, "slug": "computer-operator", "name": "Computer Operator",
  "description": "Practical computer test, typing, group discussion and interview.",
  "level": "Fifth level", "commission": "Central", "interview_only": false,
  "has_discussion": true, "interview_language": "ne",
  "computer_test_date": "@+12", "computer_test_end_date": "@+14",
  "interview_date": "@+55", "interview_end_date": null,
  "discussion_date": "@+40", "discussion_end_date": "@+41",
  "from_price_npr": 1500, "plan_count": 2,
  "min_qualification": "Class 12 with a computer course",
  "job_details": "Office work on Windows, Word, Excel and e-mail.",
  "has_syllabus": true,
  "syllabus_files": [{"label": "Syllabus 2083", "url": "https://example.com/syllabus-co.pdf"}],
  "contents": [
   {"key": "practical", "label": "Practical sets", "detail": "Word, Excel, PowerPoint"},
   {"key": "typing-english", "label": "English typing", "detail": null},
   {"key": "typing-nepali", "label": "Nepali typing", "detail": "Unicode and Preeti"},
   {"key": "discussion", "label": "Group discussion"},
   {"key": "interview", "label": "Mock interview"}],
  "plans": [
   {"id": 31, "name": "Starter", "price_npr": 1500, "interviews": 1, "practicals": 5,
    "discussions": 0, "valid_days": 90},
   {"id": 32, "name": "Complete", "price_npr": 3500, "interviews": 3, "practicals": 10,
    "discussions": 2, "valid_days": 90}],
  "topups": [
   {"kind": "practical", "price_npr": 200, "min_qty": 1},
   {"kind": "discussion", "price_npr": 400, "min_qty": 1},
   {"kind": "interview", "price_npr": 500, "min_qty": 1}],
  "gateways": ["esewa", "khalti", "manual"]},
 {"id": 7, "slug": "nayab-subba", "name": "Nayab Subba",
  "description": "Interview preparation.", "level": "Non-gazetted first class",
  "commission": "Central", "interview_only": true, "has_discussion": false,
  "interview_language": "en",
  "computer_test_date": null, "interview_date": "@+30", "interview_end_date": "@+32",
  "from_price_npr": 1000, "plan_count": 1, "min_qualification": "Bachelor's degree",
  "job_details": null, "has_syllabus": false, "syllabus_files": [],
  "contents": [{"key": "interview", "label": "Mock interview"}],
  "plans": [{"id": 41, "name": "Interview pack", "price_npr": 1000, "interviews": 3,
             "valid_days": 60}],
  "topups": [{"kind": "interview", "price_npr": 450, "min_qty": 2}],
  "gateways": ["esewa", "manual"]},
 {"id": 15, "slug": "kharidar", "name": "Kharidar",
  "description": "Computer test, typing and interview.", "level": "Non-gazetted second class",
  "commission": "Bagmati", "interview_only": false, "has_discussion": true,
  "interview_language": "ne",
  "computer_test_date": "@+75", "interview_date": null, "discussion_date": null,
  "from_price_npr": null, "plan_count": 0, "has_syllabus": true,
  "syllabus_files": [{"label": "Syllabus", "url": "https://example.com/kharidar.pdf"}],
  "contents": [{"key": "practical", "label": "Practical sets"},
               {"key": "typing-nepali", "label": "Nepali typing"}],
  "plans": [],
  "topups": [{"kind": "practical", "price_npr": 250}],
  "gateways": ["khalti", "manual"]}
])";

// These texts do not pass through placeInTime(), so a relative date written here would reach the
// screen as it stands. Notices 2 and 4 are tied to post 12 by "post_id"; the others carry no such
// key.
const char kNotices[] = R"([
 {"id": 1, "message": "Results of the December mock test are out.", "level": "success",
  "link_label": "See results", "link_url": "https://example.com/results",
  "screens": ["dashboard", "catalog", "posts"]},
 {"id": 2, "message": "Bring your admit card and a photo ID to the computer test.",
  "level": "reminder", "link_label": null, "link_url": null,
  "screens": ["dashboard", "typing", "practical", "post"], "post_id": 12},
 {"id": 3, "message": "Payments by eSewa are delayed today.", "level": "warning",
  "screens": ["checkout"]},
 {"id": 4, "message": "Panels now ask about the new local government act.", "level": "info",
  "screens": ["interview", "discussion"], "post_id": 12}
])";

const char kHelp[] = R"({
 "getting_started": "https://video.example.com/getting-started",
 "practical": "https://video.example.com/practical",
 "typing": "https://video.example.com/typing",
 "interview": "https://video.example.com/interview",
 "discussion": "https://video.example.com/discussion"
})";

// The picture addresses are paths without a host, unlike the full addresses in kHelp.
const char kManual[] = R"({
 "note": "Pay to the account below and keep the receipt; an admin checks each transfer.",
 "qr": [{"label": "Wallet", "url": "/static/qr/wallet.png"},
        {"label": "Bank transfer", "url": "/static/qr/bank.png"}]
})";

// Kept newest first by hand, as nothing here sorts: 71 began 16 days ago, 70 began 27. The figures
// agree with each other and should stay so: 10:00 to 10:18 is 1080 seconds, and a review's score
// is ten times the mean of its four marks, so 8, 7, 6, 7 give 70 and 3, 2, 4, 4 give 32.5.
// Interview 70 shows a session broken off, with null for its end, score and metrics.
const char kInterviews[] = R"([
 {"id": 71, "user_id": 1, "post_id": 12, "language": "ne", "status": "completed",
  "started_at": "@-16T10:00", "ended_at": "@-16T10:18",
  "duration_seconds": 1080, "overall_score": 51, "content_score": 50,
  "composure_score": 75, "fluency_score": 68.5,
  "metrics": {"criteria": {"knowledge": 45, "relevance": 55, "clarity": 50, "expression": 55},
              "summary": "Calm and clear; give more examples.",
              "strengths": ["Clear answers", "Good eye on local services"],
              "improvements": ["Use examples from your own district"],
              "score_notes": ["Short answers were marked down on knowledge."],
              "panel": [{"key": "chair", "name": "Dr. Hari Prasad", "title": "Chair"}],
              "reviews": [{"no": 1, "question": "Why this post?", "relevance": 8,
                           "knowledge": 7, "clarity": 6, "expression": 7, "score": 70,
                           "expected_points": ["Public service", "Skills for the post"],
                           "points_covered": 1, "did_not_know": false,
                           "comment": "Good, but say what you bring to the office."},
                          {"no": 2, "question": "", "relevance": 3, "knowledge": 2,
                           "clarity": 4, "expression": 4, "score": 32.5, "expected_points": [],
                           "points_covered": 0, "did_not_know": true, "comment": ""}],
              "avg_words_per_minute": 118, "filler_words": 4},
  "transcript": [{"role": "panel", "text": "Why this post?", "persona_name": "Dr. Hari Prasad"},
                 {"role": "candidate", "text": "To serve the public."},
                 {"role": "panel", "text": "What is the role of a ward office?"},
                 {"role": "candidate", "text": "I am not sure."}]},
 {"id": 70, "user_id": 1, "post_id": null, "language": "en", "status": "abandoned",
  "started_at": "@-27T08:00", "ended_at": null, "duration_seconds": 95,
  "overall_score": null, "metrics": null, "transcript": []}
])";

// Newest first, like the interviews. The figures agree here too: 11:00 to 11:25 is 1500 seconds,
// the marks 7, 6, 7, 6 give a score of 65, and 180 of 180 + 900 seconds is a talk share of 0.17.
// The abandoned discussion 80 leaves out its end, duration, score and metrics altogether, where
// interview 70 has nulls.
const char kDiscussions[] = R"([
 {"id": 81, "user_id": 1, "post_id": 12, "language": "ne",
  "topic_title": "Digital services in local government", "status": "completed",
  "started_at": "@-12T11:00", "ended_at": "@-12T11:25",
  "duration_seconds": 1500, "overall_score": 71,
  "transcript": [{"role": "chair", "name": "Moderator", "text": "Please begin.",
                  "phase": "opening"},
                 {"role": "member", "name": "Ram Thapa", "text": "Most wards still use paper."},
                 {"role": "you", "name": "Sita Sharma", "text": "Services should be online."}],
  "metrics": {"scores": {"overall": 71, "content": 70, "fluency": 66, "interaction": 62.5,
                         "participation": 75, "composure": 80},
              "summary": "Good points; build on others more.",
              "strengths": ["Relevant points"], "improvements": ["Build on others"],
              "criteria": {"knowledge": 60, "relevance": 70, "clarity": 70, "expression": 60},
              "contributions": [{"no": 1, "aspect": "access", "said": "Services online.",
                                 "relevance": 7, "knowledge": 6, "clarity": 7, "expression": 6,
                                 "score": 65, "expected_points": ["Internet reach", "Training"],
                                 "points_covered": 1, "added_new_point": true,
                                 "comment": "Say who is left out."}],
              "coverage": [{"aspect": "access", "you": true, "group": true},
                           {"aspect": "cost", "you": false, "group": true},
                           {"aspect": "privacy", "you": false, "group": false}],
              "missed_points": ["Data privacy"],
              "model_contribution": "Put the ward services online, and keep a help desk.",
              "participation": {"contributions": 1, "substantive": 1, "final_remark": true,
                                "voluntary": 1, "your_seconds": 180, "others_seconds": 900,
                                "talk_share": 0.17},
              "metrics": {"avg_words_per_minute": 121.5, "filler_words": 2}}},
 {"id": 80, "user_id": 1, "post_id": null, "language": "en", "topic_title": null,
  "status": "abandoned", "started_at": "@-19T15:00", "transcript": []}
])";

// Task marks add up to the set's total; the sets belong to post 12, the second outside its plans.
const char kPracticalSets[] = R"([
 {"id": 3, "post_id": 12, "position": 1, "title": "Files and letters",
  "description": "Folders, a letter in Word and a small table.", "time_limit_seconds": 2700,
  "max_score": 50, "locked": false,
  "tasks": [
   {"id": "t1", "number": 1, "category": "windows", "title": "Folders",
    "instructions": "Create a folder named Reports on the Desktop.", "max_points": 10,
    "awarded": 10, "evidence": "The folder Reports appears on the Desktop."},
   {"id": "t2", "number": 2, "category": "word", "title": "Letter",
    "instructions": "Type the letter in letter.docx and save it in Reports.", "max_points": 25,
    "awarded": 14, "evidence": "The letter was saved under another name."},
   {"id": "t3", "number": 3, "category": "excel", "title": "Marks table",
    "instructions": "Total the marks in marks.xlsx and save it in Reports.", "max_points": 15,
    "awarded": 12.5, "evidence": "The totals are right; the sheet keeps its old name."}],
  "assets": [{"id": 8, "filename": "letter.docx"}, {"id": 9, "filename": "marks.xlsx"}],
  "feedback": "Good work on the folders; check file names."},
 {"id": 4, "post_id": 12, "position": 2, "title": "Spreadsheets and slides",
  "description": "A budget sheet and three slides.", "time_limit_seconds": 2700,
  "max_score": 50, "locked": true,
  "tasks": [
   {"id": "t1", "number": 1, "category": "excel", "title": "Budget",
    "instructions": "Fill the budget in budget.xlsx.", "max_points": 30, "awarded": 22,
    "evidence": "Two formulas refer to the wrong rows."},
   {"id": "t2", "number": 2, "category": "powerpoint", "title": "Slides",
    "instructions": "Make three slides from slides.pptx.", "max_points": 20, "awarded": 15,
    "evidence": "The third slide has no title."}],
  "assets": [{"id": 10, "filename": "budget.xlsx"}, {"id": 11, "filename": "slides.pptx"}],
  "feedback": "Check the formulas' ranges."}
])";

} // namespace

// "failed" is not among these, because such an order can still be paid again. "rejected" is,
// although a new receipt takes the order back to "awaiting_review", so a settled order may still
// change.
bool SeedOrder::settled() const
{
    return status == QStringLiteral("paid") || status == QStringLiteral("cancelled") ||
           status == QStringLiteral("rejected");
}

namespace {

// A missing key and a null both come back as no value; anything else that is not a string throws.
std::optional<QString> optText(const Json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Throws when the key is missing and also when its value is null or not a string.
QString reqText(const Json &j, const char *key)
{
    return QString::fromStdString(j.at(key).get<std::string>());
}

// A missing key throws, but text that is not a date gives an invalid QDateTime without any error.
// The "Z" that timeText() writes makes the result UTC.
QDateTime moment(const Json &j, const char *key)
{
    return QDateTime::fromString(reqText(j, key), Qt::ISODate);
}

} // namespace

// The result includes the payment token, which opens the order's payment pages, so it is a form
// for storage and not for replies.
Json SeedOrder::toJson() const
{
    // Both arms of the plan_id choice are wrapped in Json because a conditional expression needs
    // one common type.
    return Json{{"public_id", publicId.toStdString()},
                {"user_id", userId},
                {"post_id", postId},
                {"plan_id", planId ? Json(*planId) : Json(nullptr)},
                {"practical", practical},
                {"discussion", discussion},
                {"interview", interview},
                {"summary", summary.toStdString()},
                {"amount_npr", amountNpr},
                {"status", status.toStdString()},
                {"gateway", textOrNull(gateway)},
                {"note", textOrNull(note)},
                {"created_at", createdAt.toStdString()},
                {"paid_at", textOrNull(paidAt)},
                {"notice_seen", noticeSeen},
                {"pay_token", payToken.toStdString()},
                {"receipt_bytes", receiptBytes}};
}

// Only "gateway", "note" and "paid_at" may be missing, since optText() reads absence as no value.
// "plan_id" may be null, but its key has to be there.
SeedOrder SeedOrder::fromJson(const Json &j)
{
    SeedOrder o;
    o.publicId = reqText(j, "public_id");
    o.userId = j.at("user_id").get<qint64>();
    o.postId = j.at("post_id").get<qint64>();
    if (!j.at("plan_id").is_null())
        o.planId = j.at("plan_id").get<qint64>();
    o.practical = j.at("practical").get<qint64>();
    o.discussion = j.at("discussion").get<qint64>();
    o.interview = j.at("interview").get<qint64>();
    o.summary = reqText(j, "summary");
    o.amountNpr = j.at("amount_npr").get<qint64>();
    o.status = reqText(j, "status");
    o.gateway = optText(j, "gateway");
    o.note = optText(j, "note");
    o.createdAt = reqText(j, "created_at");
    o.paidAt = optText(j, "paid_at");
    o.noticeSeen = j.at("notice_seen").get<bool>();
    o.payToken = reqText(j, "pay_token");
    o.receiptBytes = j.at("receipt_bytes").get<qint64>();
    return o;
}

// Times are written in whole seconds, so any milliseconds are lost when an attempt is stored and
// read back.
Json SeedPracticalAttempt::toJson() const
{
    return Json{
        {"id", id},
        {"user_id", userId},
        {"set_id", setId},
        {"status", status.toStdString()},
        {"time_taken_seconds", timeTakenSeconds},
        {"recording_bytes", recordingBytes},
        {"created_at", timeText(createdAt).toStdString()},
        {"grading_started", timeText(gradingStarted).toStdString()},
        {"evaluated_at", evaluatedAt ? Json(timeText(*evaluatedAt).toStdString()) : Json(nullptr)},
        {"polls", polls}};
}

SeedPracticalAttempt SeedPracticalAttempt::fromJson(const Json &j)
{
    SeedPracticalAttempt a;
    a.id = j.at("id").get<qint64>();
    a.userId = j.at("user_id").get<qint64>();
    a.setId = j.at("set_id").get<qint64>();
    a.status = reqText(j, "status");
    a.timeTakenSeconds = j.at("time_taken_seconds").get<qint64>();
    // The one key with a fallback: a file without it still loads, and the size then reads as not
    // known.
    a.recordingBytes = j.value("recording_bytes", qint64(-1));
    a.createdAt = moment(j, "created_at");
    a.gradingStarted = moment(j, "grading_started");
    // Null means the attempt has not been evaluated; as in an order's plan_id, the key itself is
    // required.
    if (!j.at("evaluated_at").is_null())
        a.evaluatedAt = moment(j, "evaluated_at");
    a.polls = j.at("polls").get<int>();
    return a;
}

// Members are initialised in the order the struct declares them, not in the order of this list.
// typingAttempts is made from typingSets, so typingSets must stay declared before it.
SeedCatalog::SeedCatalog(const QDateTime &now)
    : posts(parse(kPosts)), notices(parse(kNotices)), help(parse(kHelp)),
      manualPayment(parse(kManual)), typingSets(seedTypingSets()),
      typingAttempts(seedTypingAttempts(typingSets, now)), interviews(parse(kInterviews)),
      discussions(parse(kDiscussions)), practicalSets(parse(kPracticalSets))
{
    // Only the lists parsed from texts with "@" dates need this; the typing attempts are given
    // `now` directly. A new seed text with relative dates has to be added to this loop.
    for (Json *seeds : {&posts, &interviews, &discussions})
        placeInTime(*seeds, now);
    // Gives a full hour on a UTC calendar day, whatever the time of day in `now`: on 20 March,
    // daysAgo(3, 8) is 17 March, 08:00 UTC.
    const auto daysAgo = [&now](int days, int hour) {
        return QDateTime(now.toUTC().date().addDays(-days), QTime(hour, 0), Qt::UTC);
    };

    // The candidate's plan of post 12, paid when the subscription began: 40 of its 90 days left.
    SeedOrder plan;
    // The seeded numbers 0999 and 1000 lie just below nextOrder, which starts at 1001.
    plan.publicId = QStringLiteral("ORD-0999");
    plan.userId = 1;
    plan.postId = 12;
    // Plan 32 is the "Complete" plan of post 12 in kPosts, and the amount below is its price. The
    // three quantities stay 0, as what the plan includes is listed there.
    plan.planId = 32;
    plan.summary = QStringLiteral("Computer Operator: Complete plan");
    plan.amountNpr = 3500;
    plan.status = QStringLiteral("paid");
    plan.gateway = QStringLiteral("esewa");
    plan.createdAt = timeText(daysAgo(50, 8));
    plan.paidAt = timeText(daysAgo(50, 8).addSecs(120));
    // The notice of this old payment counts as seen, the opposite of what review() sets after a
    // new verdict.
    plan.noticeSeen = true;
    orders.push_back(plan);

    // A manual transfer of the candidate that an admin still has to review.
    SeedOrder waiting;
    waiting.publicId = QStringLiteral("ORD-1000");
    waiting.userId = 1;
    waiting.postId = 12;
    // A top-up without a plan, so planId stays empty. One interview at post 12's top-up price of
    // 500 gives the amount below.
    waiting.interview = 1;
    waiting.summary = QStringLiteral("Computer Operator: 1 mock interview");
    waiting.amountNpr = 500;
    // The one status review() acts on; paidAt stays empty until the order is approved.
    waiting.status = QStringLiteral("awaiting_review");
    waiting.gateway = QStringLiteral("manual");
    waiting.createdAt = timeText(daysAgo(3, 8));
    orders.push_back(waiting);

    // The candidate's graded attempt of set 3.
    SeedPracticalAttempt graded;
    // Below nextPracticalAttempt, which starts at 100. The attempt holds no marks itself; those
    // written in set 3's tasks are 10 + 14 + 12.5, or 36.5 of 50.
    graded.id = 41;
    graded.userId = 1;
    graded.setId = 3;
    graded.status = QStringLiteral("completed");
    graded.timeTakenSeconds = 1260;
    graded.recordingBytes = 48'000'000;
    graded.createdAt = daysAgo(9, 9);
    // Grading begins at the moment of creation, so the evaluation time below makes it last 52
    // seconds.
    graded.gradingStarted = graded.createdAt;
    graded.evaluatedAt = graded.createdAt.addSecs(52);
    practicalAttempts.push_back(graded);
}

// Returns null for an unknown id. The pointer leads into the list itself, so it must not be kept
// across a change that adds or removes posts.
const Json *SeedCatalog::post(qint64 id) const
{
    for (const Json &p : posts) {
        if (p.at("id").get<qint64>() == id)
            return &p;
    }
    return nullptr;
}

// Searches and returns as post() does, with the same limit on how long the pointer may be kept.
const Json *SeedCatalog::typingSet(qint64 id) const
{
    for (const Json &s : typingSets) {
        if (s.at("id").get<qint64>() == id)
            return &s;
    }
    return nullptr;
}

const Json *SeedCatalog::practicalSet(qint64 id) const
{
    for (const Json &s : practicalSets) {
        if (s.at("id").get<qint64>() == id)
            return &s;
    }
    return nullptr;
}

// The pointer is not const, so a caller can move the attempt on in place. Adding an attempt may
// make the vector move its elements, which leaves earlier pointers dangling; look the attempt up
// again after that.
SeedPracticalAttempt *SeedCatalog::practicalAttempt(qint64 id)
{
    for (SeedPracticalAttempt &a : practicalAttempts) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

// Compares the whole id, case included, and returns null when nothing matches. As with
// practicalAttempt(), the pointer does not survive an addition to the list.
SeedOrder *SeedCatalog::order(const QString &publicId)
{
    for (SeedOrder &o : orders) {
        if (o.publicId == publicId)
            return &o;
    }
    return nullptr;
}

// Only a waiting order is changed, so a second verdict on the same order returns false and leaves
// the first one standing.
bool SeedCatalog::review(const QString &publicId, bool approve, const std::optional<QString> &note)
{
    SeedOrder *o = order(publicId);
    if (!o || o->status != QStringLiteral("awaiting_review"))
        return false;
    o->status = approve ? QStringLiteral("paid") : QStringLiteral("rejected");
    // Replaced even when the new note is empty, so the reason for an earlier rejection does not
    // stay on an order approved later.
    o->note = note;
    // Only an approval dates the payment. The time comes from the catalogue's clock and not from
    // the system, so it follows a clock that was set.
    if (approve)
        o->paidAt = timeText(clock());
    // The order may come back after a rejection whose notice was seen; without this reset the new
    // verdict would count as seen too.
    o->noticeSeen = false;
    return true;
}

// Keeps the list's order, so with a list that is newest first it returns the newest entries. A
// shorter list comes back whole.
Json limited(const Json &list, const Request &request)
{
    qint64 limit = 50;
    // Only an absent key gets the default. "limit=" with nothing after it is present, fails to
    // parse and ends in the 422.
    if (request.query.hasQueryItem(QStringLiteral("limit"))) {
        bool ok = false;
        limit = request.query.queryItemValue(QStringLiteral("limit")).toLongLong(&ok);
        // `ok` is also false for a number too large for 64 bits, so such a value is refused like
        // any other text that is not a number.
        if (!ok || limit < 1 || limit > 100)
            throw HttpError(422, QStringLiteral("limit must be a number from 1 to 100"));
    }
    Json out = Json::array();
    for (const Json &entry : list) {
        // Tested before adding, so exactly `limit` entries are kept. The cast avoids comparing an
        // unsigned size with a signed limit.
        if (qint64(out.size()) >= limit)
            break;
        out.push_back(entry);
    }
    return out;
}

// Keeps the list's order. When a reply needs both filters, this one goes before limited(), or
// other users' entries would use up the limit.
Json ownedBy(const Json &list, qint64 userId)
{
    Json out = Json::array();
    for (const Json &entry : list) {
        // An entry without an owner counts as user 0, so no account with another id gets it.
        if (entry.value("user_id", qint64(0)) == userId) {
            // The key is erased from a copy, because the source list needs it for the next
            // request.
            Json copy = entry;
            copy.erase("user_id");
            out.push_back(std::move(copy));
        }
    }
    return out;
}

// The change to UTC comes first, as it is what makes Qt end the text in "Z": 15:15 at +05:45
// becomes 09:30:00Z. Milliseconds are dropped, and an invalid moment gives an empty text.
QString timeText(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODate);
}

// Works in place and goes down through arrays and objects. A text already replaced no longer fits
// the pattern, so a second run changes nothing.
void placeInTime(Json &value, const QDateTime &now)
{
    if (value.is_structured()) {
        // Looping over a JSON object yields its values, so keys are never rewritten.
        for (Json &child : value)
            placeInTime(child, now);
        return;
    }
    if (!value.is_string())
        return;
    const QString text = QString::fromStdString(value.get<std::string>());
    // Anchored at both ends, so a sentence that merely contains "@+3" is left alone, and the sign
    // is required: "@12" does not match. It is static so that the pattern is compiled once and not
    // for each text.
    static const QRegularExpression seeded(QStringLiteral("^@([+-]\\d+)(?:T(\\d\\d):(\\d\\d))?$"));
    const QRegularExpressionMatch m = seeded.match(text);
    if (!m.hasMatch())
        return;
    // The day is counted from the UTC date, which near midnight can differ from the local one.
    const QDateTime utc = now.toUTC();
    const QDate day = utc.date().addDays(m.captured(1).toInt());
    // An optional group that took no part in the match is captured as empty text, which marks a
    // day without a time. With `now` on 20 March, "@+12" becomes 1 April as a plain date.
    if (m.captured(2).isEmpty()) {
        value = day.toString(Qt::ISODate).toStdString();
        return;
    }
    // The written hour is taken as UTC: with `now` on 20 March, "@-16T10:18" becomes 4 March,
    // 10:18:00Z, whatever the hour of `now`.
    const QDateTime at(day, QTime(m.captured(2).toInt(), m.captured(3).toInt()), Qt::UTC);
    value = timeText(at).toStdString();
}

} // namespace dev
