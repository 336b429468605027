#pragma once

#include "dev_server.h"
#include "seed_store.h"

#include <QByteArray>
#include <QMap>

#include <functional>
#include <memory>

namespace dev {

// The practical-test and dashboard endpoints over a store's catalogue and attempts. Post 12
// "Computer Operator" is held by the seeded candidate (set 3 open, set 4 outside the plan);
// post 7 "Nayab Subba" is an interview-only post. Uploaded attempts start "processing" and are
// graded as the store's grading setting says.
class PracticalRoutes final {
public:
    // The signed-in user of a request as the backend writes it; throws HttpError 401 without one.
    using SignedInUser = std::function<Json(const Request &request)>;

    // Over the store, for the user the lookup finds. Without a lookup, any bearer token signs
    // in a fixed candidate who owns the seeded candidate's history.
    PracticalRoutes(DevServer &server, SeedStore &store, SignedInUser signedInUser = {});
    // Over a store of its own, as above without a lookup; `store()` reaches it.
    explicit PracticalRoutes(DevServer &server);
    ~PracticalRoutes();

    static constexpr qint64 kOpenSet = 3;
    static constexpr qint64 kLockedSet = 4;
    static constexpr qint64 kActivePost = 12;

    [[nodiscard]] SeedStore &store();
    // Polls of GET /practical-attempts/{id} before a processing attempt is graded, with
    // instant grading set on the store.
    void setPollsUntilGraded(int polls);
    // The bytes served for an asset (a small document of the kind its name says).
    [[nodiscard]] static QByteArray assetBytes(qint64 assetId);
    // What the last upload carried: its form fields and the file's bytes.
    [[nodiscard]] QMap<QString, QByteArray> lastUpload() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace dev
