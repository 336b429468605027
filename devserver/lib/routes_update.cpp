/*
 * Serves a development update: one GET route says whether a newer version is on offer and
 * describes its installer, the other hands out the installer's bytes. Both build the shell script
 * anew through installerFor(), so the hash, size and signature in an offer fit the download only
 * while the store's update fields stay the same between the two requests. The signature covers the
 * version, file name, hash and size, so these are worked out before signOffer() runs.
 */
#include "dev_update_key.h"
#include "routes.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QVersionNumber>

#include <sodium.h>

namespace dev {

namespace {

// The stand-in for the setup program: it records the arguments it was started with in
// "<its own path>.args", one per line, written whole before it appears.
const QByteArray kTestInstaller = "#!/bin/sh\n"
                                  "# Development stand-in for the setup program.\n"
                                  "printf '%s\\n' \"$@\" > \"$0.args.part\" && "
                                  "mv \"$0.args.part\" \"$0.args\"\n";

QByteArray shellQuoted(QString text)
{
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'. The outer quotes come after this
    // step, or they would be replaced too.
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return "'" + text.toUtf8() + "'";
}

// The demo's installer: the same, then it notes the version it installed where the backend
// looks for it, and starts the program again once the old one has gone.
QByteArray installerFor(const SeedStore &store)
{
    // With no program to start again, the installed mark is not written either, even if its path
    // is set.
    if (store.updateRelaunches.isEmpty())
        return kTestInstaller;
    QByteArray script = kTestInstaller;
    // The mark comes before the relaunch line, so it is written by the time the program starts
    // again.
    if (!store.updateInstalledMark.isEmpty())
        script += "printf '%s\\n' " + shellQuoted(store.updateVersion) + " > " +
                  shellQuoted(store.updateInstalledMark) + "\n";
    // The subshell runs in the background with all three streams on /dev/null, so the script ends
    // at once and a caller waiting for its output to close is not held up. The two seconds are a
    // fixed wait.
    return script + "(sleep 2; exec " + shellQuoted(store.updateRelaunches) +
           ") </dev/null >/dev/null 2>&1 &\n";
}

// The name is both signed and put in the download address. The installer route tests for the same
// prefix, so the two must change together.
QString installerName(const QString &version)
{
    return QStringLiteral("ZorimPelvarSetup-%1.sh").arg(version);
}

// Compares number by number, so 1.9.0 is older than 1.10.0. A missing or unreadable running
// version parses to no numbers and counts as older than any numbered offer.
bool isOlder(const QString &running, const QString &offered)
{
    return QVersionNumber::fromString(running) < QVersionNumber::fromString(offered);
}

// The Ed25519 signature of the six-line update text, base64.
QString signOffer(const QString &version, const QString &fileName, const QString &sha256,
                  qint64 size)
{
    // A repeated call returns 1, so only a negative result is a failure.
    if (sodium_init() < 0) {
        throw HttpError(500, QStringLiteral("libsodium did not start"));
    }
    const QByteArray seed = QByteArray::fromHex(kDevUpdateSeedHex);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    // The size is tested first because the key function reads a full seed whatever the array's
    // length.
    if (seed.size() != crypto_sign_SEEDBYTES ||
        crypto_sign_seed_keypair(publicKey, secretKey,
                                 reinterpret_cast<const unsigned char *>(seed.constData())) != 0) {
        throw HttpError(500, QStringLiteral("the development update key is unusable"));
    }
    // A verifier must rebuild these exact bytes: this order of lines, a lower-case hash, a decimal
    // size and no newline at the end.
    const QByteArray text = QStringList{QStringLiteral("zorim-update-v1"),
                                        QStringLiteral("windows"),
                                        version,
                                        fileName,
                                        sha256.toLower(),
                                        QString::number(size)}
                                .join(QLatin1Char('\n'))
                                .toUtf8();
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(text.constData()),
                         static_cast<unsigned long long>(text.size()), secretKey);
    // A plain memset of an array about to go out of scope may be optimised away; this call is not.
    sodium_memzero(secretKey, sizeof secretKey);
    return QString::fromLatin1(signature.toBase64());
}

} // namespace

// The handlers hold references, so the server and the store must outlive the routes.
void installUpdateRoutes(DevServer &server, SeedStore &store)
{
    server.on("GET", QStringLiteral("/app/update"), [&server, &store](const Request &request) {
        const QString running = request.query.queryItemValue(QStringLiteral("version"));
        if (!store.updateOffered || store.updateInstalled() ||
            !isOlder(running, store.updateVersion)) {
            return Response::json(Json{{"update_available", false}});
        }
        const QString name = installerName(store.updateVersion);
        const QString sha256 = QString::fromLatin1(
            QCryptographicHash::hash(installerFor(store), QCryptographicHash::Sha256).toHex());
        QUrl url = server.url();
        url.setPath(QStringLiteral("/app/update/installer/") + name);
        Json notes = Json::array();
        for (const QString &note : store.updateNotes) {
            notes.push_back(note.toStdString());
        }
        return Response::json(Json{
            {"update_available", true},
            {"mandatory", store.updateMandatory},
            {"version", store.updateVersion.toStdString()},
            {"notes", notes},
            {"url", url.toString().toStdString()},
            {"sha256", sha256.toStdString()},
            {"size", installerFor(store).size()},
            {"signature", signOffer(store.updateVersion, name, sha256, installerFor(store).size())
                              .toStdString()}});
    });

    server.on("GET", QStringLiteral("/app/update/installer/{name}"),
              [&store](const Request &request) {
                  if (!request.params.value(QStringLiteral("name"))
                           .startsWith(QStringLiteral("ZorimPelvarSetup-"))) {
                      throw HttpError(404, QStringLiteral("Not Found"));
                  }
                  return Response::raw(200, installerFor(store), "application/octet-stream");
              });
}

} // namespace dev
