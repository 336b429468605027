/*
 * Turns backend JSON about interviews, group discussions and the system check into records. A
 * fromJson opens JsonFields over its value, reads the keys by the shared presence rules and sends
 * bounded numbers through the ranged readers, while failures in nested values gain the enclosing
 * key on the way out. Interview metrics are stored as raw JSON and parsed by the accessors on each
 * call, so their errors surface there; discussion metrics are parsed together with their record.
 * DiscussionFeedback also has a tolerant reader that runs the strict one field by field.
 */
#include "data/live_records.h"

#include "data/json_ranges.h"

#include <algorithm>

namespace zp {

namespace {

// Lives as long as the program, so valueOrNull can return a reference to it.
const Json kNull = Json();

// Makes an absent key and a null one look the same to readers that accept null themselves. The
// reference points into the JSON behind fields or to kNull, so that JSON must outlive its use.
const Json &valueOrNull(const JsonFields &fields, std::string_view key)
{
    const Json *value = fields.find(key);
    return value ? *value : kNull;
}

// Runs a reader over one value, naming the key in any failure.
template <class Read>
auto readUnder(std::string_view record, std::string_view key, const Json &value, Read read)
{
    try {
        return read(value);
    } catch (const JsonParseError &inner) {
        // Puts the outer key in front of the inner path: a bad knowledge mark under criteria is
        // reported as DiscussionFeedback.criteria.knowledge. Other exception types pass through
        // untouched.
        throw inner.within(record, key);
    }
}

// An absent or null language gives none, while a value that is not a string throws before any code
// is looked up.
std::optional<InterviewLanguage> optLanguage(const JsonFields &f)
{
    const std::optional<QString> code = f.optText("language");
    if (!code) {
        return std::nullopt;
    }
    return interview_language::fromCode(code);
}

} // namespace

// Every key has a fallback, so an empty object gives a review with zero marks and empty texts.
// Only a value that is present but unfit makes it throw.
AnswerReview AnswerReview::fromJson(const Json &json)
{
    const JsonFields f(json, "AnswerReview");
    AnswerReview r;
    r.no = f.wholeOr("no", 0);
    r.question = f.textOr("question", QString());
    r.relevance = ranged::wholeOr(f, "relevance", 0, range::hundred);
    r.knowledge = ranged::wholeOr(f, "knowledge", 0, range::hundred);
    r.clarity = ranged::wholeOr(f, "clarity", 0, range::hundred);
    r.expression = ranged::wholeOr(f, "expression", 0, range::hundred);
    r.score = ranged::realOr(f, "score", 0.0, range::hundred);
    r.expectedPoints = f.textListOr("expected_points");
    r.pointsCovered = ranged::wholeOr(f, "points_covered", 0, range::count);
    r.didNotKnow = f.flagOr("did_not_know", false);
    r.comment = f.textOr("comment", QString());
    return r;
}

// Null gives no marks at all; any other value that is not an object throws.
CriteriaMarks parseCriteria(const Json &value)
{
    if (value.is_null()) {
        return {};
    }
    const JsonFields f(value, "criteria");
    CriteriaMarks out;
    // This list fixes the order of the result, whatever order the JSON has, and keys outside it
    // are ignored. A missing mark is left out instead of becoming 0: {"clarity": 70, "knowledge":
    // 55} gives knowledge 55, then clarity 70.
    for (const char *key : {"knowledge", "relevance", "clarity", "expression"}) {
        if (const std::optional<double> mark = ranged::optReal(f, key, range::hundred)) {
            out.append({QString::fromLatin1(key), *mark});
        }
    }
    return out;
}

QList<AnswerReview> parseAnswerReviews(const Json &value)
{
    if (value.is_null()) {
        return {};
    }
    // The list reader finds its array by key, so the bare value is wrapped in a one-key object.
    // That reuses its checks and its entry numbers in error paths; a value that is not an array
    // throws.
    const Json wrapper = Json{{"reviews", value}};
    return JsonFields(wrapper, "reviews").list<AnswerReview>("reviews");
}

// Gives at most two initials, skipping honorifics: "Dr. First Middle Last" gives "FM". A name made
// only of honorifics, or an empty one, gives an empty string.
QString nameInitials(const QString &name)
{
    // Entries must be lower case and without dots, because pieces are brought to that form before
    // the lookup.
    static const QStringList honorifics{QStringLiteral("dr"),      QStringLiteral("prof"),
                                        QStringLiteral("mr"),      QStringLiteral("ms"),
                                        QStringLiteral("mrs"),     QString::fromUtf8("डा"),
                                        QString::fromUtf8("प्रा"),  QString::fromUtf8("श्री"),
                                        QString::fromUtf8("सुश्री"), QString::fromUtf8("श्रीमती")};
    QString out;
    int taken = 0;
    for (const QString &piece : name.split(QLatin1Char(' '))) {
        // Doubled, leading or trailing spaces make empty pieces, which have no first character to
        // take.
        if (piece.isEmpty()) {
            continue;
        }
        // The stripped copy serves only the lookup, so "Dr." and "DR" both match "dr". The initial
        // comes from the original piece and keeps its case.
        QString bare = piece;
        bare.remove(QLatin1Char('.'));
        if (honorifics.contains(bare.toLower())) {
            continue;
        }
        out += piece.at(0);
        if (++taken == 2) {
            break;
        }
    }
    return out;
}

// The role is the one key a turn cannot lack; a missing text becomes empty, while a missing
// persona name stays distinguishable from an empty one.
InterviewTurn InterviewTurn::fromJson(const Json &json)
{
    const JsonFields f(json, "InterviewTurn");
    InterviewTurn turn;
    turn.role = f.text("role");
    turn.text = f.textOr("text", QString());
    turn.personaName = f.optText("persona_name");
    (void)f.optTime("at");
    return turn;
}

// All four marks are required here, unlike in DiscussionScores, so one missing mark fails the
// whole object.
InterviewScores InterviewScores::fromJson(const Json &json)
{
    const JsonFields f(json, "InterviewScores");
    // The marks are passed by position and share one kind, so a swapped pair would still compile;
    // keep this order in step with the declaration.
    return InterviewScores{
        ranged::real(f, "overall", range::hundred), ranged::real(f, "content", range::hundred),
        ranged::real(f, "composure", range::hundred), ranged::real(f, "fluency", range::hundred)};
}

// Only id, status and started_at must be present. The scores stay optional, so a missing score is
// not confused with a score of 0.
InterviewRecord InterviewRecord::fromJson(const Json &json)
{
    const JsonFields f(json, "InterviewRecord");
    InterviewRecord r;
    r.id = f.whole("id");
    r.postId = f.optWhole("post_id");
    r.language = optLanguage(f);
    r.status = f.text("status");
    r.startedAt = f.time("started_at");
    (void)f.optTime("ended_at");
    r.durationSeconds = ranged::optWhole(f, "duration_seconds", range::seconds);
    r.overallScore = ranged::optReal(f, "overall_score", range::hundred);
    r.contentScore = ranged::optReal(f, "content_score", range::hundred);
    r.composureScore = ranged::optReal(f, "composure_score", range::hundred);
    r.fluencyScore = ranged::optReal(f, "fluency_score", range::hundred);
    // Only the outer kind is checked here: metrics that are not an object fail the record, but bad
    // contents are not noticed until an accessor reads them. The empty object stands in for
    // absence because the accessors' JsonFields refuses null.
    r.metrics = f.optObject("metrics").value_or(Json::object());
    r.transcript = f.listOr<InterviewTurn>("transcript");
    return r;
}

// Recounted from the transcript on each call; an empty transcript gives 0.
qint64 InterviewRecord::answers() const
{
    return std::count_if(transcript.begin(), transcript.end(),
                         [](const InterviewTurn &turn) { return turn.fromCandidate(); });
}

// Parses the stored metrics anew on each call and can throw JsonParseError although the record
// itself loaded. An absent or null key gives an empty list.
QList<AnswerReview> InterviewRecord::reviews() const
{
    const JsonFields f(metrics, "InterviewRecord.metrics");
    return readUnder("InterviewRecord.metrics", "reviews", valueOrNull(f, "reviews"),
                     parseAnswerReviews);
}

// Same timing and failure rules as reviews(): parsed on each call, empty when the key is absent or
// null, throwing when a mark is unfit.
CriteriaMarks InterviewRecord::criteria() const
{
    const JsonFields f(metrics, "InterviewRecord.metrics");
    return readUnder("InterviewRecord.metrics", "criteria", valueOrNull(f, "criteria"),
                     parseCriteria);
}

// An absent list is empty, but a single entry that is not a text makes the call throw instead of
// being skipped. The two list accessors below behave alike.
QStringList InterviewRecord::scoreNotes() const
{
    return JsonFields(metrics, "InterviewRecord.metrics").textListOr("score_notes");
}

QStringList InterviewRecord::improvements() const
{
    return JsonFields(metrics, "InterviewRecord.metrics").textListOr("improvements");
}

QStringList InterviewRecord::strengths() const
{
    return JsonFields(metrics, "InterviewRecord.metrics").textListOr("strengths");
}

// None means the key was absent or null; a value that is not a string throws on this call.
std::optional<QString> InterviewRecord::summary() const
{
    return JsonFields(metrics, "InterviewRecord.metrics").optText("summary");
}

// All three texts are required, so a persona without a title is refused, whereas a Participant may
// lack one.
Persona Persona::fromJson(const Json &json)
{
    const JsonFields f(json, "Persona");
    return Persona{f.text("key"), f.text("name"), f.text("title")};
}

Participant Participant::fromJson(const Json &json)
{
    const JsonFields f(json, "Participant");
    return Participant{f.text("key"), f.text("name"), f.textOr("title", QString()),
                       f.flagOr("you", false)};
}

// A turn without a role counts as "member", where InterviewTurn would throw.
DiscussionTurn DiscussionTurn::fromJson(const Json &json)
{
    const JsonFields f(json, "DiscussionTurn");
    DiscussionTurn turn;
    turn.role = f.textOr("role", QStringLiteral("member"));
    turn.name = f.textOr("name", QString());
    turn.text = f.textOr("text", QString());
    (void)f.optText("phase");
    return turn;
}

// Null means no scores were given; any other value that is not an object throws.
std::optional<DiscussionScores> DiscussionScores::tryParse(const Json &value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    const JsonFields f(value, "DiscussionScores");
    const std::optional<double> overall = ranged::optReal(f, "overall", range::hundred);
    // The overall mark decides whether scores exist. {"content": 70} gives none and its content is
    // not even read, while {"overall": 62} gives 62 with the other marks at 0.
    if (!overall) {
        return std::nullopt;
    }
    DiscussionScores s;
    s.overall = *overall;
    s.content = ranged::realOr(f, "content", 0.0, range::hundred);
    s.fluency = ranged::realOr(f, "fluency", 0.0, range::hundred);
    s.interaction = ranged::realOr(f, "interaction", 0.0, range::hundred);
    s.participation = ranged::realOr(f, "participation", 0.0, range::hundred);
    s.composure = ranged::realOr(f, "composure", 0.0, range::hundred);
    return s;
}

// Accepts null itself and then returns the defaults, which lets DiscussionFeedback pass an absent
// key straight in.
Participation Participation::fromJson(const Json &value)
{
    if (value.is_null()) {
        return {};
    }
    const JsonFields f(value, "Participation");
    Participation p;
    p.contributions = ranged::wholeOr(f, "contributions", 0, range::count);
    p.substantive = ranged::wholeOr(f, "substantive", 0, range::count);
    p.finalRemark = f.flagOr("final_remark", false);
    p.voluntary = ranged::wholeOr(f, "voluntary", 0, range::count);
    p.skipped = ranged::wholeOr(f, "skipped", 0, range::count);
    p.cutOff = ranged::wholeOr(f, "cut_off", 0, range::count);
    p.yourSeconds = ranged::realOr(f, "your_seconds", 0.0, range::seconds);
    p.othersSeconds = ranged::realOr(f, "others_seconds", 0.0, range::seconds);
    // Kept optional, unlike the counts and seconds above, so an unknown share is not taken for a
    // share of 0.
    p.talkShare = ranged::optReal(f, "talk_share", range::share);
    return p;
}

AspectCoverage AspectCoverage::fromJson(const Json &json)
{
    const JsonFields f(json, "AspectCoverage");
    return AspectCoverage{f.textOr("aspect", QString()), f.flagOr("you", false),
                          f.flagOr("group", false)};
}

// As in AnswerReview, each key may be missing, so an empty object is accepted; one unfit value
// fails the review and, through the list reader, the whole contributions list.
ContributionReview ContributionReview::fromJson(const Json &json)
{
    const JsonFields f(json, "ContributionReview");
    ContributionReview r;
    r.no = f.wholeOr("no", 0);
    r.aspect = f.textOr("aspect", QString());
    r.said = f.textOr("said", QString());
    r.relevance = ranged::wholeOr(f, "relevance", 0, range::hundred);
    r.knowledge = ranged::wholeOr(f, "knowledge", 0, range::hundred);
    r.clarity = ranged::wholeOr(f, "clarity", 0, range::hundred);
    r.expression = ranged::wholeOr(f, "expression", 0, range::hundred);
    r.score = ranged::realOr(f, "score", 0.0, range::hundred);
    r.expectedPoints = f.textListOr("expected_points");
    r.pointsCovered = ranged::wholeOr(f, "points_covered", 0, range::count);
    r.addedNewPoint = f.flagOr("added_new_point", false);
    r.repeatedOthers = f.flagOr("repeated_others", false);
    r.builtOnOthers = f.flagOr("built_on_others", false);
    r.offTopic = f.flagOr("off_topic", false);
    r.comment = f.textOr("comment", QString());
    return r;
}

// No key is required, and DiscussionRecord relies on that when it parses an empty object in place
// of missing metrics. Any unfit field fails the whole feedback; fromJsonByField is the reader that
// keeps the rest.
DiscussionFeedback DiscussionFeedback::fromJson(const Json &json)
{
    constexpr std::string_view record = "DiscussionFeedback";
    const JsonFields f(json, record);
    DiscussionFeedback fb;
    // This reader, like those for criteria and participation, handles null itself, so absence is
    // passed on as null instead of being tested here.
    fb.scores = readUnder(record, "scores", valueOrNull(f, "scores"), DiscussionScores::tryParse);
    fb.summary = f.optText("summary");
    fb.strengths = f.textListOr("strengths");
    fb.improvements = f.textListOr("improvements");
    fb.criteria = readUnder(record, "criteria", valueOrNull(f, "criteria"), parseCriteria);
    fb.contributions = f.listOr<ContributionReview>("contributions");
    fb.coverage = f.listOr<AspectCoverage>("coverage");
    fb.scoreNotes = f.textListOr("score_notes");
    fb.missedPoints = f.textListOr("missed_points");
    fb.modelContribution = f.optText("model_contribution");
    fb.participation = readUnder(record, "participation", valueOrNull(f, "participation"),
                                 Participation::fromJson);
    fb.metrics = f.optObject("metrics").value_or(Json::object());
    return fb;
}

// Keeps whatever fields are readable: an unfit "strengths" is dropped while a good "summary"
// survives. The unit is the field, so one bad entry in contributions loses that entire list. A
// field added to fromJson needs its own take() here, or it stays at its default.
DiscussionFeedback DiscussionFeedback::fromJsonByField(const Json &json)
{
    DiscussionFeedback fb;
    if (!json.is_object())
        return fb;
    // The strict reader over an object holding only that field.
    const auto read = [&json](const char *key) {
        Json one = Json::object();
        // An absent key leaves the object empty, and the strict reader then supplies the same
        // value it gives for a missing field.
        if (const auto it = json.find(key); it != json.end())
            one[key] = *it;
        return fromJson(one);
    };
    // The read comes before the assignment, so a parse failure leaves the field in fb as it was.
    // Other exceptions are not swallowed.
    const auto take = [&read](const char *key, auto assign) {
        try {
            assign(read(key));
        } catch (const JsonParseError &) {
        }
    };
    // Each call moves out only the member named by its key; the rest of that one-field feedback
    // holds defaults and must not be copied over fb.
    take("scores", [&fb](DiscussionFeedback one) { fb.scores = std::move(one.scores); });
    take("summary", [&fb](DiscussionFeedback one) { fb.summary = std::move(one.summary); });
    take("strengths", [&fb](DiscussionFeedback one) { fb.strengths = std::move(one.strengths); });
    take("improvements",
         [&fb](DiscussionFeedback one) { fb.improvements = std::move(one.improvements); });
    take("criteria", [&fb](DiscussionFeedback one) { fb.criteria = std::move(one.criteria); });
    take("contributions",
         [&fb](DiscussionFeedback one) { fb.contributions = std::move(one.contributions); });
    take("coverage", [&fb](DiscussionFeedback one) { fb.coverage = std::move(one.coverage); });
    take("score_notes",
         [&fb](DiscussionFeedback one) { fb.scoreNotes = std::move(one.scoreNotes); });
    take("missed_points",
         [&fb](DiscussionFeedback one) { fb.missedPoints = std::move(one.missedPoints); });
    take("model_contribution", [&fb](DiscussionFeedback one) {
        fb.modelContribution = std::move(one.modelContribution);
    });
    take("participation",
         [&fb](DiscussionFeedback one) { fb.participation = std::move(one.participation); });
    take("metrics", [&fb](DiscussionFeedback one) { fb.metrics = std::move(one.metrics); });
    return fb;
}

DiscussionRecord DiscussionRecord::fromJson(const Json &json)
{
    const JsonFields f(json, "DiscussionRecord");
    DiscussionRecord r;
    r.id = f.whole("id");
    r.postId = f.optWhole("post_id");
    r.language = optLanguage(f);
    r.topicTitle = f.optText("topic_title");
    r.status = f.text("status");
    r.startedAt = f.time("started_at");
    r.endedAt = f.optTime("ended_at");
    r.durationSeconds = ranged::optWhole(f, "duration_seconds", range::seconds);
    r.overallScore = ranged::optReal(f, "overall_score", range::hundred);
    r.transcript = f.listOr<DiscussionTurn>("transcript");
    // Metrics go through the strict reader, so one bad field inside them fails the whole record.
    // When absent, they are built from an empty object, giving the same result as metrics sent as
    // {}.
    r.metrics = f.optNested<DiscussionFeedback>("metrics").value_or(
        DiscussionFeedback::fromJson(Json::object()));
    return r;
}

// Counts turns in the transcript, not the reviewed entries in metrics.contributions, so the two
// numbers can differ.
qint64 DiscussionRecord::contributions() const
{
    return std::count_if(transcript.begin(), transcript.end(),
                         [](const DiscussionTurn &turn) { return turn.fromYou(); });
}

// Four texts passed by position, each empty when missing; keep their order in step with the
// declaration.
SupportInfo SupportInfo::fromJson(const Json &json)
{
    const JsonFields f(json, "SupportInfo");
    return SupportInfo{f.textOr("email", QString()), f.textOr("phone", QString()),
                       f.textOr("url", QString()), f.textOr("hours", QString())};
}

CheckItem CheckItem::fromJson(const Json &json)
{
    const JsonFields f(json, "CheckItem");
    CheckItem item;
    item.id = f.text("id");
    item.label = f.text("label");
    item.status = f.text("status");
    item.detail = f.textOr("detail", QString());
    item.fix = f.optText("fix");
    item.ms = ranged::optWhole(f, "ms", range::count);
    // A check that does not say otherwise counts as blocking, so leaving the key out cannot soften
    // a failed check.
    item.blocking = f.flagOr("blocking", true);
    return item;
}

// The ready flag must be present and a true or false value, or the report is refused, though no
// field keeps it.
SystemCheckReport SystemCheckReport::fromJson(const Json &json)
{
    const JsonFields f(json, "SystemCheckReport");
    SystemCheckReport report;
    (void)f.flag("ready");
    // The list itself is required but may be empty; one unfit check fails the whole report.
    report.checks = f.list<CheckItem>("checks");
    // Missing support details give a default SupportInfo, so callers need not handle an absent
    // one.
    report.support = f.optNested<SupportInfo>("support").value_or(SupportInfo{});
    report.interviewsRemaining = ranged::wholeOr(f, "interviews_remaining", 0, range::count);
    report.interviewsTotal = ranged::wholeOr(f, "interviews_total", 0, range::count);
    (void)f.optText("checked_at");
    return report;
}

} // namespace zp
