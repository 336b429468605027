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

class QWebSocket;

namespace dev {

using Json = nlohmann::ordered_json;

// One request as it reached the server; tests assert on these through DevServer::log().
struct Request {
    QByteArray method;
    QString path;   // decoded path, no query
    QUrlQuery query; // keeps the order the client wrote
    QList<std::pair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;
    QMap<QString, QString> params; // values of "{name}" segments of the matched route

    [[nodiscard]] QByteArray header(const QByteArray &name) const; // case-insensitive, "" if absent
    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
    [[nodiscard]] Json json() const; // throws on a body that is not JSON
};

// An answer, or a scripted misbehaviour.
struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QString bodyFile; // when set, the file's bytes are streamed as the body

    std::chrono::milliseconds delay{0}; // wait this long before answering
    QString holdTag;            // keep the answer until release(holdTag)
    bool closeWithoutAnswer = false; // drop the connection, write nothing
    bool neverAnswer = false;        // keep the connection open and silent

    static Response json(int status, const Json &body);
    static Response json(const Json &body) { return json(200, body); }
    static Response raw(int status, QByteArray body, QByteArray contentType = "text/plain");
    static Response error(int status, const QString &detail); // {"detail": detail}
};

using Handler = std::function<Response(const Request &)>;
using WebSocketHandler = std::function<void(QWebSocket *socket, const Request &upgrade)>;

// The development backend on 127.0.0.1. Linked into tests (port 0) or run as the demo executable.
class DevServer : public QObject {
    Q_OBJECT
public:
    explicit DevServer(QObject *parent = nullptr);
    ~DevServer() override;

    bool listen(quint16 port = 0);
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QUrl url() const; // "http://127.0.0.1:<port>"

    // Routes: the path may hold "{name}" segments. A later route for the same method and
    // pattern replaces the earlier one. Unrouted requests get 404 {"detail": "Not Found"}.
    void on(const QByteArray &method, const QString &pathPattern, Handler handler);
    void onWebSocket(const QString &path, WebSocketHandler handler);

    // One-shot answers that win over the routes, used in order for matching requests.
    void script(const QByteArray &method, const QString &pathPattern, Response response);
    void clearScripts();

    // Sends every answer held under the tag.
    void release(const QString &tag);

    [[nodiscard]] QList<Request> log() const;
    [[nodiscard]] QList<Request> log(const QByteArray &method, const QString &path) const;
    void clearLog();

Q_SIGNALS:
    void requestReceived(const dev::Request &request);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dev
