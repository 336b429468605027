#include "state_file.h"

#include <QFile>
#include <QSaveFile>

namespace dev {

namespace {

std::optional<QString> text(const Json &value)
{
    return value.is_null() ? std::nullopt
                           : std::optional(QString::fromStdString(value.get<std::string>()));
}

SeedUser userFromJson(const Json &j)
{
    SeedUser u;
    u.id = j.at("id").get<qint64>();
    u.email = QString::fromStdString(j.at("email").get<std::string>());
    u.fullName = QString::fromStdString(j.at("full_name").get<std::string>());
    u.role = QString::fromStdString(j.at("role").get<std::string>());
    u.targetExam = text(j.at("target_exam"));
    u.phone = text(j.at("phone"));
    const Json &consent = j.at("consent_version");
    if (!consent.is_null())
        u.consentVersion = consent.get<qint64>();
    return u;
}

QByteArray serialise(const SeedStore &store)
{
    Json users = Json::array();
    for (const SeedUser &u : store.users)
        users.push_back(u.toJson());
    Json sessions = Json::object();
    for (auto it = store.sessions.cbegin(); it != store.sessions.cend(); ++it)
        sessions[it.key().toStdString()] =
            Json{{"user_id", it->userId}, {"device_id", it->deviceId.toStdString()}};
    Json secrets = Json::object();
    for (auto it = store.deviceSecrets.cbegin(); it != store.deviceSecrets.cend(); ++it)
        secrets[it.key().toStdString()] = it->toStdString();
    const Json state{{"users", users}, {"sessions", sessions}, {"device_secrets", secrets}};
    return QByteArray::fromStdString(state.dump(2)) + '\n';
}

} // namespace

std::optional<QString> StateFile::load(SeedStore &store)
{
    QFile file(m_path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray bytes = file.readAll();
    std::deque<SeedUser> users;
    QMap<QByteArray, SeedSession> sessions;
    QMap<QString, QString> secrets;
    try {
        const Json state = Json::parse(bytes.toStdString());
        for (const Json &u : state.at("users"))
            users.push_back(userFromJson(u));
        for (const auto &[token, session] : state.at("sessions").items())
            sessions.insert(QByteArray::fromStdString(token),
                            {session.at("user_id").get<qint64>(),
                             QString::fromStdString(session.at("device_id").get<std::string>())});
        for (const auto &[key, secret] : state.at("device_secrets").items())
            secrets.insert(QString::fromStdString(key),
                           QString::fromStdString(secret.get<std::string>()));
    } catch (const Json::exception &error) {
        return QString::fromUtf8(error.what());
    }
    store.users = std::move(users);
    store.sessions = std::move(sessions);
    store.deviceSecrets = std::move(secrets);
    m_written = serialise(store);
    return std::nullopt;
}

bool StateFile::save(const SeedStore &store)
{
    QByteArray bytes = serialise(store);
    if (bytes == m_written)
        return true;
    // Whole or not at all: a demo stopped mid-write must still start next time.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    if (!file.commit())
        return false;
    m_written = std::move(bytes);
    return true;
}

} // namespace dev
