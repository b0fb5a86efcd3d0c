#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

namespace penwick::test {

// An HTTP/1.1 server on 127.0.0.1 standing in for a hosted service: it reads whole requests,
// records them and answers each through a handler. A reply can be cut off after a number of
// body bytes, as a dropped connection would leave it.
class LoopbackHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray target;                    // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray path() const { return target.split('?').value(0); }
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        // Sends the headers (with the full length) and this many body bytes, then closes.
        qsizetype cutAfter = -1;
        QList<QPair<QByteArray, QByteArray>> headers;
        static Reply json(int status, const QJsonObject& object) {
            return {status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
        }
        static Reply jsonArray(const QJsonDocument& document) {
            return {200, document.toJson(QJsonDocument::Compact)};
        }
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, this,
                         [this] { accept(); });
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }

    QString base() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    QString hostAndPort() const {
        return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
    }
    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                for (;;) {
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
                    write(socket, m_handler(request));
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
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
        return request;
    }

    static void write(QTcpSocket* socket, const Reply& reply) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        out += "Content-Type: application/json\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        for (const auto& [name, value] : reply.headers) {
            out += name + ": " + value + "\r\n";
        }
        if (reply.cutAfter >= 0) {
            out += "Connection: close\r\n\r\n";
            socket->write(out + reply.body.left(reply.cutAfter));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        out += "\r\n";
        socket->write(out + reply.body);
    }

    Handler m_handler;
    QList<Request> m_requests;
    QTcpServer m_server;
};

} // namespace penwick::test
