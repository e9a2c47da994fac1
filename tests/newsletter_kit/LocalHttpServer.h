/*
 * Lets network tests run against a loopback server whose answers they script per path. Incoming
 * bytes are buffered per socket until the header ends, the target is recorded, and the path either
 * gets its Response at once or joins a queue of held requests that releaseOne answers oldest
 * first. Every answer says Connection: close and disconnects, so each request takes its own
 * connection. Paths without a Response get a plain-text 404.
 */
#pragma once

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

// A small HTTP/1.0 server on 127.0.0.1 for tests. Each path answers with fixed bytes, or is held
// until the test releases it, so that tests can see how many requests run at once.
class LocalHttpServer : public QObject
{
public:
    struct Response
    {
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        int status = 200;
        qint64 declaredLength = -1; // a Content-Length larger than the body, for truncated answers
    };

    // listen takes a free port on the loopback address, which url reads back, so each server has
    // its own port.
    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Drains all pending connections, since several may queue before the slot runs; each
            // socket deletes itself once it is disconnected.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery));
    }

    void setResponse(const QString &path, const Response &response) { m_responses.insert(path, response); }
    void hold(const QString &path) { m_held.insert(path); }

    // Answers the oldest held request; false when none waits.
    bool releaseOne()
    {
        while (!m_waiting.isEmpty()) {
            // Entries whose socket is already gone are dropped, so a client that hung up does not
            // count as released.
            auto [socket, path] = m_waiting.takeFirst();
            if (socket) {
                answer(socket, path);
                return true;
            }
        }
        return false;
    }

    int waitingCount() const { return int(m_waiting.size()); }
    // Request targets (path and query) in arrival order.
    QStringList requests() const { return m_requests; }

private:
    void read(QTcpSocket *socket)
    {
        // A request may arrive in pieces: bytes collect until the blank line ending the header,
        // and any body is ignored.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The target is the second word of the request line, so "GET /lookup?id=1 HTTP/1.0" gives
        // "/lookup?id=1"; a line without one falls back to "/".
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(socket);
        const QString target =
            requestLine.value(1).isEmpty() ? QStringLiteral("/") : QString::fromLatin1(requestLine.value(1));
        m_requests.append(target);
        // Held and scripted paths match on the path alone, so the query never selects an answer,
        // while requests() still records it.
        const QString path = QUrl(target).path();
        if (m_held.contains(path))
            m_waiting.append({QPointer<QTcpSocket>(socket), path});
        else
            answer(socket, path);
    }

    void answer(QTcpSocket *socket, const QString &path)
    {
        const Response response = m_responses.value(path, Response{"not found", "text/plain", 404});
        QByteArray head = "HTTP/1.0 " + QByteArray::number(response.status) + " Status\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        head += "Content-Length: " +
                QByteArray::number(response.declaredLength >= 0 ? response.declaredLength
                                                                : response.body.size()) +
                "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head + response.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Response> m_responses;
    QSet<QString> m_held;
    // Held requests in arrival order; the QPointer turns null once the socket deletes itself after
    // disconnecting.
    QList<std::pair<QPointer<QTcpSocket>, QString>> m_waiting;
    // Header bytes received so far per socket, removed once the header is complete.
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requests;
};
