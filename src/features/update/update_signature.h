#pragma once

#include "data/update_records.h"
#include "state/provider.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>

namespace zp {

// The exact text an update offer's signature covers: six lines joined by "\n", none after the
// last: "zorim-update-v1", "windows", the version, the installer's file name, the SHA-256 in
// lower case and the size in decimal.
[[nodiscard]] QString signedUpdateText(const QString &fileName, const QString &sha256, qint64 size,
                                       const QString &version,
                                       const QString &platform = QStringLiteral("windows"));

// The last segment of the URL's path as the URL parser decodes it; "" when the URL does not
// parse or its path ends in "/". This is the name the signature covers.
[[nodiscard]] QString installerUrlSegment(const QString &url);
// The name the installer is saved under: the segment with every "/", "\" and ".." removed, so
// that it cannot leave the download folder; "" refuses the offer, also when what remains is not
// an acceptable installer name (isAcceptableInstallerName).
[[nodiscard]] QString installerFileName(const QString &url);

// Strict base64: the standard alphabet with its padding, nothing else (no spaces, no line breaks,
// no URL alphabet). None when the text is not exactly that.
[[nodiscard]] std::optional<QByteArray> decodeStrictBase64(const QString &text);

// The trusted Ed25519 public keys of this build (base64 texts separated by ';').
[[nodiscard]] QStringList trustedUpdateKeys();

// Decides whether an update offer may be installed.
class UpdateVerifier {
public:
    virtual ~UpdateVerifier() = default;
    [[nodiscard]] virtual QCoro::Task<bool> verify(UpdateInfo offer, QString runningVersion) = 0;
};

// Accepts a newer offer whose Ed25519 signature over signedUpdateText checks out against one of
// the trusted keys.
class Ed25519UpdateVerifier final : public UpdateVerifier {
public:
    explicit Ed25519UpdateVerifier(QStringList trustedKeys,
                                   QString platform = QStringLiteral("windows"));

    [[nodiscard]] QCoro::Task<bool> verify(UpdateInfo offer, QString runningVersion) override;
    // The same decision without the coroutine frame; verify() only wraps it.
    [[nodiscard]] bool accepts(const UpdateInfo &offer, const QString &runningVersion) const;
    // Whether the base64 signature (exactly 64 bytes once decoded) of the message checks out
    // against one of the trusted keys.
    [[nodiscard]] bool signatureMatches(const QByteArray &message,
                                        const QString &signatureBase64) const;

private:
    QStringList m_trustedKeys;
    QString m_platform;
};

inline const Provider<std::shared_ptr<UpdateVerifier>> updateVerifierProvider{
    [](Ref &) -> std::shared_ptr<UpdateVerifier> {
        return std::make_shared<Ed25519UpdateVerifier>(trustedUpdateKeys());
    }};

} // namespace zp
