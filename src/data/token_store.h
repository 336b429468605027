#pragma once

#include "data/secret_file.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zp {

// Gives the per-user application-support folder, or an empty text when it cannot be found.
using FolderLookup = std::function<QString()>;

// The platform's per-user folder for application data.
[[nodiscard]] QString applicationSupportFolder();

// Where the access token is kept between runs.
class TokenStore {
public:
    virtual ~TokenStore() = default;

    [[nodiscard]] virtual std::optional<QString> read() = 0;
    virtual void write(const QString &token) = 0;
    virtual void clear() = 0;
};

// The token in the protected file "session" of the application-support folder, looked up at
// each operation.
class FileTokenStore final : public TokenStore {
public:
    static constexpr QLatin1StringView kFileName{"session"};

    FileTokenStore(FolderLookup folder, std::unique_ptr<SecretProtector> protector);

    [[nodiscard]] std::optional<QString> read() override;
    void write(const QString &token) override;
    void clear() override;

private:
    [[nodiscard]] std::optional<SecretFile> file();

    FolderLookup m_folder;
    std::unique_ptr<SecretProtector> m_protector;
};

} // namespace zp
