#pragma once

#include "dev_server.h"

#include <QPointer>
#include <QSslServer>
#include <QTcpServer>
#include <QWebSocketServer>

#include <optional>
#include <vector>

namespace dev {

class HttpConnection;

// A path pattern split into segments; "{name}" segments match any one segment.
struct PathPattern {
    QString text;
    QStringList segments;
    int literals = 0;

    explicit PathPattern(const QString &pattern);
    [[nodiscard]] std::optional<QMap<QString, QString>> match(const QString &path) const;
};

struct DevServer::Impl {
    struct Route {
        QByteArray method;
        PathPattern pattern;
        Handler handler;
    };
    struct WsRoute {
        PathPattern pattern;
        WebSocketHandler handler;
    };
    struct Script {
        QByteArray method;
        PathPattern pattern;
        Response response;
    };
    struct Held {
        QPointer<HttpConnection> connection;
        Response response;
        bool midBody = false; // the answer is under way: release sends the rest of its body
    };
    struct PendingUpgrade {
        Request request;
        WebSocketHandler handler;
    };

    explicit Impl(DevServer *owner);
    ~Impl();

    void dispatch(HttpConnection *connection, Request request);
    void deliver(HttpConnection *connection, const Response &response);
    // The connection has sent part of a body and waits for release(tag) to send the rest.
    void pause(HttpConnection *connection, const QString &tag);
    // Hands an upgrade on a WebSocket route to the WebSocket server; false when none matches.
    bool upgrade(HttpConnection *connection, const Request &request);
    void acceptWebSockets();
    [[nodiscard]] Response answer(Request &request);

    // The server that listens: plain, or TLS once listenSecure() chose it.
    [[nodiscard]] QTcpServer &listener() { return secure ? tls : tcp; }
    void acceptConnections();

    DevServer *q;
    QTcpServer tcp;
    QSslServer tls;
    bool secure = false;
    QWebSocketServer ws;
    std::vector<Route> routes;
    std::vector<WsRoute> wsRoutes;
    std::vector<Script> scripts;
    QMap<QString, QList<Held>> held;
    QList<PendingUpgrade> pendingUpgrades;
    QList<QPointer<QTcpSocket>> sockets;
    QList<QPointer<QWebSocket>> webSockets;
    QList<Request> requests;
};

} // namespace dev
