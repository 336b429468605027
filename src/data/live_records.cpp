#include "data/live_records.h"

#include <algorithm>

namespace zp {

namespace {

const Json kNull = Json();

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
        throw inner.within(record, key);
    }
}

std::optional<InterviewLanguage> optLanguage(const JsonFields &f)
{
    const std::optional<QString> code = f.optText("language");
    if (!code) {
        return std::nullopt;
    }
    return interview_language::fromCode(code);
}

} // namespace

AnswerReview AnswerReview::fromJson(const Json &json)
{
    const JsonFields f(json, "AnswerReview");
    AnswerReview r;
    r.no = f.wholeOr("no", 0);
    r.question = f.textOr("question", QString());
    r.relevance = f.wholeOr("relevance", 0);
    r.knowledge = f.wholeOr("knowledge", 0);
    r.clarity = f.wholeOr("clarity", 0);
    r.expression = f.wholeOr("expression", 0);
    r.score = f.realOr("score", 0.0);
    r.expectedPoints = f.textListOr("expected_points");
    r.pointsCovered = f.wholeOr("points_covered", 0);
    r.didNotKnow = f.flagOr("did_not_know", false);
    r.comment = f.textOr("comment", QString());
    return r;
}

CriteriaMarks parseCriteria(const Json &value)
{
    if (value.is_null()) {
        return {};
    }
    const JsonFields f(value, "criteria");
    CriteriaMarks out;
    for (const char *key : {"knowledge", "relevance", "clarity", "expression"}) {
        if (const std::optional<double> mark = f.optReal(key)) {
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
    const Json wrapper = Json{{"reviews", value}};
    return JsonFields(wrapper, "reviews").list<AnswerReview>("reviews");
}

QString nameInitials(const QString &name)
{
    static const QStringList honorifics{QStringLiteral("dr"),      QStringLiteral("prof"),
                                        QStringLiteral("mr"),      QStringLiteral("ms"),
                                        QStringLiteral("mrs"),     QString::fromUtf8("डा"),
                                        QString::fromUtf8("प्रा"),  QString::fromUtf8("श्री"),
                                        QString::fromUtf8("सुश्री"), QString::fromUtf8("श्रीमती")};
    QString out;
    int taken = 0;
    for (const QString &piece : name.split(QLatin1Char(' '))) {
        if (piece.isEmpty()) {
            continue;
        }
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

InterviewScores InterviewScores::fromJson(const Json &json)
{
    const JsonFields f(json, "InterviewScores");
    return InterviewScores{f.real("overall"), f.real("content"), f.real("composure"),
                           f.real("fluency")};
}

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
    r.durationSeconds = f.optWhole("duration_seconds");
    r.overallScore = f.optReal("overall_score");
    r.contentScore = f.optReal("content_score");
    r.composureScore = f.optReal("composure_score");
    r.fluencyScore = f.optReal("fluency_score");
    r.metrics = f.optObject("metrics").value_or(Json::object());
    r.transcript = f.listOr<InterviewTurn>("transcript");
    return r;
}

qint64 InterviewRecord::answers() const
{
    return std::count_if(transcript.begin(), transcript.end(),
                         [](const InterviewTurn &turn) { return turn.fromCandidate(); });
}

QList<AnswerReview> InterviewRecord::reviews() const
{
    const JsonFields f(metrics, "InterviewRecord.metrics");
    return readUnder("InterviewRecord.metrics", "reviews", valueOrNull(f, "reviews"),
                     parseAnswerReviews);
}

CriteriaMarks InterviewRecord::criteria() const
{
    const JsonFields f(metrics, "InterviewRecord.metrics");
    return readUnder("InterviewRecord.metrics", "criteria", valueOrNull(f, "criteria"),
                     parseCriteria);
}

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

std::optional<QString> InterviewRecord::summary() const
{
    return JsonFields(metrics, "InterviewRecord.metrics").optText("summary");
}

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

std::optional<DiscussionScores> DiscussionScores::tryParse(const Json &value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    const JsonFields f(value, "DiscussionScores");
    const std::optional<double> overall = f.optReal("overall");
    if (!overall) {
        return std::nullopt;
    }
    DiscussionScores s;
    s.overall = *overall;
    s.content = f.realOr("content", 0.0);
    s.fluency = f.realOr("fluency", 0.0);
    s.interaction = f.realOr("interaction", 0.0);
    s.participation = f.realOr("participation", 0.0);
    s.composure = f.realOr("composure", 0.0);
    return s;
}

Participation Participation::fromJson(const Json &value)
{
    if (value.is_null()) {
        return {};
    }
    const JsonFields f(value, "Participation");
    Participation p;
    p.contributions = f.wholeOr("contributions", 0);
    p.substantive = f.wholeOr("substantive", 0);
    p.finalRemark = f.flagOr("final_remark", false);
    p.voluntary = f.wholeOr("voluntary", 0);
    p.skipped = f.wholeOr("skipped", 0);
    p.cutOff = f.wholeOr("cut_off", 0);
    p.yourSeconds = f.realOr("your_seconds", 0.0);
    p.othersSeconds = f.realOr("others_seconds", 0.0);
    p.talkShare = f.optReal("talk_share");
    return p;
}

AspectCoverage AspectCoverage::fromJson(const Json &json)
{
    const JsonFields f(json, "AspectCoverage");
    return AspectCoverage{f.textOr("aspect", QString()), f.flagOr("you", false),
                          f.flagOr("group", false)};
}

ContributionReview ContributionReview::fromJson(const Json &json)
{
    const JsonFields f(json, "ContributionReview");
    ContributionReview r;
    r.no = f.wholeOr("no", 0);
    r.aspect = f.textOr("aspect", QString());
    r.said = f.textOr("said", QString());
    r.relevance = f.wholeOr("relevance", 0);
    r.knowledge = f.wholeOr("knowledge", 0);
    r.clarity = f.wholeOr("clarity", 0);
    r.expression = f.wholeOr("expression", 0);
    r.score = f.realOr("score", 0.0);
    r.expectedPoints = f.textListOr("expected_points");
    r.pointsCovered = f.wholeOr("points_covered", 0);
    r.addedNewPoint = f.flagOr("added_new_point", false);
    r.repeatedOthers = f.flagOr("repeated_others", false);
    r.builtOnOthers = f.flagOr("built_on_others", false);
    r.offTopic = f.flagOr("off_topic", false);
    r.comment = f.textOr("comment", QString());
    return r;
}

DiscussionFeedback DiscussionFeedback::fromJson(const Json &json)
{
    constexpr std::string_view record = "DiscussionFeedback";
    const JsonFields f(json, record);
    DiscussionFeedback fb;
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

DiscussionFeedback DiscussionFeedback::fromJsonByField(const Json &json)
{
    DiscussionFeedback fb;
    if (!json.is_object())
        return fb;
    // The strict reader over an object holding only that field.
    const auto read = [&json](const char *key) {
        Json one = Json::object();
        if (const auto it = json.find(key); it != json.end())
            one[key] = *it;
        return fromJson(one);
    };
    const auto take = [&read](const char *key, auto assign) {
        try {
            assign(read(key));
        } catch (const JsonParseError &) {
        }
    };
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
    r.durationSeconds = f.optWhole("duration_seconds");
    r.overallScore = f.optReal("overall_score");
    r.transcript = f.listOr<DiscussionTurn>("transcript");
    r.metrics = f.optNested<DiscussionFeedback>("metrics").value_or(
        DiscussionFeedback::fromJson(Json::object()));
    return r;
}

qint64 DiscussionRecord::contributions() const
{
    return std::count_if(transcript.begin(), transcript.end(),
                         [](const DiscussionTurn &turn) { return turn.fromYou(); });
}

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
    item.ms = f.optWhole("ms");
    item.blocking = f.flagOr("blocking", true);
    return item;
}

SystemCheckReport SystemCheckReport::fromJson(const Json &json)
{
    const JsonFields f(json, "SystemCheckReport");
    SystemCheckReport report;
    (void)f.flag("ready");
    report.checks = f.list<CheckItem>("checks");
    report.support = f.optNested<SupportInfo>("support").value_or(SupportInfo{});
    report.interviewsRemaining = f.wholeOr("interviews_remaining", 0);
    report.interviewsTotal = f.wholeOr("interviews_total", 0);
    (void)f.optText("checked_at");
    return report;
}

} // namespace zp
