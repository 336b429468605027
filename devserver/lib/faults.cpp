// Answers that only a hostile server would send.
#include "dev_server.h"
#include "little_endian.h"

#include <zlib.h>

#include <array>

namespace dev {

Response Response::gzipBomb(qint64 inflatedBytes, QByteArray contentType)
{
    // One block of zeros, flushed so that every later block compresses to the same bytes: the
    // stream is built from a single deflate call however large it inflates.
    constexpr qint64 kBlock = 1 << 20;
    static const std::array<Bytef, kBlock> zeros{};
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::array<Bytef, 1 << 16> buffer{};
    const auto run = [&](qint64 bytes, int flush) {
        z.next_in = const_cast<Bytef *>(zeros.data());
        z.avail_in = uInt(bytes);
        QByteArray out;
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char *>(buffer.data()),
                       qsizetype(buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
        return out;
    };
    // The first block carries the stream's start; from the second on the blocks repeat.
    const qint64 whole = inflatedBytes / kBlock;
    const qint64 rest = inflatedBytes % kBlock;
    QByteArray body("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    uLong crc = crc32(0L, Z_NULL, 0);
    const uLong blockCrc = crc32(crc, zeros.data(), uInt(kBlock));
    if (whole > 0) {
        body += run(kBlock, Z_FULL_FLUSH);
        const QByteArray repeated = run(kBlock, Z_FULL_FLUSH);
        body.reserve(body.size() + repeated.size() * (whole - 1) + 64);
        body += repeated;
        for (qint64 i = 2; i < whole; ++i)
            body += repeated;
        for (qint64 i = 0; i < whole; ++i)
            crc = crc32_combine(crc, blockCrc, kBlock);
    }
    body += run(rest, Z_FINISH);
    crc = crc32_combine(crc, crc32(0L, zeros.data(), uInt(rest)), rest);
    deflateEnd(&z);
    put32(body, quint32(crc));
    put32(body, quint32(inflatedBytes & 0xFFFFFFFF));

    Response r = raw(200, std::move(body), std::move(contentType));
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "gzip"));
    return r;
}

} // namespace dev
