#include "data/upload_file.h"

#include <algorithm>
#include <cstring>

namespace zp {

UploadFile::UploadFile(QString path, QObject *parent) : QIODevice(parent), m_file(std::move(path))
{}

bool UploadFile::open(OpenMode mode)
{
    if ((mode & ReadWrite) != ReadOnly) {
        setErrorString(QStringLiteral("an upload is read only"));
        return false;
    }
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        setErrorString(m_file.errorString());
        return false;
    }
    m_size = m_file.size();
    m_block.clear();
    m_blockAt = 0;
    // Unbuffered: the block is the buffer, a second one would copy every byte once more.
    return QIODevice::open(ReadOnly | Unbuffered);
}

void UploadFile::close()
{
    QIODevice::close();
    m_file.close();
    m_block = QByteArray();
}

qint64 UploadFile::readData(char *data, qint64 maxSize)
{
    qint64 at = pos();
    if (at >= m_size) {
        return -1;
    }
    // As a file would, fills the whole request up to the end, across blocks.
    qint64 copied = 0;
    while (copied < maxSize && at < m_size) {
        if (at < m_blockAt || at >= m_blockAt + m_block.size()) {
            if (!fillBlockAt(at)) {
                return copied > 0 ? copied : -1;
            }
        }
        const qint64 offset = at - m_blockAt;
        const qint64 count = std::min(maxSize - copied, qint64(m_block.size()) - offset);
        std::memcpy(data + copied, m_block.constData() + offset, std::size_t(count));
        copied += count;
        at += count;
    }
    return copied;
}

bool UploadFile::fillBlockAt(qint64 at)
{
    // A seek back (a body sent again) or the block used up.
    if (m_file.pos() != at && !m_file.seek(at)) {
        setErrorString(m_file.errorString());
        return false;
    }
    m_block.resize(qsizetype(std::min(kBlockBytes, m_size - at)));
    const qint64 got = m_file.read(m_block.data(), m_block.size());
    if (got <= 0) {
        // Cut short since it was opened: the length already announced cannot be met.
        setErrorString(got < 0 ? m_file.errorString()
                               : QStringLiteral("the file became shorter while it was sent"));
        m_block.clear();
        return false;
    }
    m_block.resize(qsizetype(got));
    m_blockAt = at;
    return true;
}

qint64 UploadFile::writeData(const char *, qint64)
{
    return -1;
}

} // namespace zp
