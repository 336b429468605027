#include "routes.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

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
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "Not a port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    dev::SeedStore store;
    dev::DevServer server;
    dev::installAllRoutes(server, store);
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
    std::printf("Any other number 97XXXXXXXX or 98XXXXXXXX gets a new account; its code is in "
                "the answer (dev_code).\n");
    std::fflush(stdout);
    return app.exec();
}
