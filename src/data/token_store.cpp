/*
 * Keeps the access token in a SecretFile built anew for each operation, so a changed folder counts
 * from the next call. Without a folder, reading gives none and writing or clearing does nothing.
 */
#include "data/token_store.h"

#include <QDir>
#include <QStandardPaths>

namespace zp {

QString applicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

FileTokenStore::FileTokenStore(FolderLookup folder, std::unique_ptr<SecretProtector> protector)
    : m_folder(std::move(folder)), m_protector(std::move(protector))
{}

std::optional<SecretFile> FileTokenStore::file()
{
    const QString folder = m_folder ? m_folder() : QString();
    if (folder.isEmpty()) {
        return {};
    }
    // The SecretFile refers to this store's protector, so it must not outlive the store.
    return SecretFile(QDir(folder).filePath(kFileName), *m_protector);
}

std::optional<QString> FileTokenStore::read()
{
    std::optional<SecretFile> session = file();
    return session ? session->read() : std::nullopt;
}

void FileTokenStore::write(const QString &token)
{
    if (std::optional<SecretFile> session = file()) {
        session->write(token);
    }
}

void FileTokenStore::clear()
{
    if (std::optional<SecretFile> session = file()) {
        session->remove();
    }
}

} // namespace zp
