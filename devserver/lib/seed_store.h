#pragma once

#include "dev_server.h"
#include "live_session.h"
#include "seed_catalog.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dev {

struct SeedUser {
    qint64 id = 0;
    QString email;
    QString fullName;
    QString role = QStringLiteral("student");
    std::optional<QString> targetExam;
    std::optional<QString> phone; // as the backend keeps it: "977" + ten digits
    std::optional<qint64> consentVersion;

    [[nodiscard]] Json toJson() const;
};

// A phone the demo knows: its fixed one-time code and what it is for.
struct SeedPhone {
    QString phone; // ten digits
    QString code;
    QString note;
};

struct SeedSession {
    qint64 userId = 0;
    QString deviceId; // empty when the sign-in named none
};

// The development backend's state: seeded at construction, changed by the routes and by tests.
// Each area keeps its members together; add yours in a block of its own.
class SeedStore {
public:
    using Now = std::function<QDateTime()>;

private:
    // First, as the seeds below are dated by it.
    Now m_now = [] { return QDateTime::currentDateTimeUtc(); };

public:
    SeedStore();

    // --- the backend's clock: every date it answers is counted from it ---
    // Seeds the catalogue again in the clock's time: set it before the first request.
    void setClock(Now now);
    [[nodiscard]] QDateTime now() const;
    [[nodiscard]] QDate today() const; // in UTC

    // --- practical grading (routes_practical.cpp) ---
    // Paced grading takes about a minute of the clock through its stages. Instant grading is
    // for suites that wait for a result: an attempt is graded on its pollsUntilGraded-th fetch.
    bool instantGrading = false;
    int pollsUntilGraded = 2;

    // --- accounts and sessions ---
    std::deque<SeedUser> users;             // a deque: references stay valid while users are added
    std::vector<SeedPhone> phones;          // printed by the demo executable
    QMap<QString, QString> pendingCodes;    // ten-digit phone -> code last sent
    QMap<QByteArray, SeedSession> sessions; // access token -> session
    QMap<QString, QString> deviceSecrets;   // "<phone>|<device id>" -> secret
    int otpExpiresIn = 300;
    int otpResendIn = 30;
    static constexpr qint64 kCandidateId = 1;
    static constexpr qint64 kAdminId = 2;

    [[nodiscard]] SeedUser *user(qint64 id);
    // The user whose stored phone is this ten-digit number.
    [[nodiscard]] SeedUser *userByPhone(const QString &phone);
    SeedUser &addUser(SeedUser user); // gives the user the next free id
    // A new access token for the user; the old ones stay valid until sign-out.
    QByteArray openSession(qint64 userId, const QString &deviceId);
    // The signed-in user of a request with "Authorization: Bearer"; throws HttpError 401.
    [[nodiscard]] SeedUser &authenticate(const Request &request);
    // Every session ends: the next request that carries a token gets 401.
    void endAllSessions();
    // The secret with which this device may sign in for the phone, made on first use.
    QString deviceSecretFor(const QString &phone, const QString &deviceId);

    [[nodiscard]] static QByteArray randomToken(int bytes = 24);

    // --- catalogue, shop, typing and live sessions ---
    SeedCatalog catalog{now()};
    // The signed-in user's id, none without a valid token (routes open to everyone).
    [[nodiscard]] std::optional<qint64> signedInUser(const Request &request) const;

    // --- the live sessions' panel and the faults a test scripts for it ---
    LiveScript live;

    // --- changes that no request's answer carries (a live session's record) ---
    // Told once such a change is made, before the candidate hears of it: the demo writes its
    // state file here, as it does before every answer.
    std::function<void()> changed;

    // --- areas that keep their own state in an object of their own ---
    std::vector<std::shared_ptr<void>> areas; // kept alive as long as the store

    // --- self-update feed (routes_update.cpp) ---
    // GET /app/update offers this version to every older client while updateOffered is set.
    bool updateOffered = false;
    bool updateMandatory = false;
    // Signed-in requests of clients older than updateVersion are answered 426, as the real
    // backend answers a client it no longer serves.
    bool refuseOutdated = false;
    // The demo's client, which its installer starts again once the old one has closed; empty
    // for the test installer, which only records its arguments.
    QString updateRelaunches;
    // The file the demo's installer writes the version it installed into (empty: none). Once
    // it names updateVersion, the demo's client is that version: nothing more is offered and
    // nothing refused.
    QString updateInstalledMark;
    [[nodiscard]] bool updateInstalled() const;
    QString updateVersion = QStringLiteral("1.4.0");
    QStringList updateNotes{QStringLiteral("Faster uploads of practical tests"),
                            QStringLiteral("Clearer typing results")};
};

// Ten digits ("98XXXXXXXX") from a stored "977..." phone; other forms as they are.
[[nodiscard]] QString tenDigitPhone(const QString &stored);

} // namespace dev
