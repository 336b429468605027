#pragma once

#include "dev_server.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace dev {

// One order as the shop keeps it. At a gateway the status runs "pending" -> "paid", or
// "failed" when the candidate gives up on the gateway's page (paying again makes it "pending");
// a manual transfer runs "awaiting_payment" -> "awaiting_review" (a receipt came) -> "paid" |
// "rejected" (a new receipt makes it "awaiting_review" again). Any unsettled order can be
// "cancelled".
struct SeedOrder {
    QString publicId;
    qint64 userId = 0;
    qint64 postId = 0;
    std::optional<qint64> planId;
    qint64 practical = 0;
    qint64 discussion = 0;
    qint64 interview = 0;
    QString summary;
    qint64 amountNpr = 0;
    QString status = QStringLiteral("pending");
    std::optional<QString> gateway;
    std::optional<QString> note;
    QString createdAt;
    std::optional<QString> paidAt;
    bool noticeSeen = false;
    // The secret of the order's payment pages: their address holds it, nothing else opens them.
    QString payToken;
    qint64 receiptBytes = 0;

    [[nodiscard]] bool settled() const;
    [[nodiscard]] Json toJson() const;                         // every field, for the state file
    [[nodiscard]] static SeedOrder fromJson(const Json &json); // throws on a missing field
};

// One recorded practical attempt. Grading runs through the stages from gradingStarted; a
// re-evaluation starts it again.
struct SeedPracticalAttempt {
    qint64 id = 0;
    qint64 userId = 0;
    qint64 setId = 0;
    QString status = QStringLiteral("processing");
    qint64 timeTakenSeconds = 0;
    qint64 recordingBytes = -1; // the upload's size; -1: not known (a file of an older backend)
    QDateTime createdAt;
    QDateTime gradingStarted;
    std::optional<QDateTime> evaluatedAt;
    int polls = 0; // fetches while processing, for instant grading

    [[nodiscard]] Json toJson() const;
    [[nodiscard]] static SeedPracticalAttempt fromJson(const Json &json);
};

// The catalogue, shop, typing and live-session data of the development backend: one catalogue for
// every account, and each account's own orders, attempts and records (with "user_id").
// Post 12 "Computer Operator" is held by the seeded candidate through a paid order; post 7
// "Nayab Subba" is interview-only; post 15 "Kharidar" sells no plan yet. The seeds' dates are
// days from `now`, so the demo reads the same whatever day it runs.
struct SeedCatalog {
    explicit SeedCatalog(const QDateTime &now = QDateTime::currentDateTimeUtc());

    // The backend's clock (SeedStore::setClock), for what the catalogue dates itself.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

    Json posts;         // the posts' detail objects; the list shows their summary keys
    Json notices;       // each with "screens" and, for one post only, "post_id"
    Json help;          // name -> video address
    Json manualPayment; // the manual transfer's note and QR codes
    std::vector<SeedOrder> orders;
    qint64 nextOrder = 1001;

    Json typingSets;     // set details, each with "locked" and the post it belongs to
    Json typingAttempts; // full marked attempts, each with "user_id"; newest first
    qint64 nextTypingAttempt = 500;

    Json interviews;  // interview records, each with "user_id"; newest first
    Json discussions; // discussion records, each with "user_id"; newest first

    Json practicalSets; // set details with their tasks, marks, assets, post and "locked"
    std::vector<SeedPracticalAttempt> practicalAttempts; // oldest first
    qint64 nextPracticalAttempt = 100;

    [[nodiscard]] const Json *post(qint64 id) const;
    [[nodiscard]] const Json *typingSet(qint64 id) const;
    [[nodiscard]] const Json *practicalSet(qint64 id) const;
    [[nodiscard]] SeedPracticalAttempt *practicalAttempt(qint64 id);
    [[nodiscard]] SeedOrder *order(const QString &publicId);
    // The reviewer's verdict on a manual transfer; false when the order is not waiting.
    bool review(const QString &publicId, bool approve, const std::optional<QString> &note);
};

// The first "limit" entries of a list; a missing limit keeps 50, a bad one is a 422.
[[nodiscard]] Json limited(const Json &list, const Request &request);
// Entries whose "user_id" is the user's, without that key.
[[nodiscard]] Json ownedBy(const Json &list, qint64 userId);
// A moment as the wire writes it: "2026-12-17T09:30:00Z".
[[nodiscard]] QString timeText(const QDateTime &moment);
// Seeded texts "@+12" (a day, 12 days from now) and "@-3T09:30" (a moment 3 days ago, UTC)
// replaced by the real day and moment, anywhere in the value.
void placeInTime(Json &value, const QDateTime &now);

} // namespace dev
