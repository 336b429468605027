#pragma once

#include "seed_store.h"

#include <optional>
#include <vector>

namespace dev {

// The practical attempts of the store as the wire writes them, and their grading.

// Moves a processing attempt on: paced by the store's clock, or (instant grading) by the fetches
// of the attempt itself, where `fetched` counts one.
void settle(const SeedStore &store, SeedPracticalAttempt &attempt, bool fetched);
// The attempt's marks, the sum of its set's task marks, once graded.
[[nodiscard]] std::optional<double> attemptScore(const SeedStore &store,
                                                 const SeedPracticalAttempt &attempt);
// The marks of each of the set's tasks, in order, once graded (empty before): they follow what
// the attempt holds, its time used and whether its recording came with anything.
[[nodiscard]] std::vector<double> taskMarks(const SeedStore &store,
                                            const SeedPracticalAttempt &attempt);
[[nodiscard]] Json attemptJson(const SeedStore &store, const SeedPracticalAttempt &attempt);
[[nodiscard]] Json attemptBrief(const SeedStore &store, const SeedPracticalAttempt &attempt);
// A set as the dashboard lists it for the account: its marks, attempts and lock.
[[nodiscard]] Json setSummary(const SeedStore &store, qint64 userId, const Json &set);
// Open: the set is in the account's plans of its post.
[[nodiscard]] bool setOpen(const SeedStore &store, qint64 userId, const Json &set);
// The dashboard of the account, for the asked post or its first held one.
[[nodiscard]] Json dashboardJson(SeedStore &store, const Json &user, qint64 userId,
                                 std::optional<qint64> postId);

} // namespace dev
