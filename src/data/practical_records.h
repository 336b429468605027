/*
 * Holds plain value records for practical tests and for the dashboard, filled from JSON and then
 * read field by field. Data runs one way: a static builder fills a record together with those
 * nested in it, and small const helpers answer questions about the result. Statuses stay as the
 * server's text, and the helpers compare them with fixed words, so an unknown status makes them
 * answer false. The records a Dashboard stores all have member-by-member equality, which lets two
 * whole dashboards be compared with one ==.
 */
#pragma once

#include "data/auth_user.h"
#include "data/json_readers.h"
#include "data/typing_language.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zp {

// Records of the practical test and of the dashboard. Each fromJson takes one JSON object and
// returns the whole record or throws JsonParseError (see data/json_readers.h).

enum class ExamKind { computer, discussion, interview };

[[nodiscard]] QString examKindName(ExamKind kind);

// nepali is the fallback throughout: for unknown codes, for missing ones and as the initial value
// in PostPackage.
enum class InterviewLanguage { nepali, english };

namespace interview_language {
[[nodiscard]] QString code(InterviewLanguage language);        // "ne", "en"
[[nodiscard]] QString label(InterviewLanguage language);       // "Nepali", "English"
[[nodiscard]] QString nativeLabel(InterviewLanguage language); // in its own script
// The value whose code is exactly this text; anything else, none included, is nepali.
[[nodiscard]] InterviewLanguage fromCode(const std::optional<QString> &code);
} // namespace interview_language

// Has no builder here; the source file fills it with a local function while reading a
// PracticalAttempt.
struct CriticalError {
    QString timestamp; // as the server writes it
    QString severity;
    QString description;
};

struct ProgressTask {
    QString id;
    QString title;
    QString category;
    double maxPoints = 0.0;

    [[nodiscard]] static ProgressTask fromJson(const Json &json);
};

// The initial values match the fallbacks in fromJson, so a default record equals one whose
// optional numbers were not sent.
struct AttemptProgress {
    QString stage;
    qint64 percent = 0;
    qint64 nextPercent = 99;
    qint64 elapsedSeconds = 0;
    qint64 stageElapsedSeconds = 0;
    QList<ProgressTask> tasks;
    QStringList recheck; // ids of the tasks being rechecked

    [[nodiscard]] static AttemptProgress fromJson(const Json &json);
};

struct SubtaskResult {
    QString title;
    bool completed = false;
    double pointsAwarded = 0.0;
    double maxPoints = 0.0;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<qint64> durationSeconds;
    std::optional<qint64> expectedSeconds;
    QString evidence;
    // Empty in a default record, but "high" after fromJson when the server sends none.
    QString confidence;

    [[nodiscard]] static SubtaskResult fromJson(const Json &json);
    [[nodiscard]] bool lowConfidence() const { return confidence == QStringLiteral("low"); }
};

struct PracticalAttempt {
    qint64 id = 0;
    QString status;
    // None when no score was sent, and also when the one sent was above maxScore. An empty score
    // therefore does not prove that grading is unfinished; ask the status for that.
    std::optional<double> score;
    qint64 maxScore = 100;
    qint64 timeTakenSeconds = 0;
    QList<SubtaskResult> analytics;
    QList<CriticalError> criticalErrors;
    std::optional<QString> feedback;
    // Present only when the server sends it; test it before use, whatever the status says.
    std::optional<AttemptProgress> progress;
    std::optional<QString> errorMessage;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> evaluatedAt;

    [[nodiscard]] static PracticalAttempt fromJson(const Json &json);
    // An exact match on the status. An attempt that is neither completed nor failed answers false
    // to both helpers, so !isCompleted() does not mean failure.
    [[nodiscard]] bool isCompleted() const { return status == QStringLiteral("completed"); }
    [[nodiscard]] bool isFailed() const { return status == QStringLiteral("failed"); }
};

struct SetAsset {
    qint64 id = 0;
    QString filename;
    // The download is held to it when the backend gives it.
    std::optional<qint64> sizeBytes;
};

struct SetTask {
    QString id;
    qint64 number = 0;
    QString category;
    QString title;
    QString instructions;
    double maxPoints = 0.0;

    [[nodiscard]] static SetTask fromJson(const Json &json);
};

// Everything needed to show one set: limits, tasks and the files that belong to it. The tasks keep
// the order in which they were sent; number is not used for sorting.
struct SetDetail {
    qint64 id = 0;
    QString postName;
    QString title;
    QString description;
    qint64 timeLimitSeconds = 0;
    qint64 maxScore = 0;
    QList<SetTask> tasks;
    QList<SetAsset> assets;

    [[nodiscard]] static SetDetail fromJson(const Json &json);
};

// The default, all zeros, also stands for a discussion quota that was not sent.
struct QuotaItem {
    qint64 total = 0;
    qint64 used = 0;
    qint64 remaining = 0;

    friend bool operator==(const QuotaItem &, const QuotaItem &) = default;

    [[nodiscard]] static QuotaItem fromJson(const Json &json);
};

struct MasteryItem {
    QString category;
    QString label;
    double percent = 0.0;
    qint64 attempts = 0;

    friend bool operator==(const MasteryItem &, const MasteryItem &) = default;

    [[nodiscard]] static MasteryItem fromJson(const Json &json);
};

// Not stored in PostPackage; it exists so that the plans of a post can be checked while parsing.
struct PlanInfo {
    qint64 id = 0;

    [[nodiscard]] static PlanInfo fromJson(const Json &json);
};

// Equality covers the id and status only, so a change from "processing" to another status makes
// two briefs differ, and with them the sets, posts and dashboards that hold them.
struct AttemptBrief {
    qint64 id = 0;
    QString status;

    friend bool operator==(const AttemptBrief &, const AttemptBrief &) = default;

    [[nodiscard]] static AttemptBrief fromJson(const Json &json);
    [[nodiscard]] bool isProcessing() const { return status == QStringLiteral("processing"); }
    [[nodiscard]] bool isFailed() const { return status == QStringLiteral("failed"); }
};

struct SetSummary {
    qint64 id = 0;
    QString title;
    qint64 position = 0;
    qint64 timeLimitSeconds = 0;
    qint64 taskCount = 0;
    qint64 maxScore = 0;
    QStringList categories;
    bool locked = false;
    // None without a best score; otherwise read with maxScore as its upper bound.
    std::optional<double> bestScore;
    qint64 attempts = 0;
    std::optional<AttemptBrief> latestAttempt;
    // May be set while latestAttempt is still processing, so test isGrading() before treating it
    // as the outcome of the newest attempt.
    std::optional<AttemptBrief> latestResult;

    friend bool operator==(const SetSummary &, const SetSummary &) = default;

    [[nodiscard]] static SetSummary fromJson(const Json &json);
    // Only the newest attempt counts: a result beside it does not end the grading.
    [[nodiscard]] bool isGrading() const { return latestAttempt && latestAttempt->isProcessing(); }
};

struct PostPackage {
    qint64 id = 0;
    QString name;
    std::optional<QString> level;
    std::optional<QString> commission;
    std::optional<QString> minQualification;
    std::optional<QString> jobDetails;
    bool interviewOnly = false;
    // True is only the starting value. fromJson takes what was sent, or else the opposite of
    // interviewOnly.
    bool hasDiscussion = true;
    InterviewLanguage interviewLanguage = InterviewLanguage::nepali;
    bool subscribed = false;
    std::optional<qint64> daysLeft;
    QList<SetSummary> sets;

    // Compares the sets too, so a new best score in one set makes the posts unequal. A field added
    // to this record joins the comparison by itself, but its type must then have == as well.
    friend bool operator==(const PostPackage &, const PostPackage &) = default;

    [[nodiscard]] static PostPackage fromJson(const Json &json);
    // "<commission> PSC"; none without a commission.
    [[nodiscard]] std::optional<QString> commissionLabel() const;
};

struct RecentActivity {
    QString kind;
    QString title;
    std::optional<double> score;
    QDateTime at;
    std::optional<qint64> attemptId;
    std::optional<qint64> setId;

    friend bool operator==(const RecentActivity &, const RecentActivity &) = default;

    [[nodiscard]] static RecentActivity fromJson(const Json &json);
};

struct UpcomingExam {
    qint64 postId = 0;
    QString postName;
    ExamKind kind = ExamKind::computer;
    QDate date;
    std::optional<QDate> endDate;
    // Taken from the server, not worked out from date, so it does not move on while the record is
    // kept.
    qint64 daysUntil = 0;
    bool running = false;

    friend bool operator==(const UpcomingExam &, const UpcomingExam &) = default;

    [[nodiscard]] static UpcomingExam fromJson(const Json &json);
    // "<label> is running", or "<label> starts today / tomorrow / in N days".
    [[nodiscard]] QString says(const QString &label) const;
};

struct TypingProgress {
    TypingLanguage language = TypingLanguage::english;
    QString label;
    qint64 attempts = 0;
    // Also the upper bound for bestMarks and nextMarks when they are read.
    double maxMarks = 2.5;
    std::optional<double> bestMarks;
    std::optional<double> bestWpm;
    std::optional<double> nextWpm;
    std::optional<double> nextMarks;

    friend bool operator==(const TypingProgress &, const TypingProgress &) = default;

    [[nodiscard]] static TypingProgress fromJson(const Json &json);
};

struct Dashboard {
    // May name a post that is not in posts; activePost() then returns null.
    std::optional<qint64> activePostId;
    QuotaItem interviews;
    QuotaItem practicals;
    QuotaItem discussions;
    QList<MasteryItem> mastery; // "discussion_mastery", when sent, is the last entry
    QList<PostPackage> posts;
    QList<RecentActivity> recent;
    QList<UpcomingExam> upcoming;
    QList<TypingProgress> typing;

    // Order counts in every list: the same posts in another sequence make two dashboards unequal.
    friend bool operator==(const Dashboard &, const Dashboard &) = default;

    [[nodiscard]] static Dashboard fromJson(const Json &json);
    // The first post whose id is activePostId; none when there is no such post.
    [[nodiscard]] const PostPackage *activePost() const;
    // The subscribed posts, copied in their order in posts.
    [[nodiscard]] QList<PostPackage> myPosts() const;
};

} // namespace zp
