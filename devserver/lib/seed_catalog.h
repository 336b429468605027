#pragma once

#include "dev_server.h"

#include <QString>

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
};

// The catalogue, shop, typing and live-session data of the development backend.
// Post 12 "Computer Operator" is the candidate's held post; post 7 "Nayab Subba" is
// interview-only; post 15 "Kharidar" has every service and nothing bought yet.
struct SeedCatalog {
    SeedCatalog();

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
    qint64 interviewsTotal = 5;
    qint64 discussionsTotal = 3;

    [[nodiscard]] const Json *post(qint64 id) const;
    [[nodiscard]] const Json *typingSet(qint64 id) const;
    [[nodiscard]] SeedOrder *order(const QString &publicId);
    // The reviewer's verdict on a manual transfer; false when the order is not waiting.
    bool review(const QString &publicId, bool approve, const std::optional<QString> &note);
};

// The first "limit" entries of a list; a missing limit keeps 50, a bad one is a 422.
[[nodiscard]] Json limited(const Json &list, const Request &request);
// Entries whose "user_id" is the user's, without that key.
[[nodiscard]] Json ownedBy(const Json &list, qint64 userId);
[[nodiscard]] QString nowText();

} // namespace dev
