#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

namespace zp {

// A file sent as an upload's body. The network layer reads a body 16 KiB at a time and asks a
// part's size before each read; on a plain QFile that is a read() and two fstat() per chunk,
// a quarter of an upload's system calls. This reads the disk in large blocks and takes
// the size once, when it opens: the body's length is fixed by then anyway.
class UploadFile final : public QIODevice {
public:
    static constexpr qint64 kBlockBytes = 1 << 20;

    explicit UploadFile(QString path, QObject *parent = nullptr);

    // Read-only; any other mode fails.
    bool open(OpenMode mode) override;
    void close() override;
    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    // Reads the block that starts at `at`; false with the error set when nothing could be read.
    bool fillBlockAt(qint64 at);

    QFile m_file;
    qint64 m_size = 0;
    QByteArray m_block; // the file's bytes from m_blockAt on
    qint64 m_blockAt = 0;
};

} // namespace zp
