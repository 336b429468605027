#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>

namespace zp {

// Inflates an answer's body as it arrives, in pieces of a bounded size, so that what a
// compressed answer would grow to is weighed piece by piece and never held whole. Only the
// encodings the client asks for are known; an answer in any other is refused.
class ContentDecoder final {
public:
    // The encodings sent in "Accept-Encoding".
    static constexpr char kAccepted[] = "gzip, deflate";
    // The most one piece of inflated output holds.
    static constexpr qsizetype kPieceBytes = 64 << 10;

    // Takes one piece; false stops the decoding (the answer is refused).
    using Sink = std::function<bool(QByteArrayView piece)>;

    // The decoder for an answer's "Content-Encoding" value; none when it needs none. Throws
    // nothing: an encoding that is not known gives a decoder that is not usable().
    [[nodiscard]] static std::unique_ptr<ContentDecoder> forEncoding(const QByteArray &header);
    ~ContentDecoder();

    [[nodiscard]] bool usable() const { return m_usable; }
    // Feeds compressed bytes; every inflated piece goes to the sink. False on a damaged stream,
    // past its end, or when the sink said stop.
    [[nodiscard]] bool feed(QByteArrayView compressed, const Sink &sink);
    // Whether the stream came to its proper end.
    [[nodiscard]] bool complete() const { return m_ended; }

private:
    ContentDecoder();

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    bool m_usable = false;
    bool m_ended = false;
};

} // namespace zp
