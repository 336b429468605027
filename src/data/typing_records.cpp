#include "data/typing_records.h"

namespace zp {

QString nepaliStyleName(NepaliStyle style)
{
    return style == NepaliStyle::preeti ? QStringLiteral("preeti") : QStringLiteral("unicode");
}

TypingSetSummary TypingSetSummary::fromJson(const Json &json)
{
    const JsonFields f(json, "TypingSetSummary");
    TypingSetSummary set;
    set.id = f.whole("id");
    set.title = f.text("title");
    set.description = f.textOr("description", QString());
    (void)typing_language::parse(f.text("language"));
    set.timeLimitSeconds = f.whole("time_limit_seconds");
    set.wordCount = f.whole("word_count");
    set.locked = f.flag("locked");
    set.bestMarks = f.optReal("best_marks");
    set.bestWpm = f.optReal("best_wpm");
    set.attempts = f.wholeOr("attempts", 0);
    return set;
}

TypingPostGroup TypingPostGroup::fromJson(const Json &json)
{
    const JsonFields f(json, "TypingPostGroup");
    TypingPostGroup group;
    group.postId = f.whole("post_id");
    (void)f.text("post_name");
    (void)f.flag("subscribed");
    group.sets = f.list<TypingSetSummary>("sets");
    return group;
}

TypingBand TypingBand::fromJson(const Json &json)
{
    const JsonFields f(json, "TypingBand");
    return TypingBand{f.real("min"), f.optReal("max"), f.real("marks")};
}

TypingSetDetail TypingSetDetail::fromJson(const Json &json)
{
    const JsonFields f(json, "TypingSetDetail");
    TypingSetDetail set;
    set.id = f.whole("id");
    (void)f.whole("post_id");
    set.postName = f.text("post_name");
    set.language = typing_language::parse(f.text("language"));
    set.title = f.text("title");
    set.description = f.textOr("description", QString());
    set.timeLimitSeconds = f.whole("time_limit_seconds");
    set.maxMarks = f.real("max_marks");
    set.wordCount = f.whole("word_count");
    set.paragraphs = f.textList("paragraphs");
    set.bands = f.list<TypingBand>("bands");
    return set;
}

TypingDiffWord TypingDiffWord::fromJson(const Json &json)
{
    const JsonFields f(json, "TypingDiffWord");
    return TypingDiffWord{f.text("op"), f.optText("typed"), f.optText("expected"),
                          f.optText("hint")};
}

TypingAttemptBrief TypingAttemptBrief::fromJson(const Json &json)
{
    const JsonFields f(json, "TypingAttemptBrief");
    TypingAttemptBrief brief;
    brief.id = f.whole("id");
    brief.setId = f.whole("set_id");
    brief.setTitle = f.text("set_title");
    brief.language = typing_language::parse(f.text("language"));
    brief.marks = f.real("marks");
    brief.maxMarks = f.real("max_marks");
    brief.correctWpm = f.real("correct_wpm");
    brief.totalWords = f.whole("total_words");
    brief.wrongWords = f.whole("wrong_words");
    brief.flagged = f.flag("flagged");
    brief.createdAt = f.time("created_at");
    return brief;
}

TypingAttempt TypingAttempt::fromJson(const Json &json)
{
    TypingAttempt attempt;
    static_cast<TypingAttemptBrief &>(attempt) = TypingAttemptBrief::fromJson(json);
    const JsonFields f(json, "TypingAttempt");
    attempt.timeTakenSeconds = f.whole("time_taken_seconds");
    attempt.timeLimitSeconds = f.whole("time_limit_seconds");
    attempt.correctWords = f.whole("correct_words");
    attempt.unreachedWords = f.whole("unreached_words");
    attempt.tableMarks = f.real("table_marks");
    (void)f.textList("flags");
    attempt.notes = f.textList("notes");
    attempt.bands = f.list<TypingBand>("bands");
    attempt.bandIndex = f.whole("band_index");
    attempt.diff = f.list<TypingDiffWord>("diff");
    (void)f.optText("typed_text");
    (void)f.optText("typed_encoding");
    return attempt;
}

Json TypingIntegrity::toJson() const
{
    Json out = Json::object();
    out["pasted_events"] = pastedEvents;
    out["pasted_chars"] = pastedChars;
    out["clipboard_cleared"] = clipboardCleared;
    out["focus_lost"] = focusLost;
    return out;
}

} // namespace zp
