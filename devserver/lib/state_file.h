#pragma once

#include "seed_store.h"

#include <QString>

namespace dev {

// What the candidates made in a store, kept in a JSON file so that a restarted demo backend
// goes on where it stopped: accounts, sessions and device secrets, orders with their receipts,
// practical and typing attempts, and interview and discussion records. The catalogue itself
// starts from the seeds. A file of version 1 (no "version") kept the accounts alone; it loads,
// and everything else starts from the seeds.
class StateFile {
public:
    static constexpr qint64 kVersion = 2;

    explicit StateFile(QString path) : m_path(std::move(path)) {}

    // Replaces what the store keeps by the file's. A missing file
    // is no error (the store keeps its seeds); a damaged one leaves the store as it was and
    // gives the reason.
    [[nodiscard]] std::optional<QString> load(SeedStore &store);
    // Writes the file when that state changed since the last load or save; false on an error.
    bool save(const SeedStore &store);

    [[nodiscard]] const QString &path() const { return m_path; }

private:
    QString m_path;
    QByteArray m_written;
};

} // namespace dev
