#pragma once

#include "dev_server.h"

#include <QByteArray>
#include <QMap>

#include <functional>
#include <memory>

namespace dev {

// The practical-test and dashboard endpoints with seeded posts, sets, assets and attempts.
// Post 12 "Computer Operator" is subscribed (set 3 open, set 4 locked); post 7 "Nayab Subba"
// is an interview-only post without a package. Uploaded attempts start "processing" and are
// graded after a number of polls.
class PracticalRoutes final {
public:
    // The signed-in user of a request as the backend writes it; throws HttpError 401 without one.
    using SignedInUser = std::function<Json(const Request &request)>;

    // Without a lookup, any bearer token signs in a fixed candidate. The routes keep their state
    // alive for as long as the server has them; this object only gives tests a view of it.
    explicit PracticalRoutes(DevServer &server, SignedInUser signedInUser = {});
    ~PracticalRoutes();

    static constexpr qint64 kOpenSet = 3;
    static constexpr qint64 kLockedSet = 4;
    static constexpr qint64 kActivePost = 12;

    // Credits a user bought for a post; the dashboard adds them to the seeded ones.
    struct Credits {
        qint64 practical = 0;
        qint64 discussion = 0;
        qint64 interview = 0;
    };
    using BoughtCredits = std::function<Credits(const Json &user, qint64 postId)>;
    void setBoughtCredits(BoughtCredits bought);
    // Live sessions a user took for a post; without it the dashboard keeps its seeded counts.
    // (The practical count is the routes' own attempts and is not read from it.)
    using UsedSessions = std::function<Credits(const Json &user, qint64 postId)>;
    void setUsedSessions(UsedSessions used);

    // Polls of GET /practical-attempts/{id} before a processing attempt is graded (default 2).
    void setPollsUntilGraded(int polls);
    // The bytes served for an asset of the open set.
    [[nodiscard]] static QByteArray assetBytes(qint64 assetId);
    // What the last upload carried: its form fields and the file's bytes.
    [[nodiscard]] QMap<QString, QByteArray> lastUpload() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace dev
