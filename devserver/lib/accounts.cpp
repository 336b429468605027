/*
 * Works out what an account holds of a post by going through its paid orders, and what it has used
 * by counting practical attempts and completed sessions. Nothing is cached: holdingOf() scans the
 * store at each call, so a change to an order or attempt shows in the next answer. creditsOf()
 * adds up those holdings over one post or over the posts heldPosts() finds.
 */
#include "accounts.h"

#include <algorithm>

namespace dev {

namespace {

qint64 markedSessions(const Json &records, qint64 userId, qint64 postId)
{
    return qint64(std::count_if(records.begin(), records.end(), [&](const Json &r) {
        // The post id is compared as JSON, so a record with a null or missing post_id simply fails
        // to match instead of throwing on conversion.
        return r.value("user_id", qint64(0)) == userId &&
               r.value("post_id", Json()) == Json(postId) &&
               r.value("status", std::string()) == "completed";
    }));
}

} // namespace

// Each kind is clamped on its own: 2 bought and 3 used leaves 0, not -1.
CreditCounts Holding::remaining() const
{
    return {std::max<qint64>(0, total.practical - used.practical),
            std::max<qint64>(0, total.discussion - used.discussion),
            std::max<qint64>(0, total.interview - used.interview)};
}

// The pointer leads into the store's own catalogue, so it must not be kept past a change to the
// post or its plans.
const Json *planOf(const SeedStore &store, qint64 postId, qint64 planId)
{
    const Json *post = store.catalog.post(postId);
    if (!post)
        return nullptr;
    for (const Json &plan : post->at("plans")) {
        if (plan.at("id").get<qint64>() == planId)
            return &plan;
    }
    return nullptr;
}

Holding holdingOf(const SeedStore &store, qint64 userId, qint64 postId)
{
    Holding h;
    QDateTime planEnds;
    QDateTime topUpEnds;
    for (const SeedOrder &o : store.catalog.orders) {
        if (o.userId != userId || o.postId != postId || o.status != QStringLiteral("paid"))
            continue;
        h.holds = true;
        h.total.practical += o.practical;
        h.total.discussion += o.discussion;
        h.total.interview += o.interview;
        const QDateTime paid = QDateTime::fromString(o.paidAt.value_or(o.createdAt), Qt::ISODate);
        // An order whose plan id is not found among the post's plans is treated like a top-up.
        if (const Json *plan = o.planId ? planOf(store, postId, *o.planId) : nullptr) {
            // Plan credits come on top of the order's own, counted above: an order with 2
            // practicals on a plan with 5 gives 7.
            h.total.practical += plan->value("practicals", qint64(0));
            h.total.discussion += plan->value("discussions", qint64(0));
            h.total.interview += plan->value("interviews", qint64(0));
            // The latest end wins and periods do not add up: two 90-day plans paid 30 days apart
            // end 90 days after the second payment. An unset QDateTime sorts before every valid
            // one, so the first order needs no special case.
            planEnds =
                std::max(planEnds, paid.addDays(plan->value("valid_days", kDefaultValidDays)));
        } else {
            topUpEnds = std::max(topUpEnds, paid.addDays(kDefaultValidDays));
        }
    }
    // A top-up adds credits to a plan's time; alone it opens the post for the default time.
    h.expiresAt = planEnds.isValid() ? planEnds : topUpEnds;
    if (!h.holds)
        return h;
    // Counted in calendar days on the UTC date. After expiry this stays at 0 while holds remains
    // true.
    h.daysLeft = std::max<qint64>(0, store.today().daysTo(h.expiresAt.toUTC().date()));
    for (const SeedPracticalAttempt &a : store.catalog.practicalAttempts) {
        // An attempt names only its set, so the post is found through the set. Every status but
        // failed uses a credit, including attempts not yet graded.
        const Json *set = store.catalog.practicalSet(a.setId);
        if (a.userId == userId && set && set->at("post_id").get<qint64>() == postId &&
            a.status != QStringLiteral("failed"))
            ++h.used.practical;
    }
    h.used.interview = markedSessions(store.catalog.interviews, userId, postId);
    h.used.discussion = markedSessions(store.catalog.discussions, userId, postId);
    return h;
}

// Must accept the same orders as the loop in holdingOf(), or a post could be listed as held with
// an empty holding.
bool holdsPost(const SeedStore &store, qint64 userId, qint64 postId)
{
    return std::any_of(
        store.catalog.orders.begin(), store.catalog.orders.end(), [&](const SeedOrder &o) {
            return o.userId == userId && o.postId == postId && o.status == QStringLiteral("paid");
        });
}

QList<qint64> heldPosts(const SeedStore &store, qint64 userId)
{
    QList<qint64> held;
    for (const Json &post : store.catalog.posts) {
        const qint64 id = post.at("id").get<qint64>();
        if (holdsPost(store, userId, id))
            held.append(id);
    }
    return held;
}

CreditSummary creditsOf(const SeedStore &store, qint64 userId, std::optional<qint64> postId)
{
    CreditSummary sum;
    // A post asked for by id need not be held; holdingOf() then returns zeros.
    const QList<qint64> posts = postId ? QList<qint64>{*postId} : heldPosts(store, userId);
    for (const qint64 id : posts) {
        const Holding h = holdingOf(store, userId, id);
        const CreditCounts left = h.remaining();
        sum.total.practical += h.total.practical;
        sum.total.discussion += h.total.discussion;
        sum.total.interview += h.total.interview;
        // Sums the clamped figures, so overuse of one post does not eat another's credits: 2
        // bought with 3 used, and 4 bought with 1 used, leave 3.
        sum.remaining.practical += left.practical;
        sum.remaining.discussion += left.discussion;
        sum.remaining.interview += left.interview;
    }
    return sum;
}

} // namespace dev
