/*
 * Serves one client socket as a state machine: Reading collects a request, Waiting leaves it with
 * the server, Writing sends the answer, and Silent ends all activity. processInput() takes bytes
 * from the socket, parses them and dispatches the request; the server later calls send(), which
 * sets up the head and body for pumpBody(). The pump is re-entered from bytesWritten, a timer or
 * resumeBody(), so its progress lives in members. finishAnswer() then closes the connection or
 * returns to Reading for a request that may already be waiting.
 */
#include "http_connection.h"

#include "dev_server_impl.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>
#include <QTimer>

namespace dev {

namespace {

// Limits an unfinished head, both while it is peeked at in the socket and once it is in m_buffer.
// Passing it is answered with 431.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qint64 kWriteBlock = 64 * 1024;
// Keep the socket's own buffer small so that a slow reader slows the stream down.
constexpr qint64 kMaxQueued = 256 * 1024;
// A body larger than this (a recording) goes to a file as it arrives, never into memory.
constexpr qint64 kSpoolBytes = 8 * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Content Too Large";
    case 422:
        return "Unprocessable Content";
    case 426:
        return "Upgrade Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    // An unlisted status still gets a phrase, so the status line keeps its three parts.
    default:
        return "Status";
    }
}

struct Head {
    QByteArray method;
    QByteArray target;
    QByteArray version;
    QList<std::pair<QByteArray, QByteArray>> headers;

    // Returns the first header of that name, whatever its case. A missing header and an empty one
    // look the same to the caller.
    [[nodiscard]] QByteArray value(const QByteArray &name) const
    {
        for (const auto &[n, v] : headers) {
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        }
        return {};
    }
};

// Expects the text before the blank line. Any line without a colon, or with nothing before it,
// rejects the whole head.
bool parseHead(const QByteArray &text, Head &head)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty())
        return false;
    // Trimming also removes the carriage return that splitting at the line feed left behind.
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    if (start.size() != 3 || !start[2].startsWith("HTTP/1."))
        return false;
    head.method = start[0];
    head.target = start[1];
    head.version = start[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        // Splits at the first colon, so a value may contain more of them: "Host: a:80" gives
        // "a:80".
        head.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return true;
}

void fillRequest(const Head &head, Request &request)
{
    request.method = head.method;
    // The query is split off before the path is decoded, so an escaped question mark stays in the
    // path: "/a%3Fb?x=1" gives the path "/a?b" and the query "x=1".
    const qsizetype q = head.target.indexOf('?');
    const QByteArray rawPath = q < 0 ? head.target : head.target.left(q);
    request.path = QUrl::fromPercentEncoding(rawPath);
    request.query = q < 0 ? QUrlQuery() : QUrlQuery(QString::fromLatin1(head.target.mid(q + 1)));
    request.headers = head.headers;
}

// Decodes a chunked body from data; -1 while incomplete, -2 when malformed, else bytes used.
qsizetype decodeChunked(const QByteArray &data, qsizetype from, QByteArray &body)
{
    // The position counts from the start of data, so the result includes the head before the body.
    // From 0, "5;x", "hello", "0" and an empty line, each ended by CRLF, put pos at 5, then 12,
    // then 15, and return 17.
    qsizetype pos = from;
    for (;;) {
        const qsizetype eol = data.indexOf("\r\n", pos);
        if (eol < 0)
            return -1;
        QByteArray sizeText = data.mid(pos, eol - pos);
        // Chunk extensions after a semicolon are dropped.
        const qsizetype semi = sizeText.indexOf(';');
        if (semi >= 0)
            sizeText.truncate(semi);
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return -2;
        pos = eol + 2;
        if (size == 0) {
            // Trailers end with an empty line.
            const qsizetype end = data.indexOf("\r\n", pos);
            if (end < 0)
                return -1;
            if (end == pos)
                return end + 2;
            const qsizetype trailersEnd = data.indexOf("\r\n\r\n", pos);
            return trailersEnd < 0 ? -1 : trailersEnd + 4;
        }
        // Waits for the chunk together with the CRLF behind it, which the step below skips as the
        // extra 2.
        if (data.size() < pos + size + 2)
            return -1;
        body.append(data.mid(pos, size));
        pos += size + 2;
    }
}

} // namespace

HttpConnection::HttpConnection(DevServer *server, QTcpSocket *socket)
    : QObject(socket), m_server(server), m_socket(socket)
{
    connect(socket, &QTcpSocket::readyRead, this, [this] { processInput(); });
    // Refills the queue as it drains. Paced answers are left to their timer, or each drained write
    // would hurry the next chunk.
    connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_state == State::Writing && m_chunkInterval.count() == 0)
            pumpBody();
    });
    // Bytes may have arrived before readyRead was connected, and no signal would come for them.
    // Queueing the call lets the constructor finish first.
    QMetaObject::invokeMethod(
        this, [this] { processInput(); }, Qt::QueuedConnection);
}

void HttpConnection::processInput()
{
    // Bytes that arrive while an answer is pending stay in the socket; finishAnswer() looks for
    // them later.
    if (m_state != State::Reading)
        return;
    if (m_spooled) {
        // False means that bytes are still missing or that the request was already refused. In the
        // second case m_spooled is empty and must not be used.
        if (!spoolBody())
            return;
        Request request = std::move(*m_spooled);
        m_spooled.reset();
        m_state = State::Waiting;
        m_server->d->dispatch(this, std::move(request));
        return;
    }
    // Bytes left over from an earlier request skip this look, because they have already left the
    // socket.
    if (m_buffer.isEmpty()) {
        // Look before reading: a WebSocket upgrade must leave its bytes in the socket for the
        // WebSocket server's own handshake.
        const QByteArray peeked = m_socket->peek(kMaxHeaderBytes + 4);
        // A TLS hello on this plain port is answered as plain servers answer it, in HTTP.
        if (peeked.startsWith('\x16')) {
            refuse(400, QStringLiteral("The plain HTTP port was sent a TLS hello"));
            return;
        }
        const qsizetype end = peeked.indexOf("\r\n\r\n");
        if (end < 0) {
            if (peeked.size() > kMaxHeaderBytes)
                refuse(431, QStringLiteral("Request header too large"));
            return;
        }
        Head head;
        if (parseHead(peeked.left(end), head) &&
            head.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
            Request upgrade;
            fillRequest(head, upgrade);
            if (m_server->d->upgrade(this, upgrade))
                return; // this object is gone now
        }
    }
    m_buffer.append(m_socket->readAll());

    Request request;
    bool malformed = false;
    if (!takeRequest(request, malformed)) {
        if (m_spooled) {
            // The body's first bytes came with the head.
            processInput();
            return;
        }
        if (malformed)
            refuse(400, QStringLiteral("Malformed request"));
        else if (m_buffer.indexOf("\r\n\r\n") < 0 && m_buffer.size() > kMaxHeaderBytes)
            refuse(431, QStringLiteral("Request header too large"));
        return;
    }
    m_state = State::Waiting;
    m_server->d->dispatch(this, std::move(request));
}

// Consumes nothing from m_buffer until a request is complete, so an unfinished one is parsed again
// from its start on the next call. A large body is the exception: its head is removed and
// m_spooled takes over, with false returned.
bool HttpConnection::takeRequest(Request &request, bool &malformed)
{
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    Head head;
    if (!parseHead(m_buffer.left(end), head)) {
        malformed = true;
        return false;
    }
    const qsizetype bodyStart = end + 4;
    QByteArray body;
    qsizetype used = 0;
    // Chunked framing is tested first, so a Content-Length beside it is ignored.
    if (head.value("Transfer-Encoding").toLower().contains("chunked")) {
        used = decodeChunked(m_buffer, bodyStart, body);
        if (used == -2)
            malformed = true;
        if (used < 0)
            return false;
    } else {
        bool ok = true;
        const QByteArray lengthText = head.value("Content-Length");
        // No Content-Length means no body, as with a plain GET.
        const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
        if (!ok || length < 0) {
            malformed = true;
            return false;
        }
        if (length > kSpoolBytes) {
            auto file = std::make_shared<QTemporaryFile>();
            if (!file->open()) {
                malformed = true;
                return false;
            }
            fillRequest(head, request);
            request.bodyFile = std::move(file);
            m_spooled = std::move(request);
            m_spoolLeft = length;
            m_buffer.remove(0, bodyStart);
            // The head is dropped after this, so the keep-alive decision has to be made now.
            // HTTP/1.1 stays open unless told to close; HTTP/1.0 closes unless told to keep alive.
            const QByteArray connection = head.value("Connection").toLower();
            m_closeAfterAnswer = connection.contains("close") ||
                                 (head.version == "HTTP/1.0" && !connection.contains("keep-alive"));
            return false;
        }
        if (m_buffer.size() < bodyStart + length)
            return false;
        body = m_buffer.mid(bodyStart, length);
        used = bodyStart + length;
    }
    // Removes just this request. Whatever follows belongs to the next one and stays.
    m_buffer.remove(0, used);
    fillRequest(head, request);
    request.body = std::move(body);
    const QByteArray connection = head.value("Connection").toLower();
    m_closeAfterAnswer = connection.contains("close") ||
                         (head.version == "HTTP/1.0" && !connection.contains("keep-alive"));
    return true;
}

bool HttpConnection::spoolBody()
{
    QFile &file = *m_spooled->bodyFile;
    if (!m_buffer.isEmpty()) {
        // Takes no more than the body still needs; the rest of the buffer is the start of another
        // request.
        const qint64 take = std::min<qint64>(m_buffer.size(), m_spoolLeft);
        file.write(m_buffer.constData(), take);
        m_buffer.remove(0, take);
        m_spoolLeft -= take;
    }
    char block[kWriteBlock];
    while (m_spoolLeft > 0 && m_socket->bytesAvailable() > 0) {
        // Reading is capped at the missing bytes too, so a following request stays in the socket,
        // where processInput() can still peek at it.
        const qint64 got = m_socket->read(block, std::min<qint64>(sizeof block, m_spoolLeft));
        if (got <= 0)
            break;
        if (file.write(block, got) != got) {
            // Clearing the request destroys the reference held in file, so nothing may touch file
            // after this.
            m_spooled.reset();
            refuse(500, QStringLiteral("Cannot store the request body"));
            return false;
        }
        m_spoolLeft -= got;
    }
    if (m_spoolLeft > 0)
        return false;
    file.flush();
    // Whoever handles the request reads the file from its beginning.
    file.seek(0);
    return true;
}

void HttpConnection::refuse(int status, const QString &detail)
{
    // What follows a refused request cannot be told apart from its remains, so the connection is
    // not reused.
    m_closeAfterAnswer = true;
    send(Response::error(status, detail));
}

void HttpConnection::goSilent()
{
    // The socket stays open, so the client is left waiting. The state guards in processInput(),
    // send() and pumpBody() do the rest, and nothing here leads out of Silent.
    m_state = State::Silent;
}

void HttpConnection::send(const Response &response)
{
    // A second answer is dropped while one is being written, as its bytes would land in the middle
    // of the first.
    if (m_state == State::Silent || m_state == State::Writing)
        return;
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (response.closeWithoutAnswer) {
        m_state = State::Silent;
        m_socket->disconnectFromHost();
        return;
    }
    if (!response.wire.isEmpty()) {
        m_state = State::Silent;
        m_socket->write(response.wire);
        // disconnectFromHost() lets the queued bytes go out before it closes.
        m_socket->disconnectFromHost();
        return;
    }

    std::unique_ptr<QIODevice> body;
    qint64 length = 0;
    Response answer = response;
    if (!answer.bodyFile.isEmpty()) {
        auto file = std::make_unique<QFile>(answer.bodyFile);
        if (file->open(QIODevice::ReadOnly)) {
            length = file->size();
            body = std::move(file);
        } else {
            // No body is set on this path, so the error text goes through the memory buffer below
            // like an ordinary answer.
            answer = Response::error(500, QStringLiteral("Cannot open ") + answer.bodyFile);
        }
    }
    if (!body) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(answer.body);
        buffer->open(QIODevice::ReadOnly);
        length = answer.body.size();
        body = std::move(buffer);
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                      reasonPhrase(answer.status) + "\r\n";
    bool hasType = false;
    for (const auto &[name, value] : answer.headers) {
        // A Content-Type among the headers wins over contentType, so it is not sent twice.
        hasType = hasType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        head += name + ": " + value + "\r\n";
    }
    const bool noBody = answer.status == 204 || answer.status == 304;
    if (!hasType && !noBody && !answer.contentType.isEmpty())
        head += "Content-Type: " + answer.contentType + "\r\n";
    if (answer.endless || (answer.chunked && !noBody))
        head += "Transfer-Encoding: chunked\r\n";
    else if (!noBody)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += m_closeAfterAnswer ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    m_head = head;

    m_state = State::Writing;
    m_body = std::move(body);
    m_bodyLeft = noBody ? 0 : length;
    m_bodySent = 0;
    m_closeAfterBytes = answer.closeAfterBytes;
    m_chunkBytes = answer.chunkBytes;
    // A pause between chunks counts only when a chunk size is set.
    m_chunkInterval = answer.chunkBytes > 0 ? answer.chunkInterval : std::chrono::milliseconds(0);
    m_chunked = answer.chunked && !noBody;
    // Stops without a tag are ignored, since no release could name them.
    m_holdAt = answer.holdTag.isEmpty() ? QList<qint64>() : answer.holdAtBytes;
    m_holdTag = answer.holdTag;
    if (answer.endless) {
        QByteArray piece = answer.body.isEmpty() ? QByteArray(" ") : answer.body;
        // Doubles the piece up to at least 64 KiB, so that each write carries plenty. A 3-byte
        // body grows to 98304 bytes, and its chunk size line reads 18000.
        while (piece.size() < kWriteBlock)
            piece += piece;
        m_endlessChunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        m_body.reset();
    }
    pumpBody();
}

void HttpConnection::pumpEndless()
{
    // Each write raises bytesToWrite(), which ends the loop. With a one-byte body a chunk is 65545
    // bytes, so four fill an empty queue past 256 KiB.
    while (m_socket->state() == QAbstractSocket::ConnectedState &&
           m_socket->bytesToWrite() < kMaxQueued) {
        if (!writeOut(m_endlessChunk))
            return;
    }
}

void HttpConnection::pumpBody()
{
    m_pumpQueued = false;
    if (m_state != State::Writing || m_paused)
        return;
    if (!m_endlessChunk.isEmpty()) {
        pumpEndless(); // bytesWritten brings us back
        return;
    }
    while (m_bodyLeft > 0) {
        // Tested before the stops, so a cut at the same byte wins. It acts while body bytes
        // remain; a limit equal to the length ends as a normal answer.
        if (m_closeAfterBytes >= 0 && m_bodySent >= m_closeAfterBytes) {
            flushHead();
            m_state = State::Silent;
            m_body.reset();
            m_socket->disconnectFromHost();
            return;
        }
        if (!m_holdAt.isEmpty() && m_bodySent >= m_holdAt.first()) {
            m_holdAt.removeFirst();
            flushHead();
            // Set before the server is told, so that a release coming from inside pause() would
            // still clear it.
            m_paused = true;
            m_server->d->pause(this, m_holdTag);
            return; // resumeBody() brings us back
        }
        // A paced answer must not return here, because bytesWritten does not restart it and no
        // timer would be running.
        if (m_chunkInterval.count() == 0 && m_socket->bytesToWrite() >= kMaxQueued)
            return; // bytesWritten brings us back
        qint64 block = m_chunkBytes > 0 ? m_chunkBytes : kWriteBlock;
        block = std::min(block, m_bodyLeft);
        if (m_closeAfterBytes >= 0)
            block = std::min(block, m_closeAfterBytes - m_bodySent);
        // Ends the block exactly at the stop. With a stop at 70000 in a body of 100000, the blocks
        // are 65536 and 4464. Stops already reached were handled above, so the difference is
        // positive.
        if (!m_holdAt.isEmpty())
            block = std::min(block, m_holdAt.first() - m_bodySent);
        const QByteArray bytes = m_body->read(block);
        if (bytes.isEmpty()) {
            // The file shrank under us: the promised length can no longer be kept.
            flushHead();
            m_state = State::Silent;
            m_socket->disconnectFromHost();
            return;
        }
        if (m_chunked)
            writeOut(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        else
            writeOut(bytes);
        m_bodySent += bytes.size();
        m_bodyLeft -= bytes.size();
        if (m_chunkInterval.count() > 0 && m_bodyLeft > 0) {
            // The flag keeps a single timer pending, so chunks do not speed up.
            if (!m_pumpQueued) {
                m_pumpQueued = true;
                QTimer::singleShot(m_chunkInterval, this, [this] { pumpBody(); });
            }
            return;
        }
    }
    finishAnswer();
}

bool HttpConnection::writeOut(const QByteArray &bytes)
{
    // Once m_head is empty, bytes go out as they are; before that, the first write carries the
    // head.
    if (m_head.isEmpty())
        return m_socket->write(bytes) >= 0;
    const bool written = m_socket->write(m_head + bytes) >= 0;
    m_head.clear();
    return written;
}

void HttpConnection::flushHead()
{
    if (!m_head.isEmpty())
        writeOut({});
}

void HttpConnection::resumeBody()
{
    m_paused = false;
    if (m_state != State::Writing)
        return;
    // A chunk interval after the release, as after a chunk: a client that takes its time over
    // progress sees each step on its own.
    if (m_chunkInterval.count() > 0) {
        m_pumpQueued = true;
        QTimer::singleShot(m_chunkInterval, this, [this] { pumpBody(); });
        return;
    }
    pumpBody();
}

void HttpConnection::finishAnswer()
{
    // The zero-size chunk tells the client that the body is complete; cut answers never get here.
    if (m_chunked)
        writeOut("0\r\n\r\n");
    // An answer without a body has written nothing yet, so its head goes out here.
    flushHead();
    m_chunked = false;
    m_body.reset();
    if (m_closeAfterAnswer) {
        m_state = State::Silent;
        m_socket->disconnectFromHost();
        return;
    }
    m_state = State::Reading;
    // The next request may already sit in the buffers.
    QMetaObject::invokeMethod(
        this, [this] { processInput(); }, Qt::QueuedConnection);
}

} // namespace dev
