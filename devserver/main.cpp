#include "routes.h"
#include "state_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorim-pelvar-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Development backend for the Zorim Pelvar client, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("8787"));
    parser.addOption(portOption);
    const QCommandLineOption stateOption(
        QStringLiteral("state"),
        QStringLiteral("Keep what candidates make (accounts, orders, attempts, records) in this "
                       "JSON file across restarts."),
        QStringLiteral("file"));
    parser.addOption(stateOption);
    const QCommandLineOption updateOption(
        QStringLiteral("offer-update"),
        QStringLiteral("Offer a signed update %1 to every older client.")
            .arg(dev::SeedStore().updateVersion));
    parser.addOption(updateOption);
    const QCommandLineOption mandatoryOption(
        QStringLiteral("mandatory-update"),
        QStringLiteral("Offer the update as mandatory and answer 426 to older clients."));
    parser.addOption(mandatoryOption);
    const QCommandLineOption relaunchOption(
        QStringLiteral("update-relaunches"),
        QStringLiteral("The update's installer starts this program again."),
        QStringLiteral("program"));
    parser.addOption(relaunchOption);

    const QCommandLineOption instantOption(
        QStringLiteral("instant-grading"),
        QStringLiteral("Grade practical attempts at once instead of in about a minute."));
    parser.addOption(instantOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "Not a port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    dev::SeedStore store;
    store.updateOffered = parser.isSet(updateOption) || parser.isSet(mandatoryOption);
    store.updateMandatory = parser.isSet(mandatoryOption);
    store.refuseOutdated = parser.isSet(mandatoryOption);
    store.instantGrading = parser.isSet(instantOption);
    store.updateRelaunches = parser.value(relaunchOption);
    // The client the installer starts again is the new version: the installer notes it here,
    // for as long as this backend runs (a demo started afresh runs the old client again).
    QTemporaryDir installed;
    if (!store.updateRelaunches.isEmpty() && installed.isValid())
        store.updateInstalledMark = installed.filePath(QStringLiteral("installed-version"));
    std::optional<dev::StateFile> state;
    if (parser.isSet(stateOption)) {
        state.emplace(parser.value(stateOption));
        if (const std::optional<QString> error = state->load(store)) {
            std::fprintf(stderr, "Cannot read %s (%s); starting from the seeds.\n",
                         qPrintable(state->path()), qPrintable(*error));
        }
    }
    dev::DevServer server;
    dev::installAllRoutes(server, store);
    if (state) {
        // Before the answer goes out: a client that has its answer may stop the backend.
        const auto save = [&state, &store] {
            if (!state->save(store))
                std::fprintf(stderr, "Cannot write %s\n", qPrintable(state->path()));
        };
        QObject::connect(&server, &dev::DevServer::handled, &server, save);
        store.changed = save;
    }
    if (!server.listen(quint16(port))) {
        std::fprintf(stderr, "Cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }

    std::printf("Development backend on %s\n", qPrintable(server.url().toString()));
    std::printf("Sign in with one of these phone numbers and its code:\n");
    for (const dev::SeedPhone &phone : store.phones) {
        std::printf("  %s  code %s  (%s)\n", qPrintable(phone.phone), qPrintable(phone.code),
                    qPrintable(phone.note));
    }
    if (store.refuseOutdated)
        std::printf("Clients older than %s must update: their requests are answered 426.\n",
                    qPrintable(store.updateVersion));
    else if (store.updateOffered)
        std::printf("Clients older than %s are offered it as a signed update.\n",
                    qPrintable(store.updateVersion));
    if (state)
        std::printf("Accounts, orders, attempts and records are kept in %s\n",
                    qPrintable(state->path()));
    std::printf("Any other number 97XXXXXXXX or 98XXXXXXXX gets a new account; its code is in "
                "the answer (dev_code).\n");
    std::fflush(stdout);
    return app.exec();
}
