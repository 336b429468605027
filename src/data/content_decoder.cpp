#include "data/content_decoder.h"

#include <zlib.h>

#include <array>

namespace zp {

struct ContentDecoder::Stream {
    z_stream z{};
    bool open = false;
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

ContentDecoder::ContentDecoder() : m_stream(std::make_unique<Stream>()) {}

ContentDecoder::~ContentDecoder() = default;

std::unique_ptr<ContentDecoder> ContentDecoder::forEncoding(const QByteArray &header)
{
    const QByteArray encoding = header.trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity") {
        return nullptr;
    }
    std::unique_ptr<ContentDecoder> decoder(new ContentDecoder);
    // 32 added to the window bits reads both the gzip and the zlib wrapping; "deflate" is the
    // zlib one by the standard, and some servers send gzip under either name.
    if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate") {
        decoder->m_stream->open = inflateInit2(&decoder->m_stream->z, MAX_WBITS + 32) == Z_OK;
        decoder->m_usable = decoder->m_stream->open;
    }
    return decoder;
}

bool ContentDecoder::feed(QByteArrayView compressed, const Sink &sink)
{
    if (!m_usable) {
        return false;
    }
    if (compressed.isEmpty()) {
        return true;
    }
    if (m_ended) {
        return false; // bytes after the stream's end
    }
    z_stream &z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    z.avail_in = uInt(compressed.size());
    std::array<char, kPieceBytes> piece{};
    while (z.avail_in > 0 && !m_ended) {
        z.next_out = reinterpret_cast<Bytef *>(piece.data());
        z.avail_out = uInt(piece.size());
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            m_usable = false;
            return false;
        }
        const qsizetype produced = qsizetype(piece.size() - z.avail_out);
        if (produced > 0 && !sink(QByteArrayView(piece.data(), produced))) {
            m_usable = false;
            return false;
        }
        if (result == Z_STREAM_END) {
            m_ended = true;
        } else if (result == Z_BUF_ERROR && produced == 0) {
            break; // nothing more can be made of these bytes yet
        }
    }
    if (m_ended && z.avail_in > 0) {
        m_usable = false;
        return false;
    }
    return true;
}

} // namespace zp
