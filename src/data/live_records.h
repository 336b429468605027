#pragma once

#include "data/json_readers.h"
#include "data/practical_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace zp {

// Records of the spoken sessions: interview and discussion history, the pieces the live sessions
// build from their events, and the server's system check.

// Marks by criterion, only "knowledge", "relevance", "clarity", "expression", in that order.
using CriteriaMarks = QList<std::pair<QString, double>>;

struct AnswerReview {
    qint64 no = 0;
    QString question;
    qint64 relevance = 0;
    qint64 knowledge = 0;
    qint64 clarity = 0;
    qint64 expression = 0;
    double score = 0.0;
    QStringList expectedPoints;
    qint64 pointsCovered = 0;
    bool didNotKnow = false;
    QString comment;

    [[nodiscard]] static AnswerReview fromJson(const Json &json);
};

// Both take the value or null; the wrong JSON kind throws JsonParseError.
[[nodiscard]] CriteriaMarks parseCriteria(const Json &value);
[[nodiscard]] QList<AnswerReview> parseAnswerReviews(const Json &value);

// Up to two initials of a name, honorifics left out ("Dr. Mountain River Sky" gives "MR").
[[nodiscard]] QString nameInitials(const QString &name);

struct InterviewTurn {
    QString role;
    QString text;
    std::optional<QString> personaName;

    [[nodiscard]] static InterviewTurn fromJson(const Json &json);
    [[nodiscard]] bool fromCandidate() const { return role == QStringLiteral("candidate"); }
};

struct InterviewScores {
    double overall = 0.0;
    double content = 0.0;
    double composure = 0.0;
    double fluency = 0.0;

    [[nodiscard]] static InterviewScores fromJson(const Json &json);
};

struct InterviewRecord {
    qint64 id = 0;
    std::optional<qint64> postId;
    std::optional<InterviewLanguage> language;
    QString status;
    QDateTime startedAt;
    std::optional<qint64> durationSeconds;
    std::optional<double> overallScore;
    std::optional<double> contentScore;
    std::optional<double> composureScore;
    std::optional<double> fluencyScore;
    Json metrics = Json::object();
    QList<InterviewTurn> transcript;

    [[nodiscard]] static InterviewRecord fromJson(const Json &json);

    [[nodiscard]] qint64 answers() const;
    // These read metrics anew on every call and throw JsonParseError on a value of the wrong kind.
    [[nodiscard]] QList<AnswerReview> reviews() const;
    [[nodiscard]] CriteriaMarks criteria() const;
    [[nodiscard]] QStringList scoreNotes() const;
    [[nodiscard]] QStringList improvements() const;
    [[nodiscard]] QStringList strengths() const;
    [[nodiscard]] std::optional<QString> summary() const;
};

struct Persona {
    QString key;
    QString name;
    QString title;

    [[nodiscard]] static Persona fromJson(const Json &json);
    [[nodiscard]] QString initials() const { return nameInitials(name); }
};

struct Participant {
    QString key;
    QString name;
    QString title;
    bool you = false;

    [[nodiscard]] static Participant fromJson(const Json &json);
    [[nodiscard]] QString initials() const { return nameInitials(name); }
};

struct DiscussionTurn {
    QString role = QStringLiteral("member");
    QString name;
    QString text;

    [[nodiscard]] static DiscussionTurn fromJson(const Json &json);
    [[nodiscard]] bool fromYou() const { return role == QStringLiteral("you"); }
};

struct DiscussionScores {
    double overall = 0.0;
    double content = 0.0;
    double fluency = 0.0;
    double interaction = 0.0;
    double participation = 0.0;
    double composure = 0.0;

    // None for null or an object without a non-null "overall"; another kind throws.
    [[nodiscard]] static std::optional<DiscussionScores> tryParse(const Json &value);
};

struct Participation {
    qint64 contributions = 0;
    qint64 substantive = 0;
    bool finalRemark = false;
    qint64 voluntary = 0;
    qint64 skipped = 0;
    qint64 cutOff = 0;
    double yourSeconds = 0.0;
    double othersSeconds = 0.0;
    std::optional<double> talkShare;

    // Takes an object or null (all defaults); another kind throws.
    [[nodiscard]] static Participation fromJson(const Json &value);
};

struct AspectCoverage {
    QString aspect;
    bool you = false;
    bool group = false;

    [[nodiscard]] static AspectCoverage fromJson(const Json &json);
};

struct ContributionReview {
    qint64 no = 0;
    QString aspect;
    QString said;
    qint64 relevance = 0;
    qint64 knowledge = 0;
    qint64 clarity = 0;
    qint64 expression = 0;
    double score = 0.0;
    QStringList expectedPoints;
    qint64 pointsCovered = 0;
    bool addedNewPoint = false;
    bool repeatedOthers = false;
    bool builtOnOthers = false;
    bool offTopic = false;
    QString comment;

    [[nodiscard]] static ContributionReview fromJson(const Json &json);
};

struct DiscussionFeedback {
    std::optional<DiscussionScores> scores;
    std::optional<QString> summary;
    QStringList strengths;
    QStringList improvements;
    CriteriaMarks criteria;
    QList<ContributionReview> contributions;
    QList<AspectCoverage> coverage;
    QStringList scoreNotes;
    QStringList missedPoints;
    std::optional<QString> modelContribution;
    Participation participation;
    Json metrics = Json::object();

    [[nodiscard]] static DiscussionFeedback fromJson(const Json &json);
    // Each field read on its own: one of the wrong kind is left at its default and costs
    // nothing else. For the marks of a session that has ended, where half is better than none.
    [[nodiscard]] static DiscussionFeedback fromJsonByField(const Json &json);
};

struct DiscussionRecord {
    qint64 id = 0;
    std::optional<qint64> postId;
    std::optional<InterviewLanguage> language;
    std::optional<QString> topicTitle;
    QString status;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    std::optional<qint64> durationSeconds;
    std::optional<double> overallScore;
    QList<DiscussionTurn> transcript;
    DiscussionFeedback metrics;

    [[nodiscard]] static DiscussionRecord fromJson(const Json &json);
    [[nodiscard]] qint64 contributions() const;
};

struct SupportInfo {
    QString email;
    QString phone;
    QString url;
    QString hours;

    [[nodiscard]] static SupportInfo fromJson(const Json &json);
};

struct CheckItem {
    QString id;
    QString label;
    QString status;
    QString detail;
    std::optional<QString> fix;
    std::optional<qint64> ms;
    bool blocking = true;

    [[nodiscard]] static CheckItem fromJson(const Json &json);
};

struct SystemCheckReport {
    QList<CheckItem> checks;
    SupportInfo support;
    qint64 interviewsRemaining = 0;
    qint64 interviewsTotal = 0;

    [[nodiscard]] static SystemCheckReport fromJson(const Json &json);
};

} // namespace zp
