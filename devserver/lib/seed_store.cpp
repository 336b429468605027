#include "seed_store.h"

#include <QFile>
#include <QVersionNumber>

#include <sodium.h>

#include <algorithm>

namespace dev {

Json SeedUser::toJson() const
{
    return Json{{"id", id},
                {"email", email.toStdString()},
                {"full_name", fullName.toStdString()},
                {"role", role.toStdString()},
                {"target_exam", textOrNull(targetExam)},
                {"phone", textOrNull(phone)},
                {"consent_version", consentVersion ? Json(*consentVersion) : Json(nullptr)}};
}

QString tenDigitPhone(const QString &stored)
{
    if (stored.size() == 13 && stored.startsWith(QStringLiteral("977")))
        return stored.right(10);
    return stored;
}

SeedStore::SeedStore()
{
    users.push_back({kCandidateId, QStringLiteral("sita.sharma@example.com"),
                     QStringLiteral("Sita Sharma"), QStringLiteral("student"),
                     QStringLiteral("Computer Operator"), QStringLiteral("9779812345678"),
                     std::nullopt});
    users.push_back({kAdminId, QStringLiteral("admin@example.com"), QStringLiteral("Ram Thapa"),
                     QStringLiteral("admin"), std::nullopt, QStringLiteral("9779841000000"), 1});
    phones = {
        {QStringLiteral("9812345678"), QStringLiteral("123456"),
         QStringLiteral("candidate Sita Sharma")},
        {QStringLiteral("9841000000"), QStringLiteral("111111"), QStringLiteral("admin Ram Thapa")},
        {QStringLiteral("9801111111"), QStringLiteral("222222"),
         QStringLiteral("new account, asks for a name")},
    };
}

void SeedStore::setClock(Now now)
{
    m_now = std::move(now);
    catalog = SeedCatalog(this->now());
    catalog.clock = m_now;
}

QDateTime SeedStore::now() const
{
    return m_now().toUTC();
}

QDate SeedStore::today() const
{
    return now().date();
}

SeedUser *SeedStore::user(qint64 id)
{
    auto it =
        std::find_if(users.begin(), users.end(), [id](const SeedUser &u) { return u.id == id; });
    return it == users.end() ? nullptr : &*it;
}

SeedUser *SeedStore::userByPhone(const QString &phone)
{
    auto it = std::find_if(users.begin(), users.end(), [&](const SeedUser &u) {
        return u.phone && tenDigitPhone(*u.phone) == phone;
    });
    return it == users.end() ? nullptr : &*it;
}

SeedUser &SeedStore::addUser(SeedUser newUser)
{
    qint64 next = 1;
    for (const SeedUser &u : users)
        next = std::max(next, u.id + 1);
    newUser.id = next;
    users.push_back(std::move(newUser));
    return users.back();
}

QByteArray SeedStore::openSession(qint64 userId, const QString &deviceId)
{
    const QByteArray token = "dev." + randomToken();
    sessions.insert(token, {userId, deviceId});
    return token;
}

SeedUser &SeedStore::authenticate(const Request &request)
{
    const QString running = QString::fromUtf8(request.header("X-App-Version"));
    if (refuseOutdated && !updateInstalled() &&
        QVersionNumber::fromString(running) < QVersionNumber::fromString(updateVersion))
        throw HttpError(426, Json{{"message", "Please update the app to go on."},
                                  {"latest_version", updateVersion.toStdString()},
                                  {"min_version", updateVersion.toStdString()}});
    const QByteArray token = request.bearerToken();
    if (token.isEmpty())
        throw HttpError(401, QStringLiteral("Not authenticated"));
    const auto it = sessions.constFind(token);
    SeedUser *found = it == sessions.constEnd() ? nullptr : user(it->userId);
    if (!found)
        throw HttpError(401, QStringLiteral("Could not validate credentials"));
    return *found;
}

bool SeedStore::updateInstalled() const
{
    if (updateInstalledMark.isEmpty())
        return false;
    QFile mark(updateInstalledMark);
    if (!mark.open(QIODevice::ReadOnly))
        return false;
    return QVersionNumber::fromString(QString::fromUtf8(mark.readLine(64)).trimmed()) >=
           QVersionNumber::fromString(updateVersion);
}

void SeedStore::endAllSessions()
{
    sessions.clear();
}

QString SeedStore::deviceSecretFor(const QString &phone, const QString &deviceId)
{
    const QString key = phone + QLatin1Char('|') + deviceId;
    auto it = deviceSecrets.find(key);
    if (it == deviceSecrets.end())
        it = deviceSecrets.insert(key, QString::fromLatin1(randomToken(32)));
    return *it;
}

QByteArray SeedStore::randomToken(int bytes)
{
    if (sodium_init() < 0)
        qFatal("libsodium cannot start");
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace dev
