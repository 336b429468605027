#pragma once

#include "dev_server.h"

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace dev {

// One client connection: reads HTTP/1.1 requests one at a time and writes scripted answers.
// It lives as a child of its socket, so a late answer to a client that left finds nothing.
class HttpConnection final : public QObject {
public:
    HttpConnection(DevServer *server, QTcpSocket *socket);

    // Writes the answer now (delays and holds are resolved by the server before this).
    void send(const Response &response);
    // Goes on with a body stopped at one of Response::holdAtBytes.
    void resumeBody();
    // From now on the connection reads nothing and writes nothing.
    void goSilent();
    [[nodiscard]] QTcpSocket *socket() const { return m_socket; }

private:
    enum class State { Reading, Waiting, Writing, Silent };

    void processInput();
    // Returns false while the request is not complete yet.
    bool takeRequest(Request &request, bool &malformed);
    // Moves arrived body bytes to the spool file; true once the whole body is there.
    bool spoolBody();
    void refuse(int status, const QString &detail);
    void pumpBody();
    void pumpEndless();
    void finishAnswer();
    // The head goes out with the first bytes of the body, in one segment.
    bool writeOut(const QByteArray &bytes); // false when the socket refused it
    void flushHead();

    DevServer *m_server;
    QTcpSocket *m_socket;
    State m_state = State::Reading;
    QByteArray m_buffer;
    // A large body on its way to disk: the request it belongs to and the bytes still to come.
    std::optional<Request> m_spooled;
    qint64 m_spoolLeft = 0;
    bool m_closeAfterAnswer = false;

    std::unique_ptr<QIODevice> m_body;
    qint64 m_bodyLeft = 0;
    qint64 m_bodySent = 0;
    qint64 m_closeAfterBytes = -1;
    qint64 m_chunkBytes = 0;
    std::chrono::milliseconds m_chunkInterval{0};
    bool m_pumpQueued = false;
    QByteArray m_endlessChunk; // set: the body is this chunk for ever
    QByteArray m_head;         // the answer's head, until the body's first bytes go
    bool m_chunked = false;
    // Where the body stops next until release(m_holdTag), in order.
    QList<qint64> m_holdAt;
    QString m_holdTag;
    bool m_paused = false;
};

} // namespace dev
