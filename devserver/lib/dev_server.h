#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QFile;
class QSslConfiguration;
class QTcpServer;
class QTcpSocket;
class QWebSocket;

namespace dev {

using Json = nlohmann::ordered_json;

// An optional text as the wire writes it: the text, or null.
inline Json textOrNull(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

// One request as it reached the server; tests assert on these through DevServer::log().
struct Request {
    QByteArray method;
    QString path;                                     // decoded path, no query
    QUrlQuery query;                                  // keeps the order the client wrote
    QList<std::pair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;
    // A body too large to hold is streamed to this file as it arrives; `body` is then empty.
    std::shared_ptr<QFile> bodyFile;
    QMap<QString, QString> params; // values of "{name}" segments of the matched route

    [[nodiscard]] QByteArray header(const QByteArray &name) const; // case-insensitive, "" if absent
    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    [[nodiscard]] Json json() const; // throws on a body that is not JSON
    [[nodiscard]] qint64 bodySize() const;
    // Up to `length` bytes of the body from `offset`, wherever it is kept.
    [[nodiscard]] QByteArray bodyBytes(qint64 offset, qint64 length) const;
    // The token of "Authorization: Bearer <token>", "" when there is none.
    [[nodiscard]] QByteArray bearerToken() const;
};

// An answer, or a scripted misbehaviour.
struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QString bodyFile; // when set, the file's bytes are streamed as the body

    std::chrono::milliseconds delay{0}; // wait this long before answering
    QString holdTag;                    // keep the answer until release(holdTag)
    // With holdTag: the answer goes out at once but its body stops after each of these many
    // bytes until release(holdTag), and goes on a chunk interval after it (none: the whole
    // answer waits).
    QList<qint64> holdAtBytes;
    bool closeWithoutAnswer = false; // drop the connection, write nothing
    QByteArray wire; // written as it is in place of the whole answer, then the connection drops
    bool neverAnswer = false; // keep the connection open and silent

    // Slow bodies: write chunkBytes at a time, chunkInterval apart (0: all at once).
    qint64 chunkBytes = 0;
    std::chrono::milliseconds chunkInterval{0};
    // Drop the connection after this many body bytes (-1: send the whole body).
    qint64 closeAfterBytes = -1;
    // A chunked body that never ends: the body's bytes (a space when empty) again and again,
    // as fast as the client reads, until it goes away.
    bool endless = false;
    // The body in the chunked encoding, so that the client is not told its length.
    bool chunked = false;

    static Response json(int status, const Json &body);
    static Response json(const Json &body) { return json(200, body); }
    static Response raw(int status, QByteArray body, QByteArray contentType = "text/plain");
    static Response error(int status, const QString &detail); // {"detail": detail}
    static Response file(const QString &path, QByteArray contentType = "application/octet-stream");
    // The body in a "Content-Encoding" of "gzip", "deflate", "br" or "zstd", each encoded for
    // real; a bomb inflates to that many zero bytes (gzip and deflate in about a thousandth of
    // that on the wire, zstd in four bytes per 128 KiB).
    static Response encoded(const QByteArray &encoding, const QByteArray &plain,
                            QByteArray contentType = "application/json");
    static Response bomb(const QByteArray &encoding, qint64 inflatedBytes,
                         QByteArray contentType = "application/json");
};

// Thrown by a handler to answer with {"detail": detail} and the status; the detail may be any
// JSON value (an object with "code" and "message", a list of validation errors).
class HttpError : public std::runtime_error {
public:
    HttpError(int status, const QString &detail);
    HttpError(int status, Json detail);
    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] QString detail() const { return QString::fromStdString(what()); }
    [[nodiscard]] const Json &detailJson() const { return m_detail; }

private:
    int m_status;
    Json m_detail;
};

using Handler = std::function<Response(const Request &)>;
using WebSocketHandler = std::function<void(QWebSocket *socket, const Request &upgrade)>;

// The development backend on 127.0.0.1. Linked into tests (port 0) or run as the demo executable.
// A handler that throws HttpError answers with its status; a JSON error in a handler gives 422.
class DevServer : public QObject {
    Q_OBJECT
public:
    explicit DevServer(QObject *parent = nullptr);
    ~DevServer() override;

    bool listen(quint16 port = 0);
    // Listens for TLS with this certificate and key instead: url() is then "https://...".
    bool listenSecure(const QSslConfiguration &configuration, quint16 port = 0);
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QUrl url() const; // "http://127.0.0.1:<port>"
    // The same origin as "ws://127.0.0.1:<port>" plus the path.
    [[nodiscard]] QUrl wsUrl(const QString &path) const;

    // Routes: the path may hold "{name}" segments. A later route for the same method and
    // pattern replaces the earlier one. Unrouted requests get 404 {"detail": "Not Found"}.
    // Where several routes match, the one with more literal segments wins.
    void on(const QByteArray &method, const QString &pathPattern, Handler handler);
    // Upgrades on the path are handed to the handler; the socket belongs to the server and
    // is deleted when it disconnects or the server goes away.
    void onWebSocket(const QString &path, WebSocketHandler handler);
    // Writes bytes straight to the connection under one of this server's WebSockets, past its
    // framing: a frame no well-behaved server sends. False when it has no such connection.
    bool writeRawFrame(QWebSocket *socket, const QByteArray &frame);

    // One-shot answers that win over the routes, used in order for matching requests.
    // Mind that the client sends a request a second time when its connection closes without
    // an answer: script closeWithoutAnswer with times = 2 to make the failure reach the caller.
    void script(const QByteArray &method, const QString &pathPattern, Response response);
    void script(const QByteArray &method, const QString &pathPattern, Response response, int times);
    void clearScripts();

    // Sends every answer held under the tag, and the rest of every body paused under it.
    void release(const QString &tag);
    // Answers waiting under the tag whose client is still connected.
    [[nodiscard]] int heldCount(const QString &tag) const;

    [[nodiscard]] QList<Request> log() const;
    [[nodiscard]] QList<Request> log(const QByteArray &method, const QString &path) const;
    void clearLog();

    // Connections currently open to the server (HTTP and upgraded ones).
    [[nodiscard]] int openConnections() const;

Q_SIGNALS:
    void requestReceived(const dev::Request &request);
    // A route's handler has run; its answer is not sent yet.
    void handled(const dev::Request &request);
    void held(const QString &tag);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    friend class HttpConnection;
};

// A port that accepts connections and never writes a byte.
class SilentServer : public QObject {
    Q_OBJECT
public:
    explicit SilentServer(QObject *parent = nullptr);
    ~SilentServer() override;
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] int accepted() const { return m_accepted; }

private:
    QTcpServer *m_server;
    QList<QTcpSocket *> m_sockets;
    int m_accepted = 0;
};

// An origin on 127.0.0.1 where nothing listens (a port just freed), for "connection refused".
[[nodiscard]] QUrl closedPortUrl();

} // namespace dev

Q_DECLARE_METATYPE(dev::Request)
