/*
 * Checks that the upload device hands out a file byte for byte, whatever the read size or start
 * position, and that it reports failure when the file can no longer supply its bytes. init()
 * writes a fresh recording before each test and data row, and the tests read it back through
 * QIODevice calls. The recording is slightly longer than two blocks, so reads can cross block
 * borders and end in a short last block.
 */
#include "data/upload_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace zp;

namespace {

constexpr qint64 kBlock = UploadFile::kBlockBytes;

// Two blocks and a few bytes, no two neighbouring blocks alike, so a block read at the wrong
// offset shows.
QByteArray recording()
{
    QByteArray bytes(qsizetype(2 * kBlock + 5), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The product alone repeats every 256 bytes. Adding i / 4099 shifts the pattern slowly:
        // byte 0 is 0, while byte 4352, which would otherwise be 0 again, is 1.
        bytes[i] = char((i * 131 + i / 4099) & 0xff);
    }
    return bytes;
}

bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Reads to the end in steps of `step` bytes; empty on a failed read.
std::optional<QByteArray> readAllIn(QIODevice &device, qint64 step)
{
    QByteArray out;
    QByteArray chunk(qsizetype(step), '\0');
    while (!device.atEnd()) {
        const qint64 got = device.read(chunk.data(), step);
        // A read of 0 bytes before the end counts as a failure too, since the loop would otherwise
        // never finish.
        if (got <= 0) {
            return std::nullopt;
        }
        out.append(chunk.constData(), qsizetype(got));
    }
    return out;
}

} // namespace

class TestUploadFile final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("rec.mp4"));
        m_bytes = recording();
        // Truncating and rewriting the file matters because one test cuts it short on disk, and
        // all tests share the same directory and path.
        QVERIFY(putFile(m_path, m_bytes));
    }

    void readsTheFileAsItIs_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("step");

        QTest::newRow("network-sized reads") << qint64(0) << qint64(16 * 1024);
        QTest::newRow("odd reads across blocks") << qint64(0) << qint64(7777);
        // The step is longer than the whole file, so the first read must return what there is and
        // not fail for lack of bytes.
        QTest::newRow("one read past the whole file") << qint64(0) << 3 * kBlock;
        QTest::newRow("from inside the second block") << kBlock + 3 << qint64(16 * 1024);
        // The file holds 2 * kBlock + 5 bytes, so this is the index of its last byte.
        QTest::newRow("the last byte only") << 2 * kBlock + 4 << qint64(16 * 1024);
    }

    void readsTheFileAsItIs()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, step);
        UploadFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), qint64(m_bytes.size()));
        QVERIFY(!file.isSequential());
        QVERIFY(file.seek(start));
        QCOMPARE(readAllIn(file, step), std::optional(m_bytes.mid(qsizetype(start))));
        QVERIFY(file.atEnd());
    }

    // A body is sent again from the start after a redirect or a dropped connection.
    void readsAgainAfterASeekBack()
    {
        UploadFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(kBlock + 100), m_bytes.left(qsizetype(kBlock + 100)));
        QVERIFY(file.reset());
        QCOMPARE(readAllIn(file, 16 * 1024), std::optional(m_bytes));
        QVERIFY(file.seek(10));
        QCOMPARE(file.read(20), m_bytes.mid(10, 20));
    }

    // The length announced at the start cannot be met: the body fails instead of waiting.
    void aFileCutShortWhileSentFails()
    {
        UploadFile file(m_path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(100), m_bytes.left(100));
        // Half a block is left on disk while the device is still open. The seek to kBlock must
        // succeed all the same, and the failure shows up only in the read, as -1 with an error
        // text instead of 0 bytes.
        QVERIFY(QFile::resize(m_path, kBlock / 2));
        QVERIFY(file.seek(kBlock));
        char byte = 0;
        QCOMPARE(file.read(&byte, 1), qint64(-1));
        QVERIFY(!file.errorString().isEmpty());
    }

    void opensOnlyAnExistingFileForReading()
    {
        UploadFile missing(m_dir.filePath(QStringLiteral("none.mp4")));
        QVERIFY(!missing.open(QIODevice::ReadOnly));
        QVERIFY(!missing.errorString().isEmpty());

        UploadFile writable(m_path);
        // A mode that includes writing is refused even though the file exists, and the device must
        // be left closed afterwards.
        QVERIFY(!writable.open(QIODevice::ReadWrite));
        QVERIFY(!writable.isOpen());
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_bytes;
};

QTEST_GUILESS_MAIN(TestUploadFile)
#include "test_upload_file.moc"
