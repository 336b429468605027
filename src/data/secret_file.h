#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zp {

// The protection of small secrets kept on disk (the session token, the device secrets).
class SecretProtector {
public:
    virtual ~SecretProtector() = default;

    // The protected bytes, or none when they cannot be protected.
    [[nodiscard]] virtual std::optional<QByteArray> protect(const QByteArray &plain) = 0;
    // The plain bytes, or none when these bytes cannot be unprotected here.
    [[nodiscard]] virtual std::optional<QByteArray> unprotect(const QByteArray &sealed) = 0;
    // True when the protector really protects.
    [[nodiscard]] virtual bool protects() const = 0;
};

// No protection at hand: secrets are written as plain text and protected files cannot be read.
class NoProtector final : public SecretProtector {
public:
    [[nodiscard]] std::optional<QByteArray> protect(const QByteArray &) override { return {}; }
    [[nodiscard]] std::optional<QByteArray> unprotect(const QByteArray &) override { return {}; }
    [[nodiscard]] bool protects() const override { return false; }
};

// Makes its protector when first asked to protect or unprotect: a run that reads and writes no
// protected file never pays for finding the key (a keyring's libraries and its daemon).
class DeferredProtector final : public SecretProtector {
public:
    using Make = std::function<std::unique_ptr<SecretProtector>()>;
    explicit DeferredProtector(Make make) : m_make(std::move(make)) {}

    [[nodiscard]] std::optional<QByteArray> protect(const QByteArray &plain) override
    {
        return protector().protect(plain);
    }
    [[nodiscard]] std::optional<QByteArray> unprotect(const QByteArray &sealed) override
    {
        return protector().unprotect(sealed);
    }
    [[nodiscard]] bool protects() const override { return protector().protects(); }

private:
    SecretProtector &protector() const;

    Make m_make;
    mutable std::once_flag m_once;
    mutable std::unique_ptr<SecretProtector> m_protector;
};

// One small protected file: "DPAPI1:" and the base64 of the protected UTF-8 text, or (legacy,
// and the form written without protection) the text itself. No operation ever fails: every
// error is swallowed, a failed read gives none and a failed write leaves the old file. A link
// by the file's name is never read through, and a folder in its place is moved aside when the
// file is written.
class SecretFile final {
public:
    struct Reading {
        std::optional<QString> text;
        // The file holds something that could not be read back (not just missing or empty):
        // also a folder, a link (never followed) or a file past the size bound.
        bool undecodable = false;
    };

    SecretFile(QString path, SecretProtector &protector);

    [[nodiscard]] std::optional<QString> read() { return readDetailed().text; }
    [[nodiscard]] Reading readDetailed();
    void write(const QString &text);
    void remove();

    [[nodiscard]] const QString &path() const { return m_path; }

    static constexpr QLatin1StringView kPrefix{"DPAPI1:"};
    // Far above a token or a map of device secrets; a larger file is damaged, not read.
    static constexpr qint64 kMaxBytes = 64 << 10;

private:
    QString m_path;
    SecretProtector &m_protector;
};

} // namespace zp
