#pragma once

#include "data/json_readers.h"
#include "data/typing_language.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zp {

// Records of the typing test: the sets as listed and as taken, marked attempts, and the
// integrity counters that travel with a submitted attempt.

// How Nepali text is typed; its value name goes to the Word helper.
enum class NepaliStyle { unicode, preeti };

[[nodiscard]] QString nepaliStyleName(NepaliStyle style);

struct TypingSetSummary {
    qint64 id = 0;
    QString title;
    QString description;
    qint64 timeLimitSeconds = 0;
    qint64 wordCount = 0;
    bool locked = false;
    std::optional<double> bestMarks;
    std::optional<double> bestWpm;
    qint64 attempts = 0;

    [[nodiscard]] static TypingSetSummary fromJson(const Json &json);
};

struct TypingPostGroup {
    qint64 postId = 0;
    QList<TypingSetSummary> sets;

    [[nodiscard]] static TypingPostGroup fromJson(const Json &json);
};

struct TypingBand {
    double min = 0.0;
    std::optional<double> max; // none: an open band
    double marks = 0.0;

    [[nodiscard]] static TypingBand fromJson(const Json &json);
};

struct TypingSetDetail {
    qint64 id = 0;
    QString postName;
    TypingLanguage language = TypingLanguage::english;
    QString title;
    QString description;
    qint64 timeLimitSeconds = 0;
    double maxMarks = 0.0;
    qint64 wordCount = 0;
    QStringList paragraphs;
    QList<TypingBand> bands;

    [[nodiscard]] static TypingSetDetail fromJson(const Json &json);
};

struct TypingDiffWord {
    QString op; // "ok", "wrong", and "missing" in the live reading
    std::optional<QString> typed;
    std::optional<QString> expected;
    std::optional<QString> hint;

    [[nodiscard]] static TypingDiffWord fromJson(const Json &json);
};

struct TypingAttemptBrief {
    qint64 id = 0;
    qint64 setId = 0;
    QString setTitle;
    TypingLanguage language = TypingLanguage::english;
    double marks = 0.0;
    double maxMarks = 0.0;
    double correctWpm = 0.0;
    qint64 totalWords = 0;
    qint64 wrongWords = 0;
    bool flagged = false;
    QDateTime createdAt;

    [[nodiscard]] static TypingAttemptBrief fromJson(const Json &json);
};

struct TypingAttempt : TypingAttemptBrief {
    qint64 timeTakenSeconds = 0;
    qint64 timeLimitSeconds = 0;
    qint64 correctWords = 0;
    qint64 unreachedWords = 0;
    double tableMarks = 0.0;
    QStringList notes;
    QList<TypingBand> bands;
    qint64 bandIndex = 0;
    QList<TypingDiffWord> diff;

    [[nodiscard]] static TypingAttempt fromJson(const Json &json);
};

struct TypingIntegrity {
    qint64 pastedEvents = 0;
    qint64 pastedChars = 0;
    qint64 clipboardCleared = 0;
    qint64 focusLost = 0;

    [[nodiscard]] Json toJson() const;
};

} // namespace zp
