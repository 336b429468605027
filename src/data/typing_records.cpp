/*
 * Turns the backend's typing-test JSON into records and writes the integrity counters out as JSON.
 * Counts, seconds and scores go through the ranged readers, while ids, the band index and the
 * numbers of a band are read without a range. A full attempt is built on the brief one, both read
 * from the same JSON object.
 */
#include "data/typing_records.h"

#include "data/json_ranges.h"

namespace zp {

QString nepaliStyleName(NepaliStyle style)
{
    // Only preeti is tested for, so a style added later would be named "unicode" until it gets its
    // own case.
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
    set.timeLimitSeconds = ranged::whole(f, "time_limit_seconds", range::seconds);
    set.wordCount = ranged::whole(f, "word_count", range::count);
    set.locked = f.flag("locked");
    // The best results are optional, which keeps having none apart from a best of 0.
    set.bestMarks = ranged::optReal(f, "best_marks", range::score);
    set.bestWpm = ranged::optReal(f, "best_wpm", range::score);
    set.attempts = ranged::wholeOr(f, "attempts", 0, range::count);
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
    // Filled by position, so the order must stay that of the struct: min, max, marks. Since min
    // and marks are both double, swapping them would still compile. For example, min 30 and marks
    // 10 without a max give a band that is open above.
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
    set.timeLimitSeconds = ranged::whole(f, "time_limit_seconds", range::seconds);
    set.maxMarks = ranged::real(f, "max_marks", range::score);
    set.wordCount = ranged::whole(f, "word_count", range::count);
    set.paragraphs = f.textList("paragraphs");
    set.bands = f.list<TypingBand>("bands");
    return set;
}

TypingDiffWord TypingDiffWord::fromJson(const Json &json)
{
    const JsonFields f(json, "TypingDiffWord");
    // Also by position: typed, expected and hint share one type, so a wrong order would silently
    // exchange what was typed with what was expected.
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
    brief.marks = ranged::real(f, "marks", range::score);
    brief.maxMarks = ranged::real(f, "max_marks", range::score);
    brief.correctWpm = ranged::real(f, "correct_wpm", range::score);
    brief.totalWords = ranged::whole(f, "total_words", range::count);
    brief.wrongWords = ranged::whole(f, "wrong_words", range::count);
    brief.flagged = f.flag("flagged");
    brief.createdAt = f.time("created_at");
    return brief;
}

TypingAttempt TypingAttempt::fromJson(const Json &json)
{
    TypingAttempt attempt;
    // Fills the base part first; the cast is needed because a brief cannot be assigned to a whole
    // attempt. The brief's fields must therefore lie at the same level of the JSON as those read
    // below, not in a nested object.
    static_cast<TypingAttemptBrief &>(attempt) = TypingAttemptBrief::fromJson(json);
    const JsonFields f(json, "TypingAttempt");
    attempt.timeTakenSeconds = ranged::whole(f, "time_taken_seconds", range::seconds);
    attempt.timeLimitSeconds = ranged::whole(f, "time_limit_seconds", range::seconds);
    attempt.correctWords = ranged::whole(f, "correct_words", range::count);
    attempt.unreachedWords = ranged::whole(f, "unreached_words", range::count);
    attempt.tableMarks = ranged::real(f, "table_marks", range::score);
    (void)f.textList("flags");
    attempt.notes = f.textList("notes");
    attempt.bands = f.list<TypingBand>("bands");
    // Taken as sent and not compared with the size of bands: with three bands only 0 to 2 can
    // index the list, so check it before using it as an index.
    attempt.bandIndex = f.whole("band_index");
    attempt.diff = f.list<TypingDiffWord>("diff");
    (void)f.optText("typed_text");
    (void)f.optText("typed_encoding");
    return attempt;
}

Json TypingIntegrity::toJson() const
{
    // All four counters are written, zeros included, so an attempt with nothing to report still
    // sends every key.
    Json out = Json::object();
    out["pasted_events"] = pastedEvents;
    out["pasted_chars"] = pastedChars;
    out["clipboard_cleared"] = clipboardCleared;
    out["focus_lost"] = focusLost;
    return out;
}

} // namespace zp
