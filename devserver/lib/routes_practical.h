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
    using TokenCheck = std::function<bool(const QByteArray &token)>;

    // Without a check, any bearer token counts as signed in.
    explicit PracticalRoutes(DevServer &server, TokenCheck tokenCheck = {});
    ~PracticalRoutes();

    static constexpr qint64 kOpenSet = 3;
    static constexpr qint64 kLockedSet = 4;
    static constexpr qint64 kActivePost = 12;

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
