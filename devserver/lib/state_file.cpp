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

// What a candidate made besides the account: orders with their receipts, attempts and records.
struct Made {
    std::vector<SeedOrder> orders;
    qint64 nextOrder = 0;
    std::vector<SeedPracticalAttempt> practical;
    qint64 nextPractical = 0;
    Json typing;
    qint64 nextTyping = 0;
    Json interviews;
    Json discussions;
};

Made madeFromJson(const Json &state)
{
    Made m;
    for (const Json &o : state.at("orders"))
        m.orders.push_back(SeedOrder::fromJson(o));
    m.nextOrder = state.at("next_order").get<qint64>();
    for (const Json &a : state.at("practical_attempts"))
        m.practical.push_back(SeedPracticalAttempt::fromJson(a));
    m.nextPractical = state.at("next_practical_attempt").get<qint64>();
    m.typing = state.at("typing_attempts");
    m.nextTyping = state.at("next_typing_attempt").get<qint64>();
    m.interviews = state.at("interviews");
    m.discussions = state.at("discussions");
    for (const Json *list : {&m.typing, &m.interviews, &m.discussions}) {
        if (!list->is_array())
            (void)list->get<Json::array_t>(); // throws: records come as a list
    }
    return m;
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
    Json orders = Json::array();
    for (const SeedOrder &o : store.catalog.orders)
        orders.push_back(o.toJson());
    Json practical = Json::array();
    for (const SeedPracticalAttempt &a : store.catalog.practicalAttempts)
        practical.push_back(a.toJson());
    const Json state{{"version", StateFile::kVersion},
                     {"users", users},
                     {"sessions", sessions},
                     {"device_secrets", secrets},
                     {"orders", orders},
                     {"next_order", store.catalog.nextOrder},
                     {"practical_attempts", practical},
                     {"next_practical_attempt", store.catalog.nextPracticalAttempt},
                     {"typing_attempts", store.catalog.typingAttempts},
                     {"next_typing_attempt", store.catalog.nextTypingAttempt},
                     {"interviews", store.catalog.interviews},
                     {"discussions", store.catalog.discussions}};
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
    std::optional<Made> made;
    try {
        const Json state = Json::parse(bytes.toStdString());
        // The first files had no version and kept the accounts alone.
        const qint64 version = state.is_object() ? state.value("version", qint64(1)) : 1;
        if (version > kVersion)
            return QStringLiteral("written by a newer backend (version %1)").arg(version);
        if (version >= 2)
            made = madeFromJson(state);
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
    if (made) {
        store.catalog.orders = std::move(made->orders);
        store.catalog.nextOrder = made->nextOrder;
        store.catalog.practicalAttempts = std::move(made->practical);
        store.catalog.nextPracticalAttempt = made->nextPractical;
        store.catalog.typingAttempts = std::move(made->typing);
        store.catalog.nextTypingAttempt = made->nextTyping;
        store.catalog.interviews = std::move(made->interviews);
        store.catalog.discussions = std::move(made->discussions);
    }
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
