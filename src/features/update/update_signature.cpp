/*
 * Decides whether an update offer may be installed, by checking its fields and then its Ed25519
 * signature. accepts rebuilds the signed text from the offer itself, so a changed version, file
 * name, hash or size no longer matches the signature. signatureMatches then tries the trusted keys
 * in turn and stops at the first that fits; a failed check at any step refuses the offer.
 */
#include "features/update/update_signature.h"

#include "core/build_settings.h"
#include "features/update/update_installer.h"

#include <sodium.h>

namespace zp {

QString signedUpdateText(const QString &fileName, const QString &sha256, qint64 size,
                         const QString &version, const QString &platform)
{
    // Order, separator and letter case are part of what is signed: changing one makes existing
    // signatures fail. Lowering the hash lets an offer write it in either case.
    return QStringList{QStringLiteral("zorim-update-v1"),
                       platform,
                       version,
                       fileName,
                       sha256.toLower(),
                       QString::number(size)}
        .join(QLatin1Char('\n'));
}

QString installerUrlSegment(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) {
        return {};
    }
    // Split before decoding, so an encoded "/" stays inside its segment.
    const QString path = parsed.path(QUrl::FullyEncoded);
    // With no "/" lastIndexOf gives -1, so mid(0) keeps the whole path. "/files/a%2Fb.exe" gives
    // "a%2Fb.exe", decoded below to "a/b.exe".
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return QUrl::fromPercentEncoding(last.toUtf8());
}

QString installerFileName(const QString &url)
{
    QString name = installerUrlSegment(url);
    name.remove(QLatin1Char('/'));
    name.remove(QLatin1Char('\\'));
    // Must follow the separators, whose removal can bring dots together: "./." becomes ".." and
    // only then goes.
    name.remove(QStringLiteral(".."));
    return isAcceptableInstallerName(name) ? name : QString();
}

std::optional<QByteArray> decodeStrictBase64(const QString &text)
{
    const QByteArray ascii = text.toLatin1();
    // toLatin1 replaces characters it cannot hold, so the comparison fails for them.
    if (QString::fromLatin1(ascii) != text) {
        return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    // Decoding stops at a bad character but tolerates missing padding; the round trip does not.
    if (!decoded || decoded.decoded.toBase64() != ascii) {
        return std::nullopt;
    }
    return decoded.decoded;
}

QStringList trustedUpdateKeys()
{
    QStringList keys;
    for (const QString &key : QString::fromUtf8(build::kUpdateKeys).split(QLatin1Char(';'))) {
        // Blank entries are dropped, so a trailing ";" adds no key.
        if (!key.trimmed().isEmpty()) {
            keys.append(key.trimmed());
        }
    }
    return keys;
}

Ed25519UpdateVerifier::Ed25519UpdateVerifier(QStringList trustedKeys, QString platform)
    : m_trustedKeys(std::move(trustedKeys)), m_platform(std::move(platform))
{}

QCoro::Task<bool> Ed25519UpdateVerifier::verify(UpdateInfo offer, QString runningVersion)
{
    co_return accepts(offer, runningVersion);
}

bool Ed25519UpdateVerifier::accepts(const UpdateInfo &offer, const QString &runningVersion) const
{
    if (!offer.updateAvailable || !offer.version || !offer.url || !offer.sha256 ||
        offer.sha256->isEmpty() || !offer.signature || offer.signature->isEmpty()) {
        return false;
    }
    // A correctly signed offer is still refused unless the running version is older.
    if (!isVersionOlder(runningVersion, *offer.version)) {
        return false;
    }
    const QString segment = installerUrlSegment(*offer.url);
    if (segment.isEmpty() || installerFileName(*offer.url).isEmpty()) {
        return false;
    }
    const QByteArray message =
        signedUpdateText(segment, *offer.sha256, offer.size, *offer.version, m_platform).toUtf8();
    return signatureMatches(message, *offer.signature);
}

bool Ed25519UpdateVerifier::signatureMatches(const QByteArray &message,
                                             const QString &signatureBase64) const
{
    const std::optional<QByteArray> signature = decodeStrictBase64(signatureBase64);
    // The libsodium call takes no signature or key length and reads fixed sizes, so both are
    // checked first.
    if (!signature || signature->size() != crypto_sign_BYTES) {
        return false;
    }
    // Initialised once per process; a failure is remembered and refuses later offers too.
    static const bool sodiumReady = sodium_init() >= 0;
    if (!sodiumReady) {
        return false;
    }
    for (const QString &keyText : m_trustedKeys) {
        // A malformed key is skipped; the next one may still accept the offer.
        const std::optional<QByteArray> key = decodeStrictBase64(keyText);
        if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) {
            continue;
        }
        if (crypto_sign_verify_detached(
                reinterpret_cast<const unsigned char *>(signature->constData()),
                reinterpret_cast<const unsigned char *>(message.constData()),
                static_cast<unsigned long long>(message.size()),
                reinterpret_cast<const unsigned char *>(key->constData())) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace zp
