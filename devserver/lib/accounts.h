#pragma once

#include "seed_store.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace dev {

// What one account holds, derived each time from its own paid orders, attempts and records, so
// every screen that shows it says the same.
struct CreditCounts {
    qint64 practical = 0;
    qint64 discussion = 0;
    qint64 interview = 0;
};

struct Holding {
    bool holds = false; // some order for the post is paid
    QDateTime expiresAt;
    qint64 daysLeft = 0;
    CreditCounts total; // the paid plans' and top-ups' credits
    CreditCounts used;  // practical attempts, and live sessions that were marked

    [[nodiscard]] CreditCounts remaining() const;
};

// A plan lasts this long unless it says otherwise; top-ups alone open a post for as long.
inline constexpr qint64 kDefaultValidDays = 90;

[[nodiscard]] Holding holdingOf(const SeedStore &store, qint64 userId, qint64 postId);
[[nodiscard]] bool holdsPost(const SeedStore &store, qint64 userId, qint64 postId);
// The posts the account holds, in catalogue order.
[[nodiscard]] QList<qint64> heldPosts(const SeedStore &store, qint64 userId);
// The credits of one post, or of every held post without one.
struct CreditSummary {
    CreditCounts total;
    CreditCounts remaining;
};
[[nodiscard]] CreditSummary creditsOf(const SeedStore &store, qint64 userId,
                                      std::optional<qint64> postId);
// The plan of a post by its id; none when the post has no such plan.
[[nodiscard]] const Json *planOf(const SeedStore &store, qint64 postId, qint64 planId);

} // namespace dev
