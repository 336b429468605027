/*
 * Serves HTTP and WebSocket clients on the loopback address from scripted answers and registered
 * routes, and logs the requests it matches against them. A request enters at dispatch(), answer()
 * chooses a response, and deliver() sends it, delays it, parks it under a tag or leaves the client
 * in silence. Parked answers and paused bodies share one map, which release() empties tag by tag.
 * WebSocket upgrades take a separate path: upgrade() queues the request with its handler, and
 * acceptWebSockets() joins the two again once the handshake has produced a socket.
 */
#include "dev_server.h"

#include "dev_server_impl.h"
#include "http_connection.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>

namespace dev {

QByteArray Request::header(const QByteArray &name) const
{
    // When a name was sent more than once, the first value in arrival order is returned.
    for (const auto &[n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

// Tells a missing header from one sent with an empty value, which header() does not.
bool Request::hasHeader(const QByteArray &name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto &h) {
        return h.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

Json Request::json() const
{
    // An empty body is not valid JSON and throws too. If the handler lets the exception through,
    // answer() turns it into a 422.
    return Json::parse(body.constData(), body.constData() + body.size());
}

qint64 Request::bodySize() const
{
    return bodyFile ? bodyFile->size() : body.size();
}

QByteArray Request::bodyBytes(qint64 offset, qint64 length) const
{
    if (!bodyFile) {
        return body.mid(offset, length);
    }
    // Copies of a Request share one QFile and so one read position, which is why each call seeks
    // first. The explicit size check is needed because seeking past the end of a file can succeed.
    if (offset >= bodyFile->size() || !bodyFile->seek(offset)) {
        return {};
    }
    return bodyFile->read(length);
}

QByteArray Request::bearerToken() const
{
    const QByteArray value = header("Authorization").trimmed();
    // The prefix is seven bytes, space included. A bare "Bearer " is trimmed to six and yields no
    // token, while "bearer abc" yields "abc".
    if (value.size() <= 7 || value.left(7).compare("Bearer ", Qt::CaseInsensitive) != 0)
        return {};
    return value.mid(7).trimmed();
}

Response Response::json(int status, const Json &body)
{
    Response r;
    r.status = status;
    // Written compactly. Invalid UTF-8 in a string becomes a replacement character instead of an
    // exception, which matters in answer(), whose catch blocks build their responses here.
    r.body = QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
    return r;
}

Response Response::raw(int status, QByteArray body, QByteArray contentType)
{
    Response r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

Response Response::error(int status, const QString &detail)
{
    return json(status, Json{{"detail", detail.toStdString()}});
}

Response Response::file(const QString &path, QByteArray contentType)
{
    Response r;
    // Only the path is stored; the file is neither opened nor checked at this point.
    r.bodyFile = path;
    r.contentType = std::move(contentType);
    return r;
}

HttpError::HttpError(int status, const QString &detail)
    : std::runtime_error(detail.toStdString()), m_status(status), m_detail(detail.toStdString())
{}

// what() carries a string detail without quotes and any other value as JSON text. The base class
// is initialised first, so detail is still intact when it is read there and is moved only
// afterwards.
HttpError::HttpError(int status, Json detail)
    : std::runtime_error(detail.is_string() ? detail.get<std::string>() : detail.dump()),
      m_status(status), m_detail(std::move(detail))
{}

PathPattern::PathPattern(const QString &pattern)
    : text(pattern), segments(pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts))
{
    // The count ranks competing routes in answer(): "/users/{id}/posts" scores 2.
    literals = int(std::count_if(segments.begin(), segments.end(),
                                 [](const QString &s) { return !s.startsWith(QLatin1Char('{')); }));
}

// Returns an empty map, not nullopt, when a pattern without placeholders matches. Empty segments
// are dropped on both sides, so "/users/7/" fits "/users/{id}" and gives id = "7", whereas
// "/users/7/posts" fails on the segment count.
std::optional<QMap<QString, QString>> PathPattern::match(const QString &path) const
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != segments.size())
        return std::nullopt;
    QMap<QString, QString> params;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &seg = segments[i];
        if (seg.startsWith(QLatin1Char('{')) && seg.endsWith(QLatin1Char('}')))
            params.insert(seg.mid(1, seg.size() - 2), parts[i]);
        else if (seg != parts[i])
            return std::nullopt;
    }
    return params;
}

DevServer::Impl::Impl(DevServer *owner)
    : q(owner), ws(QStringLiteral("devserver"), QWebSocketServer::NonSecureMode)
{
    QObject::connect(&tcp, &QTcpServer::newConnection, q, [this] { acceptConnections(); });
    // A TLS connection is handed out once its handshake is done, after newConnection().
    QObject::connect(&tls, &QTcpServer::pendingConnectionAvailable, q,
                     [this] { acceptConnections(); });
    QObject::connect(&ws, &QWebSocketServer::newConnection, q, [this] { acceptWebSockets(); });
}

void DevServer::Impl::acceptConnections()
{
    // Closed sockets delete themselves and leave null pointers behind, which are cleared here so
    // that the list does not grow with each past connection.
    sockets.removeAll(QPointer<QTcpSocket>());
    // Several connections may be waiting by the time the signal is handled, so the queue is
    // drained.
    while (QTcpSocket *socket = listener().nextPendingConnection()) {
        sockets.append(socket);
        // Small answers go at once, not after the client's delayed acknowledgement.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        new HttpConnection(q, socket);
    }
}

DevServer::Impl::~Impl()
{
    // WebSockets go before the TCP sockets they run over. Entries whose object is already gone are
    // null, and deleting null does nothing.
    for (const auto &socket : std::as_const(webSockets))
        delete socket.data();
    for (const auto &socket : std::as_const(sockets))
        delete socket.data();
    tcp.close();
    tls.close();
}

Response DevServer::Impl::answer(Request &request)
{
    // Scripts are tried in the order they were added, before any route, and each is used up by one
    // request. The response is moved out before erase() invalidates the iterator. The handled
    // signal is not emitted on this path, since no handler runs.
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        if (it->method != request.method)
            continue;
        if (auto params = it->pattern.match(request.path)) {
            request.params = *params;
            Response response = std::move(it->response);
            scripts.erase(it);
            requests.append(request);
            Q_EMIT q->requestReceived(request);
            return response;
        }
    }

    const Route *best = nullptr;
    bool otherMethod = false;
    for (const Route &route : routes) {
        auto params = route.pattern.match(request.path);
        if (!params)
            continue;
        if (route.method != request.method) {
            otherMethod = true;
            continue;
        }
        // For "/users/me", the pattern "/users/me" (2 literals) beats "/users/{id}" (1) whatever
        // their order. On a tie the route registered first stays. The parameters are overwritten
        // along with the choice, so they belong to the winner.
        if (!best || route.pattern.literals > best->pattern.literals) {
            best = &route;
            request.params = *params;
        }
    }
    // Logged before the outcome is known, so requests that end in 404, 405 or a handler error
    // appear too, with the parameters already filled in.
    requests.append(request);
    Q_EMIT q->requestReceived(request);
    if (!best) {
        return otherMethod ? Response::error(405, QStringLiteral("Method Not Allowed"))
                           : Response::error(404, QStringLiteral("Not Found"));
    }
    // Copy: the handler may add routes while it runs.
    const Handler handler = best->handler;
    Response response;
    // The std::exception clause must stay last, because the two types above it derive from it and
    // would otherwise all end as 500. The handled signal follows even when the handler threw.
    try {
        response = handler(request);
    } catch (const HttpError &e) {
        response = Response::json(e.status(), Json{{"detail", e.detailJson()}});
    } catch (const nlohmann::json::exception &e) {
        response = Response::error(422, QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        qWarning("devserver: handler for %s %s failed: %s", request.method.constData(),
                 qPrintable(request.path), e.what());
        response = Response::error(500, QStringLiteral("Internal Server Error"));
    }
    Q_EMIT q->handled(request);
    return response;
}

void DevServer::Impl::dispatch(HttpConnection *connection, Request request)
{
    // The handler and the slots run inside answer() and may bring about the end of the connection;
    // the response is then dropped.
    QPointer<HttpConnection> alive(connection);
    const Response response = answer(request);
    if (alive)
        deliver(connection, response);
}

void DevServer::Impl::deliver(HttpConnection *connection, const Response &response)
{
    if (response.neverAnswer) {
        connection->goSilent();
        return;
    }
    // With holdAtBytes set, the response passes on with its tag, as the pauses happen within the
    // body.
    if (!response.holdTag.isEmpty() && response.holdAtBytes.isEmpty()) {
        Response later = response;
        // release() sends this copy through deliver() again, and with the tag still set it would
        // be parked once more. A delay is kept, so it starts counting at the release.
        later.holdTag.clear();
        held[response.holdTag].append({QPointer<HttpConnection>(connection), later});
        Q_EMIT q->held(response.holdTag);
        return;
    }
    if (response.delay.count() > 0) {
        // With the connection as context object, the timer does not fire into a connection that
        // has been deleted.
        QTimer::singleShot(response.delay, connection,
                           [connection, response] { connection->send(response); });
        return;
    }
    connection->send(response);
}

void DevServer::Impl::pause(HttpConnection *connection, const QString &tag)
{
    // The empty response is a placeholder; the midBody flag makes release() call resumeBody()
    // instead of sending it.
    held[tag].append({QPointer<HttpConnection>(connection), Response{}, true});
    Q_EMIT q->held(tag);
}

bool DevServer::Impl::upgrade(HttpConnection *connection, const Request &upgradeRequest)
{
    // The first registered match wins here; literal segments are not weighed as they are for HTTP
    // routes.
    for (const WsRoute &route : wsRoutes) {
        auto params = route.pattern.match(upgradeRequest.path);
        if (!params)
            continue;
        Request request = upgradeRequest;
        request.params = *params;
        requests.append(request);
        Q_EMIT q->requestReceived(request);
        // Queued before the socket is handed over, because acceptWebSockets() looks the entry up
        // by path.
        pendingUpgrades.append({request, route.handler});
        QTcpSocket *socket = connection->socket();
        // Cuts the HTTP side off so that it no longer reacts to bytes that now belong to the
        // WebSocket server. The socket's own deleteLater connection has the socket as receiver and
        // survives. The connection object is deleted later because its code may still be on the
        // call stack.
        QObject::disconnect(socket, nullptr, connection, nullptr);
        connection->goSilent();
        connection->deleteLater();
        ws.handleConnection(socket);
        return true;
    }
    return false;
}

void DevServer::Impl::acceptWebSockets()
{
    while (ws.hasPendingConnections()) {
        QWebSocket *socket = ws.nextPendingConnection();
        if (!socket)
            break;
        webSockets.removeAll(QPointer<QWebSocket>());
        webSockets.append(socket);
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        const QString path = socket->requestUrl().path();
        // Two waiting upgrades on the same path are taken oldest first. A socket without a waiting
        // entry is closed.
        auto it = std::find_if(pendingUpgrades.begin(), pendingUpgrades.end(),
                               [&](const PendingUpgrade &p) { return p.request.path == path; });
        if (it == pendingUpgrades.end()) {
            socket->close();
            continue;
        }
        // Copied and removed before the handler runs, so the handler can safely cause changes to
        // the list.
        const PendingUpgrade pending = *it;
        pendingUpgrades.erase(it);
        pending.handler(socket, pending.request);
    }
}

DevServer::DevServer(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this))
{
    // Lets requests travel as signal arguments through queued connections.
    qRegisterMetaType<dev::Request>();
}

DevServer::~DevServer() = default;

bool DevServer::listen(quint16 port)
{
    // Port 0 lets the system pick a free port, which port() then reports.
    return d->tcp.listen(QHostAddress::LocalHost, port);
}

bool DevServer::listenSecure(const QSslConfiguration &configuration, quint16 port)
{
    // Switches listener() to the TLS server, and with it port(), the URL schemes and the accept
    // loop.
    d->secure = true;
    d->tls.setSslConfiguration(configuration);
    return d->tls.listen(QHostAddress::LocalHost, port);
}

quint16 DevServer::port() const
{
    return d->listener().serverPort();
}

QUrl DevServer::url() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                    .arg(d->secure ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port()));
}

QUrl DevServer::wsUrl(const QString &path) const
{
    // The path is appended directly after the port, so it must begin with a slash.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(d->secure ? QStringLiteral("wss") : QStringLiteral("ws"))
                    .arg(port())
                    .arg(path));
}

bool DevServer::writeRawFrame(QWebSocket *socket, const QByteArray &frame)
{
    // The connection under a WebSocket is the one accepted from the same peer.
    for (const QPointer<QTcpSocket> &connection : std::as_const(d->sockets)) {
        // The peer's address and port identify the client on both the WebSocket and the TCP socket
        // beneath it. A true result means the bytes were accepted for writing, not that they
        // arrived.
        if (socket && connection && connection->peerPort() == socket->peerPort() &&
            connection->peerAddress() == socket->peerAddress()) {
            return connection->write(frame) == frame.size();
        }
    }
    return false;
}

void DevServer::on(const QByteArray &method, const QString &pathPattern, Handler handler)
{
    for (Impl::Route &route : d->routes) {
        // Patterns are compared as text, so "/a/{x}" and "/a/{y}" are separate routes. Replacing
        // in place keeps the route's position, which decides ties.
        if (route.method == method && route.pattern.text == pathPattern) {
            route.handler = std::move(handler);
            return;
        }
    }
    d->routes.push_back({method, PathPattern(pathPattern), std::move(handler)});
}

void DevServer::onWebSocket(const QString &path, WebSocketHandler handler)
{
    for (Impl::WsRoute &route : d->wsRoutes) {
        if (route.pattern.text == path) {
            route.handler = std::move(handler);
            return;
        }
    }
    d->wsRoutes.push_back({PathPattern(path), std::move(handler)});
}

void DevServer::script(const QByteArray &method, const QString &pathPattern, Response response)
{
    d->scripts.push_back({method, PathPattern(pathPattern), std::move(response)});
}

void DevServer::script(const QByteArray &method, const QString &pathPattern, Response response,
                       int times)
{
    // Zero or a negative count adds nothing.
    for (int i = 0; i < times; ++i)
        script(method, pathPattern, response);
}

void DevServer::clearScripts()
{
    d->scripts.clear();
}

void DevServer::release(const QString &tag)
{
    // Taking the list out first means that a body paused again under the same tag during the loop
    // joins a new list and waits for the next release.
    const QList<Impl::Held> waiting = d->held.take(tag);
    for (const Impl::Held &h : waiting) {
        if (!h.connection)
            continue;
        if (h.midBody)
            h.connection->resumeBody();
        else
            d->deliver(h.connection.data(), h.response);
    }
}

int DevServer::heldCount(const QString &tag) const
{
    // Reading with value() does not create an entry for an unknown tag. Bodies paused midway are
    // counted as well.
    const QList<Impl::Held> waiting = d->held.value(tag);
    return int(std::count_if(waiting.begin(), waiting.end(), [](const Impl::Held &h) {
        return h.connection && h.connection->socket()->state() == QAbstractSocket::ConnectedState;
    }));
}

QList<Request> DevServer::log() const
{
    return d->requests;
}

QList<Request> DevServer::log(const QByteArray &method, const QString &path) const
{
    QList<Request> out;
    for (const Request &r : std::as_const(d->requests)) {
        // The path is compared literally: ask for "/users/7", not "/users/{id}".
        if (r.method == method && r.path == path)
            out.append(r);
    }
    return out;
}

void DevServer::clearLog()
{
    d->requests.clear();
}

int DevServer::openConnections() const
{
    int open = 0;
    // An upgraded connection still counts, since its TCP socket stays in this list.
    for (const auto &s : std::as_const(d->sockets))
        open += s && s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return open;
}

SilentServer::SilentServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // Accepted sockets are children of the server object, so they stay open, unread and
        // unanswered, until it is destroyed.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_accepted;
            m_sockets.append(socket);
        }
    });
    m_server->listen(QHostAddress::LocalHost, 0);
}

SilentServer::~SilentServer() = default;

QUrl SilentServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

QUrl closedPortUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The port must be read before close(), after which serverPort() returns 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace dev
