#pragma once

// An HTTP/1.1 server on 127.0.0.1 only, standing in for a hosted service: it reads whole requests
// (headers and body), records them, and answers each through a handler or from a table of canned
// replies by target. A handler that returns no reply holds the request (a slow answer) until
// release() or until the client gives up, which the server counts. A reply can be cut off after
// some of its body, as a dropped connection leaves it. Plain HTTP, or HTTPS when given a TLS
// configuration.

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>

namespace penwick::test {

class LoopbackHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QByteArray host;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray path() const { return target.split('?').value(0); }
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };
    struct Reply {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Sends the headers (with the whole length) and this many body bytes, then closes.
        qsizetype cutAfter = -1;
        static Reply json(int status, const QJsonObject& object) {
            return {.status = status, .body = QJsonDocument(object).toJson(QJsonDocument::Compact)};
        }
        static Reply jsonArray(const QJsonDocument& document) {
            return {.body = document.toJson(QJsonDocument::Compact)};
        }
    };
    using Handler = std::function<std::optional<Reply>(const Request&)>;
    // Whether a connection ends after each reply or carries the client's next requests.
    enum class Connection { close, keepAlive };

    explicit LoopbackHttpServer(Handler handler, Connection connection = Connection::close)
        : m_handler(std::move(handler)), m_connection(connection) {
        listen(std::make_unique<QTcpServer>());
    }
    // Answers from the table of route(); a target not in it is missing (404).
    explicit LoopbackHttpServer(std::optional<QSslConfiguration> tls = std::nullopt) {
        m_handler = [this](const Request& request) {
            return m_routes.value(request.target, Reply{404, "text/plain", "missing", {}});
        };
        if (!tls) {
            listen(std::make_unique<QTcpServer>());
            return;
        }
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        m_tls = true;
        listen(std::move(server));
    }

    quint16 port() const { return m_server->serverPort(); }
    QString base() const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(port());
    }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    void route(const QByteArray& target, Reply reply) { m_routes[target] = std::move(reply); }
    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    int heldCount() const { return static_cast<int>(m_held.size()); }
    // Held requests whose client closed the connection before an answer.
    int abandonedCount() const { return m_abandoned; }

    // Answers every held request whose client is still there.
    void release(const Reply& reply) {
        const auto held = std::exchange(m_held, {});
        for (QObject* object : held) {
            auto* socket = static_cast<QTcpSocket*>(object);
            if (socket->state() == QAbstractSocket::ConnectedState)
                write(socket, reply);
        }
    }

private:
    void listen(std::unique_ptr<QTcpServer> server) {
        m_server = std::move(server);
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
                         [this] { accept(); });
        m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
    }

    void accept() {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket, buffer] { read(socket, *buffer); });
            // Also emitted from the socket's destructor: compared as a plain object address.
            QObject* const self = socket;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, self] {
                if (m_held.removeOne(self))
                    ++m_abandoned;
                self->deleteLater();
            });
        }
    }

    // Answers each whole request the buffer holds; a part of one waits for the rest.
    void read(QTcpSocket* socket, QByteArray& buffer) {
        buffer.append(socket->readAll());
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request = parseHead(buffer.left(end));
            const qsizetype length = request.headers.value("content-length").toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            m_requests.append(request);
            if (const std::optional<Reply> reply = m_handler(request))
                write(socket, *reply);
            else
                m_held.append(socket);
            if (m_connection == Connection::close)
                return;
        }
    }

    static Request parseHead(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0) {
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                       lines.at(i).mid(colon + 1).trimmed());
            }
        }
        request.host = request.headers.value("host");
        return request;
    }

    void write(QTcpSocket* socket, const Reply& reply) const {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        if (!reply.contentType.isEmpty())
            out += "Content-Type: " + reply.contentType + "\r\n";
        for (const auto& [name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        const bool cut = reply.cutAfter >= 0;
        if (cut || m_connection == Connection::close)
            out += "Connection: close\r\n";
        out += "\r\n";
        socket->write(out + (cut ? reply.body.left(reply.cutAfter) : reply.body));
        if (cut || m_connection == Connection::close) {
            socket->flush();
            socket->disconnectFromHost();
        }
    }

    Handler m_handler;
    Connection m_connection = Connection::close;
    bool m_tls = false;
    QMap<QByteArray, Reply> m_routes;
    QList<Request> m_requests;
    // Held requests' sockets; a socket leaves the list when it disconnects.
    QList<QObject*> m_held;
    int m_abandoned = 0;
    // Last, so it goes first: its sockets report their end while the lists above still exist.
    std::unique_ptr<QTcpServer> m_server;
};

} // namespace penwick::test
