#include "seed_catalog.h"

#include <QDateTime>

namespace dev {

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

const char kPosts[] = R"([
 {"id": 12, "slug": "computer-operator", "name": "Computer Operator",
  "description": "Practical computer test, typing, group discussion and interview.",
  "level": "Fifth", "commission": "Lok Sewa", "interview_only": false, "has_discussion": true,
  "computer_test_date": "2027-01-10", "computer_test_end_date": "2027-01-12",
  "interview_date": "2027-02-20", "interview_end_date": null,
  "discussion_date": "2027-02-05", "discussion_end_date": "2027-02-06",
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
    "discussions": 0},
   {"id": 32, "name": "Complete", "price_npr": 3500, "interviews": 3, "practicals": 15,
    "discussions": 2}],
  "topups": [
   {"kind": "practical", "price_npr": 200, "min_qty": 1},
   {"kind": "discussion", "price_npr": 400, "min_qty": 1},
   {"kind": "interview", "price_npr": 500, "min_qty": 1}],
  "gateways": ["esewa", "khalti", "manual"]},
 {"id": 7, "slug": "nayab-subba", "name": "Nayab Subba",
  "description": "Interview preparation.", "level": "Non-gazetted first class",
  "commission": "Lok Sewa", "interview_only": true, "has_discussion": false,
  "computer_test_date": null, "interview_date": "2027-03-02", "interview_end_date": "2027-03-04",
  "from_price_npr": 1000, "plan_count": 1, "min_qualification": "Bachelor's degree",
  "job_details": null, "has_syllabus": false, "syllabus_files": [],
  "contents": [{"key": "interview", "label": "Mock interview"}],
  "plans": [{"id": 41, "name": "Interview pack", "price_npr": 1000, "interviews": 3}],
  "topups": [{"kind": "interview", "price_npr": 450, "min_qty": 2}],
  "gateways": ["esewa", "manual"]},
 {"id": 15, "slug": "kharidar", "name": "Kharidar",
  "description": "Computer test, typing and interview.", "level": "Non-gazetted second class",
  "commission": "Pradesh", "interview_only": false, "has_discussion": true,
  "computer_test_date": "2027-04-01", "interview_date": null, "discussion_date": null,
  "from_price_npr": null, "plan_count": 0, "has_syllabus": true,
  "syllabus_files": [{"label": "Syllabus", "url": "https://example.com/kharidar.pdf"}],
  "contents": [{"key": "practical", "label": "Practical sets"},
               {"key": "typing-nepali", "label": "Nepali typing"}],
  "plans": [],
  "topups": [{"kind": "practical", "price_npr": 250}],
  "gateways": ["khalti", "manual"]}
])";

const char kNotices[] = R"([
 {"id": 1, "message": "Results of the December mock test are out.", "level": "success",
  "link_label": "See results", "link_url": "https://example.com/results",
  "screens": ["dashboard", "catalog", "posts"]},
 {"id": 2, "message": "The computer test for Computer Operator starts on 10 January.",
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

const char kManual[] = R"({
 "note": "Pay to the account below and keep the receipt; an admin checks each transfer.",
 "qr": [{"label": "Wallet", "url": "/static/qr/wallet.png"},
        {"label": "Bank transfer", "url": "/static/qr/bank.png"}]
})";

const char kTypingSets[] = R"([
 {"id": 21, "post_id": 12, "post_name": "Computer Operator", "language": "english",
  "title": "English set 1", "description": "A short office letter.", "time_limit_seconds": 600,
  "max_marks": 2.5, "word_count": 12, "locked": false,
  "paragraphs": ["The office opens at ten in the morning.", "Please bring your card."],
  "bands": [{"min": 0, "max": 20, "marks": 0}, {"min": 20, "max": 30, "marks": 1.5},
            {"min": 30, "max": 40, "marks": 2}, {"min": 40, "max": null, "marks": 2.5}]},
 {"id": 22, "post_id": 12, "post_name": "Computer Operator", "language": "nepali",
  "title": "नेपाली सेट १", "description": "", "time_limit_seconds": 600, "max_marks": 2.5,
  "word_count": 6, "locked": false,
  "paragraphs": ["नेपाल एक सुन्दर देश हो ।"],
  "bands": [{"min": 0, "max": 15, "marks": 0}, {"min": 15, "max": null, "marks": 2.5}]},
 {"id": 23, "post_id": 12, "post_name": "Computer Operator", "language": "english",
  "title": "English set 2", "description": "Numbers and dates.", "time_limit_seconds": 900,
  "max_marks": 2.5, "word_count": 8, "locked": true,
  "paragraphs": ["Submit the form before 5 March 2027."],
  "bands": [{"min": 0, "max": 25, "marks": 0}, {"min": 25, "max": null, "marks": 2.5}]},
 {"id": 24, "post_id": 15, "post_name": "Kharidar", "language": "nepali",
  "title": "खरिदार सेट १", "description": "", "time_limit_seconds": 600, "max_marks": 2.5,
  "word_count": 4, "locked": true, "paragraphs": ["कार्यालय बिहान खुल्छ ।"],
  "bands": [{"min": 0, "max": null, "marks": 2.5}]}
])";

const char kTypingAttempts[] = R"([
 {"id": 401, "user_id": 1, "set_id": 21, "set_title": "English set 1", "language": "english",
  "marks": 1.5, "max_marks": 2.5, "correct_wpm": 24.5, "total_words": 12, "wrong_words": 1,
  "flagged": false, "created_at": "2026-12-10T09:30:00Z", "time_taken_seconds": 27,
  "time_limit_seconds": 600, "correct_words": 11, "unreached_words": 0, "table_marks": 1.5,
  "flags": [], "notes": ["One word was wrong."],
  "bands": [{"min": 0, "max": 20, "marks": 0}, {"min": 20, "max": 30, "marks": 1.5},
            {"min": 30, "max": 40, "marks": 2}, {"min": 40, "max": null, "marks": 2.5}],
  "band_index": 1,
  "diff": [{"op": "ok", "typed": "The", "expected": "The"},
           {"op": "wrong", "typed": "ofice", "expected": "office", "hint": "spelling"}],
  "typed_text": "The ofice opens at ten in the morning. Please bring your card.",
  "typed_encoding": null}
])";

const char kInterviews[] = R"([
 {"id": 71, "user_id": 1, "post_id": 12, "language": "ne", "status": "completed",
  "started_at": "2026-12-01T10:00:00Z", "ended_at": "2026-12-01T10:18:00Z",
  "duration_seconds": 1080, "overall_score": 72, "content_score": 70,
  "composure_score": 75, "fluency_score": 68.5,
  "metrics": {"criteria": {"knowledge": 70, "relevance": 80, "clarity": 62.5, "expression": 70},
              "summary": "Calm and clear; give more examples.",
              "strengths": ["Clear answers", "Good eye on local services"],
              "improvements": ["Use examples from your own district"],
              "score_notes": ["Short answers were marked down on knowledge."],
              "panel": [{"key": "chair", "name": "Dr. Hari Prasad", "title": "Chair"}],
              "reviews": [{"no": 1, "question": "Why this post?", "relevance": 8,
                           "knowledge": 7, "clarity": 6, "expression": 7, "score": 72.5,
                           "expected_points": ["Public service", "Skills for the post"],
                           "points_covered": 1, "did_not_know": false,
                           "comment": "Good, but say what you bring to the office."},
                          {"no": 2, "question": "", "relevance": 3, "knowledge": 2,
                           "clarity": 4, "expression": 4, "score": 32, "expected_points": [],
                           "points_covered": 0, "did_not_know": true, "comment": ""}],
              "avg_words_per_minute": 118, "filler_words": 4},
  "transcript": [{"role": "panel", "text": "Why this post?", "persona_name": "Dr. Hari Prasad"},
                 {"role": "candidate", "text": "To serve the public."},
                 {"role": "panel", "text": "What is the role of a ward office?"},
                 {"role": "candidate", "text": "I am not sure."}]},
 {"id": 70, "user_id": 1, "post_id": null, "language": "en", "status": "abandoned",
  "started_at": "2026-11-20T08:00:00Z", "ended_at": null, "duration_seconds": 95,
  "overall_score": null, "metrics": null, "transcript": []}
])";

const char kDiscussions[] = R"([
 {"id": 81, "user_id": 1, "post_id": 12, "language": "ne",
  "topic_title": "Digital services in local government", "status": "completed",
  "started_at": "2026-12-05T11:00:00Z", "ended_at": "2026-12-05T11:25:00Z",
  "duration_seconds": 1500, "overall_score": 68,
  "transcript": [{"role": "chair", "name": "Moderator", "text": "Please begin.",
                  "phase": "opening"},
                 {"role": "member", "name": "Ram Thapa", "text": "Most wards still use paper."},
                 {"role": "you", "name": "Sita Sharma", "text": "Services should be online."}],
  "metrics": {"scores": {"overall": 68, "content": 70, "fluency": 66, "interaction": 62.5,
                         "participation": 75, "composure": 80},
              "summary": "Good points; build on others more.",
              "strengths": ["Relevant points"], "improvements": ["Build on others"],
              "criteria": {"knowledge": 70, "relevance": 70, "clarity": 60, "expression": 70},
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
  "status": "abandoned", "started_at": "2026-11-28T15:00:00Z", "transcript": []}
])";

} // namespace

bool SeedOrder::settled() const
{
    return status == QStringLiteral("paid") || status == QStringLiteral("cancelled") ||
           status == QStringLiteral("rejected");
}

SeedCatalog::SeedCatalog()
    : posts(parse(kPosts)), notices(parse(kNotices)), help(parse(kHelp)),
      manualPayment(parse(kManual)), typingSets(parse(kTypingSets)),
      typingAttempts(parse(kTypingAttempts)), interviews(parse(kInterviews)),
      discussions(parse(kDiscussions))
{
    // A manual transfer of the candidate that an admin still has to review.
    SeedOrder waiting;
    waiting.publicId = QStringLiteral("ORD-1000");
    waiting.userId = 1;
    waiting.postId = 12;
    waiting.interview = 1;
    waiting.summary = QStringLiteral("Computer Operator: 1 mock interview");
    waiting.amountNpr = 500;
    waiting.status = QStringLiteral("awaiting_review");
    waiting.gateway = QStringLiteral("manual");
    waiting.createdAt = QStringLiteral("2026-12-14T08:00:00Z");
    orders.push_back(waiting);
}

const Json *SeedCatalog::post(qint64 id) const
{
    for (const Json &p : posts) {
        if (p.at("id").get<qint64>() == id)
            return &p;
    }
    return nullptr;
}

const Json *SeedCatalog::typingSet(qint64 id) const
{
    for (const Json &s : typingSets) {
        if (s.at("id").get<qint64>() == id)
            return &s;
    }
    return nullptr;
}

SeedOrder *SeedCatalog::order(const QString &publicId)
{
    for (SeedOrder &o : orders) {
        if (o.publicId == publicId)
            return &o;
    }
    return nullptr;
}

bool SeedCatalog::review(const QString &publicId, bool approve, const std::optional<QString> &note)
{
    SeedOrder *o = order(publicId);
    if (!o || o->status != QStringLiteral("awaiting_review"))
        return false;
    o->status = approve ? QStringLiteral("paid") : QStringLiteral("rejected");
    o->note = note;
    if (approve)
        o->paidAt = nowText();
    o->noticeSeen = false;
    return true;
}

Json limited(const Json &list, const Request &request)
{
    qint64 limit = 50;
    if (request.query.hasQueryItem(QStringLiteral("limit"))) {
        bool ok = false;
        limit = request.query.queryItemValue(QStringLiteral("limit")).toLongLong(&ok);
        if (!ok || limit < 1 || limit > 100)
            throw HttpError(422, QStringLiteral("limit must be a number from 1 to 100"));
    }
    Json out = Json::array();
    for (const Json &entry : list) {
        if (qint64(out.size()) >= limit)
            break;
        out.push_back(entry);
    }
    return out;
}

Json ownedBy(const Json &list, qint64 userId)
{
    Json out = Json::array();
    for (const Json &entry : list) {
        if (entry.value("user_id", qint64(0)) == userId) {
            Json copy = entry;
            copy.erase("user_id");
            out.push_back(std::move(copy));
        }
    }
    return out;
}

QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

} // namespace dev
