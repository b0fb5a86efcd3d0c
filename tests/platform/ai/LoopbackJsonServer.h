#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>

namespace penwick::test {

// An HTTP/1.1 server on 127.0.0.1 for the AI backends' tests: it reads whole requests (headers
// and body), records them, and answers each through a handler. A handler that returns no reply
// holds the request (a slow answer) until release() or until the client gives up, which the
// server counts.
class LoopbackJsonServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        // Names in lower case.
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    using Handler = std::function<std::optional<Reply>(const Request&)>;

    explicit LoopbackJsonServer(Handler handler) : m_handler(std::move(handler)) {
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, this,
                         [this] { accept(); });
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }

    QString base() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    const QList<Request>& requests() const { return m_requests; }
    int heldCount() const { return static_cast<int>(m_held.size()); }
    // Held requests whose client closed the connection before an answer.
    int abandonedCount() const { return m_abandoned; }

    // Answers every held request whose client is still there.
    void release(const Reply& reply) {
        const auto held = std::exchange(m_held, {});
        for (QObject* object : held) {
            auto* socket = static_cast<QTcpSocket*>(object);
            if (socket->state() == QAbstractSocket::ConnectedState) {
                write(socket, reply);
            }
        }
    }

private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) {
                    return;
                }
                Request request = parseHead(buffer->left(end));
                const qsizetype length = request.headers.value("content-length").toLongLong();
                if (buffer->size() < end + 4 + length) {
                    return;
                }
                request.body = buffer->mid(end + 4, length);
                buffer->remove(0, end + 4 + length);
                m_requests.append(request);
                if (const std::optional<Reply> reply = m_handler(request)) {
                    write(socket, *reply);
                } else {
                    m_held.append(socket);
                }
            });
            // Also emitted from the socket's destructor: compared as a plain object address.
            QObject* const self = socket;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, self] {
                for (qsizetype i = 0; i < m_held.size(); ++i) {
                    if (m_held.at(i) == self) {
                        m_held.removeAt(i);
                        ++m_abandoned;
                        break;
                    }
                }
                self->deleteLater();
            });
        }
    }

    static Request parseHead(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0) {
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                       lines.at(i).mid(colon + 1).trimmed());
            }
        }
        return request;
    }

    static void write(QTcpSocket* socket, const Reply& reply) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        if (!reply.contentType.isEmpty()) {
            out += "Content-Type: " + reply.contentType + "\r\n";
        }
        for (const auto& [name, value] : reply.headers) {
            out += name + ": " + value + "\r\n";
        }
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        socket->write(out + reply.body);
        socket->disconnectFromHost();
    }

    Handler m_handler;
    QList<Request> m_requests;
    // Held requests' sockets; a socket leaves the list when it disconnects.
    QList<QObject*> m_held;
    int m_abandoned = 0;
    // Last, so it goes first: its sockets report their end while the lists above still exist.
    QTcpServer m_server;
};

} // namespace penwick::test
