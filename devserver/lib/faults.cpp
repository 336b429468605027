// Answers that only a hostile server would send.
#include "dev_server.h"
#include "little_endian.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <array>

namespace dev {

namespace {

// The shared zero buffer and the deflate, checksum and Brotli loops use this one size, since a
// full step hands the whole buffer over as a block.
constexpr qint64 kBlock = 1 << 20;

const std::array<Bytef, kBlock> &zeros()
{
    // A function-local static is built once, on first use, and stays off the stack, where a
    // megabyte could be too much.
    static const std::array<Bytef, kBlock> block{};
    return block;
}

// Writes the highest byte first, the opposite of put32(): 0x00F00001 goes out as 00 F0 00 01. The
// zlib trailer needs this order.
void put32BigEndian(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// Raw deflate blocks of this many zero bytes. Each megabyte is flushed so that every later one
// compresses to the same bytes: the stream is built from a few deflate calls however large it
// inflates.
QByteArray deflatedZeros(qint64 inflatedBytes)
{
    z_stream z{};
    // Negative window bits give a bare deflate stream, so gzipOf() and zlibOf() can put their own
    // header and trailer around it.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::array<Bytef, 1 << 16> buffer{};
    // Compresses one step of at most kBlock zeros and returns that step's output. The state in z
    // carries over, so the calls must come in stream order.
    const auto run = [&](qint64 bytes, int flush) {
        z.next_in = const_cast<Bytef *>(zeros().data());
        z.avail_in = uInt(bytes);
        QByteArray out;
        // A full output buffer may mean that more is pending, so deflate() runs again until it
        // leaves room to spare.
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
    QByteArray body;
    if (whole > 0) {
        body += run(kBlock, Z_FULL_FLUSH);
        // Z_FULL_FLUSH ends on a byte boundary and drops the history, so this block can be copied
        // or left out freely. For 3.5 MiB, whole is 3: the first block, two copies of this one,
        // then 524288 bytes. When whole is 1 it is compressed but not appended.
        const QByteArray repeated = run(kBlock, Z_FULL_FLUSH);
        body.reserve(body.size() + repeated.size() * (whole - 1) + 64);
        for (qint64 i = 1; i < whole; ++i)
            body += repeated;
    }
    // Runs even with nothing left over, because Z_FINISH writes the final block that ends the
    // stream.
    body += run(inflatedBytes % kBlock, Z_FINISH);
    deflateEnd(&z);
    return body;
}

// The checksums of that many zero bytes, combined block by block.
uLong zerosCrc(qint64 bytes)
{
    // Whole blocks share one checksum, so it is computed once. crc32_combine() needs just the two
    // checksums and the second length: 3.5 MiB takes three rounds of the loop and one pass over
    // the remaining 524288 bytes.
    const uLong block = crc32(crc32(0L, Z_NULL, 0), zeros().data(), uInt(kBlock));
    uLong crc = crc32(0L, Z_NULL, 0);
    for (qint64 i = 0; i < bytes / kBlock; ++i)
        crc = crc32_combine(crc, block, kBlock);
    return crc32_combine(crc, crc32(0L, zeros().data(), uInt(bytes % kBlock)), bytes % kBlock);
}

uLong zerosAdler(qint64 bytes)
{
    // Over zeros the low half stays at its start value 1 and the high half grows by 1 per byte,
    // modulo 65521. For 1048576 bytes that leaves 240, so block is 0x00F00001.
    const uLong block = adler32(adler32(0L, Z_NULL, 0), zeros().data(), uInt(kBlock));
    uLong adler = adler32(0L, Z_NULL, 0);
    for (qint64 i = 0; i < bytes / kBlock; ++i)
        adler = adler32_combine(adler, block, kBlock);
    return adler32_combine(adler, adler32(0L, zeros().data(), uInt(bytes % kBlock)),
                           bytes % kBlock);
}

QByteArray gzipOf(const QByteArray &deflated, uLong crc, qint64 inflatedBytes)
{
    // The length is passed because the header contains zero bytes, at which a plain C string would
    // end.
    QByteArray body("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    body += deflated;
    put32(body, quint32(crc));
    // The gzip size field holds the length modulo 2^32: 5 GiB is recorded as 1073741824.
    put32(body, quint32(inflatedBytes & 0xFFFFFFFF));
    return body;
}

// "deflate" in HTTP is the zlib wrapping: a two-byte header and the Adler-32 at the end.
QByteArray zlibOf(const QByteArray &deflated, uLong adler)
{
    QByteArray body("\x78\xda", 2);
    body += deflated;
    put32BigEndian(body, quint32(adler));
    return body;
}

QByteArray rawDeflate(const QByteArray &plain)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    z.avail_in = uInt(plain.size());
    // With deflateBound() bytes of room a single Z_FINISH call completes the stream, so no loop is
    // needed. The unused tail is cut off afterwards.
    QByteArray out(qsizetype(deflateBound(&z, uLong(plain.size()))), Qt::Uninitialized);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(out.size() - z.avail_out));
    deflateEnd(&z);
    return out;
}

// A Zstandard frame of raw blocks, or for zeros of run-length blocks (four bytes per 128 KiB).
// No content size in the header and no checksum: a decoder learns the size only by inflating.
QByteArray zstdFrame(const QByteArray &plain, qint64 zeroBytes)
{
    constexpr qint64 kMaxBlock = 128 << 10;
    QByteArray frame("\x28\xb5\x2f\xfd", 4);
    frame.append(char(0x00)); // no content size, no checksum, no dictionary
    frame.append(char(0x38)); // a window of 2^17 bytes, the largest block
    // Packs the last flag into bit 0, the type into bits 1 and 2 and the size above them, low byte
    // first. A last run-length block of 100 bytes is 1 + 2 + 800 = 803, written as 23 03 00.
    const auto blockHeader = [&frame](bool last, int type, qint64 size) {
        const quint32 value = quint32(last ? 1 : 0) | quint32(type) << 1 | quint32(size) << 3;
        frame.append(char(value & 0xFF));
        frame.append(char((value >> 8) & 0xFF));
        frame.append(char((value >> 16) & 0xFF));
    };
    if (zeroBytes > 0) {
        // For a run-length block the size is the inflated one and a single byte follows. 1 MiB
        // takes 8 blocks, 38 bytes with the frame header.
        for (qint64 at = 0; at < zeroBytes; at += kMaxBlock) {
            const qint64 size = std::min(kMaxBlock, zeroBytes - at);
            blockHeader(at + size >= zeroBytes, 1, size);
            frame.append(char(0));
        }
        return frame;
    }
    qint64 at = 0;
    // The body runs at least once, so empty input still gets a last block, of size 0, to close the
    // frame.
    do {
        const qint64 size = std::min(kMaxBlock, qint64(plain.size()) - at);
        blockHeader(at + size >= plain.size(), 0, size);
        frame.append(plain.constData() + at, qsizetype(size));
        at += size;
    } while (at < plain.size());
    return frame;
}

// Brotli by its own encoder; zeros are fed a megabyte at a time.
QByteArray brotliOf(const QByteArray &plain, qint64 zeroBytes)
{
    BrotliEncoderState *state = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    BrotliEncoderSetParameter(state, BROTLI_PARAM_QUALITY, 1);
    BrotliEncoderSetParameter(state, BROTLI_PARAM_LGWIN, 24);
    QByteArray out;
    const auto push = [&](const uint8_t *data, size_t size, BrotliEncoderOperation op) {
        size_t availableIn = size;
        const uint8_t *nextIn = data;
        do {
            // With no output space offered, the encoder keeps its output inside and
            // BrotliEncoderTakeOutput() hands it over, so no buffer has to be sized here.
            size_t availableOut = 0;
            BrotliEncoderCompressStream(state, op, &availableIn, &nextIn, &availableOut, nullptr,
                                        nullptr);
            size_t produced = 0;
            const uint8_t *bytes = BrotliEncoderTakeOutput(state, &produced);
            out.append(reinterpret_cast<const char *>(bytes), qsizetype(produced));
        } while (availableIn > 0 || BrotliEncoderHasMoreOutput(state) ||
                 (op == BROTLI_OPERATION_FINISH && !BrotliEncoderIsFinished(state)));
    };
    if (zeroBytes > 0) {
        for (qint64 at = 0; at < zeroBytes; at += kBlock)
            push(zeros().data(), size_t(std::min(kBlock, zeroBytes - at)),
                 BROTLI_OPERATION_PROCESS);
    } else {
        push(reinterpret_cast<const uint8_t *>(plain.constData()), size_t(plain.size()),
             BROTLI_OPERATION_PROCESS);
    }
    // Finishing is a separate push without input; its loop runs on until the encoder reports the
    // stream finished.
    push(nullptr, 0, BROTLI_OPERATION_FINISH);
    BrotliEncoderDestroyInstance(state);
    return out;
}

Response withEncoding(QByteArray body, const QByteArray &encoding, QByteArray contentType)
{
    Response r = Response::raw(200, std::move(body), std::move(contentType));
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", encoding));
    return r;
}

} // namespace

// Compresses real content. An encoding not listed here leaves the bytes as they are but is still
// named in the Content-Encoding header.
Response Response::encoded(const QByteArray &encoding, const QByteArray &plain,
                           QByteArray contentType)
{
    QByteArray body;
    if (encoding == "gzip") {
        body = gzipOf(rawDeflate(plain),
                      crc32(0L, reinterpret_cast<const Bytef *>(plain.data()), uInt(plain.size())),
                      plain.size());
    } else if (encoding == "deflate") {
        // Adler-32 starts from 1, where the CRC-32 above starts from 0.
        body = zlibOf(rawDeflate(plain), adler32(1L, reinterpret_cast<const Bytef *>(plain.data()),
                                                 uInt(plain.size())));
    } else if (encoding == "br") {
        body = brotliOf(plain, 0);
    } else if (encoding == "zstd") {
        body = zstdFrame(plain, 0);
    } else {
        body = plain;
    }
    return withEncoding(std::move(body), encoding, std::move(contentType));
}

// Memory use follows the compressed size, not inflatedBytes. An encoding not listed here gives an
// empty body that still carries the header.
Response Response::bomb(const QByteArray &encoding, qint64 inflatedBytes, QByteArray contentType)
{
    QByteArray body;
    if (encoding == "gzip") {
        body = gzipOf(deflatedZeros(inflatedBytes), zerosCrc(inflatedBytes), inflatedBytes);
    } else if (encoding == "deflate") {
        body = zlibOf(deflatedZeros(inflatedBytes), zerosAdler(inflatedBytes));
    } else if (encoding == "br") {
        body = brotliOf({}, inflatedBytes);
    } else if (encoding == "zstd") {
        body = zstdFrame({}, inflatedBytes);
    }
    return withEncoding(std::move(body), encoding, std::move(contentType));
}

} // namespace dev
