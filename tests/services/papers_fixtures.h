#pragma once

#include "services/print_paper.h"

namespace zp {

// Small records for the paper tests.
inline SetDetail practicalSet()
{
    SetDetail set;
    set.id = 7;
    set.postName = QStringLiteral("Computer Operator");
    set.title = QStringLiteral("Set 3");
    set.description = QStringLiteral("Office basics & more");
    set.timeLimitSeconds = 5400;
    set.maxScore = 50;
    SetTask first;
    first.number = 1;
    first.category = QStringLiteral("word");
    first.title = QStringLiteral("Letter");
    first.instructions = QStringLiteral("Type the letter.\nSave it as Letter.docx");
    first.maxPoints = 2.5;
    SetTask second;
    second.number = 2;
    second.category = QStringLiteral("access");
    second.instructions = QStringLiteral("Make a table.");
    second.maxPoints = 10;
    set.tasks = {first, second};
    set.assets = {SetAsset{1, QStringLiteral("Sales.xlsx")},
                  SetAsset{2, QStringLiteral("Letter.docx")}};
    return set;
}

inline TypingSetDetail typingSet(TypingLanguage language)
{
    TypingSetDetail set;
    set.postName = QStringLiteral("Kharidar");
    set.language = language;
    set.title = QStringLiteral("Passage 4");
    set.timeLimitSeconds = 600;
    set.maxMarks = 10;
    set.wordCount = 250;
    set.paragraphs = {QStringLiteral("First paragraph."), QStringLiteral("Second <i>one</i>.")};
    set.bands = {{0, 20.0, 0}, {20, 30.0, 5}, {30, std::nullopt, 10}};
    return set;
}

inline InterviewRecord interviewRecord()
{
    InterviewRecord record;
    record.startedAt = QDateTime(QDate(2025, 1, 6), QTime(15, 7));
    record.durationSeconds = 754;
    record.overallScore = 72.5;
    record.contentScore = 70;
    record.fluencyScore = 66.666;
    record.metrics = Json{{"summary", "Clear answers."},
                          {"strengths", Json::array({"Calm"})},
                          {"improvements", Json::array({"Give examples"})}};
    record.transcript = {
        {QStringLiteral("panel"), QStringLiteral("Tell me about yourself."),
         QStringLiteral("Sita Sharma")},
        {QStringLiteral("candidate"), QStringLiteral("I am a clerk."), std::nullopt},
        {QStringLiteral("panel"), QStringLiteral("Why this post?"), std::nullopt},
        {QStringLiteral("candidate"), QStringLiteral("To serve."), QStringLiteral("Ignored")},
    };
    return record;
}

} // namespace zp
