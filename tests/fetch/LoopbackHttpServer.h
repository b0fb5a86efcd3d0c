#pragma once

#include <QByteArray>
#include <QHostAddress>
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

// A plain HTTP/1.1 server on 127.0.0.1 only, answering each request from a table of canned
// responses by path and recording what it was asked.
class LoopbackHttpServer : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray contentType = "image/png";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // The connection is closed after the body although Content-Length announced more.
        bool cutShort = false;
    };
    struct Request {
        QByteArray path;
        QByteArray host;
    };

    // Plain HTTP, or HTTPS with `tls` when given.
    explicit LoopbackHttpServer(std::optional<QSslConfiguration> tls = std::nullopt) {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            server->setSslConfiguration(*tls);
            m_server = std::move(server);
            m_tls = true;
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
                         [this] { accept(); });
        m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
    }

    quint16 port() const { return m_server->serverPort(); }
    QString base() const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(port());
    }
    void route(const QByteArray& path, Reply reply) { m_routes[path] = std::move(reply); }
    const QList<Request>& requests() const { return m_requests; }

private:
    void accept() {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) {
                    return;
                }
                respond(socket, buffer->left(end));
                buffer->clear();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void respond(QTcpSocket* socket, const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        Request request;
        request.path = lines.value(0).split(' ').value(1);
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("host:")) {
                request.host = line.mid(5).trimmed();
            }
        }
        m_requests.append(request);
        const Reply reply = m_routes.value(request.path, Reply{404, "text/plain", "missing", {}});
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        if (!reply.contentType.isEmpty()) {
            out += "Content-Type: " + reply.contentType + "\r\n";
        }
        for (const auto& [k, v] : reply.headers) {
            out += k + ": " + v + "\r\n";
        }
        const qsizetype announced = reply.cutShort ? reply.body.size() * 2 + 1 : reply.body.size();
        out += "Content-Length: " + QByteArray::number(announced) + "\r\n";
        out += "Connection: close\r\n\r\n";
        socket->write(out);
        socket->write(reply.body);
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QMap<QByteArray, Reply> m_routes;
    QList<Request> m_requests;
};

} // namespace penwick::test
