#pragma once

#include "seed_store.h"

#include <QString>

namespace dev {

// The accounts, sessions and device secrets of a store in a JSON file, so that a restarted demo
// backend still knows the session its client kept. Catalogue and attempts start from the seeds.
class StateFile {
public:
    explicit StateFile(QString path) : m_path(std::move(path)) {}

    // Replaces the store's accounts, sessions and device secrets by the file's. A missing file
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
