#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace dev {

// Small office documents made by the backend for the practical sets' starter files: Office Open
// XML packages (.docx, .xlsx, .pptx) that a word processor, spreadsheet or presentation program
// opens. Any other name gives a short text file.
[[nodiscard]] QByteArray officeDocument(const QString &fileName);
[[nodiscard]] QByteArray officeContentType(const QString &fileName);

// A zip archive of the entries in order, stored without compression; fixed dates, so the same
// entries give the same bytes.
[[nodiscard]] QByteArray storedZip(const QList<std::pair<QString, QByteArray>> &entries);
// The CRC-32 that zip entries and PNG chunks both carry.
[[nodiscard]] quint32 crc32Of(const QByteArray &bytes);
[[nodiscard]] QByteArray pptx();

} // namespace dev
