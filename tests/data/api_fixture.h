/*
 * Builds an API client against a given address and keeps what its hooks report, so a test sets the
 * token, runs a call and reads the counters afterwards.
 */
#pragma once

#include "data/api_client.h"
#include "dev_server.h"

#include <QFile>

// The client as the app wires it, with every hook call recorded.
struct ApiFixture {
    explicit ApiFixture(const QUrl &base, Clock &clock = Clock::system())
        : client(
              config(base), [this] { return token; }, [this] { ++unauthorized; },
              [this](const OutdatedApp &app) { outdated.append(app); }, clock)
    {}

    static AppConfig config(const QUrl &base)
    {
        AppConfig c = AppConfig::fromBuild();
        c.baseUrl = base.toString();
        return c;
    }

    std::optional<QString> token;
    int unauthorized = 0;
    QList<OutdatedApp> outdated;
    // Declared last, so it is constructed after the members its hooks touch and destroyed before
    // them.
    ApiClient client;
};

inline dev::Response scripted(int status, const QByteArray &body,
                              QByteArray type = "application/json")
{
    return dev::Response::raw(status, body, std::move(type));
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
