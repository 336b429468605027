/*
 * Makes a fresh Ed25519 key pair and signs update offers with it, so a test can hand over
 * publicBase64() as the key and offer() as a matching feed entry. offer() fills an UpdateInfo and
 * passes it to signOffer(), which builds the signed text from its fields and signs the UTF-8 bytes
 * through sign(). A test that changes a signed field afterwards has to call signOffer() again, or
 * the signature no longer matches.
 */
#pragma once

#include "features/update/update_signature.h"

#include <QByteArray>
#include <QString>

#include <sodium.h>

namespace zp {

namespace test {

// A throw-away Ed25519 key pair made for one test run; never a key any build trusts.
struct TestSigningKey {
    // Both arrays need their full size here, because crypto_sign_keypair() writes straight into
    // them and is told no length.
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');

    TestSigningKey()
    {
        // A second call in the same process returns 1, so only a negative value counts as a
        // failure.
        if (sodium_init() < 0) {
            qFatal("libsodium did not start");
        }
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }

    [[nodiscard]] QString publicBase64() const { return QString::fromLatin1(publicKey.toBase64()); }

    [[nodiscard]] QByteArray sign(const QByteArray &message) const
    {
        // A detached signature has this fixed length, so the length output below is passed as
        // nullptr.
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             static_cast<unsigned long long>(message.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }

    // The offer's signature as the feed would write it.
    [[nodiscard]] QString signOffer(const UpdateInfo &offer) const
    {
        // An unset field is signed as an empty string. The notes are not part of the text.
        const QString text = signedUpdateText(installerUrlSegment(offer.url.value_or(QString())),
                                              offer.sha256.value_or(QString()), offer.size,
                                              offer.version.value_or(QString()));
        return QString::fromLatin1(sign(text.toUtf8()).toBase64());
    }

    // A complete, signed optional offer.
    [[nodiscard]] UpdateInfo offer(const QString &version = QStringLiteral("1.4.0"),
                                   const QString &url = QStringLiteral(
                                       "https://downloads.example.test/app/ZorimSetup-1.4.0.exe"),
                                   const QString &sha256 = QString(64, QLatin1Char('a')),
                                   qint64 size = 1234567) const
    {
        UpdateInfo info;
        info.updateAvailable = true;
        info.version = version;
        info.notes = {QStringLiteral("Faster uploads")};
        info.url = url;
        info.sha256 = sha256;
        info.size = size;
        // Comes last, since the signature covers the fields set above.
        info.signature = signOffer(info);
        return info;
    }
};

} // namespace test

} // namespace zp
