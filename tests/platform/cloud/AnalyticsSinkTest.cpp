#include "platform/cloud/AnalyticsSink.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

namespace penwick::test {
namespace {

QJsonArray batchOf(std::initializer_list<const char*> types) {
    QJsonArray batch;
    for (const char* type : types)
        batch.append(QJsonObject{{"event_type", type}});
    return batch;
}

TEST(JsonLinesAnalyticsSink, AppendsOneLinePerEventAndRotatesAtItsLimit) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Analytics/events.jsonl";
    JsonLinesAnalyticsSink sink(path, 200);
    std::optional<bool> result;
    sink.upload(batchOf({"A", "B"}), [&](bool ok) { result = ok; });
    ASSERT_EQ(result, true);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object()["event_type"].toString(), "B");
    file.close();
    // Events hold the user's e-mail address: nobody else may read them.
    const auto othersMay = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeGroup |
                           QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(path) & othersMay);
    EXPECT_FALSE(QFile::permissions(dir.path() + "/Analytics") & othersMay);

    for (int i = 0; i < 10; ++i)
        sink.upload(batchOf({"Padding event"}), [](bool) {});
    EXPECT_TRUE(QFile::exists(path + ".1"));
    EXPECT_LE(QFile(path).size(), 200);
}

TEST(HttpsAnalyticsSink, AcceptsOnlyHttpsOrLoopbackEndpoints) {
    struct Case {
        const char* url;
        bool accepted;
    };
    for (const Case& c :
         {Case{"https://analytics.example.com/2/httpapi", true},
          Case{"http://127.0.0.1:8080/batch", true}, Case{"http://[::1]:8080/batch", true},
          Case{"http://analytics.example.com/batch", false}, Case{"ftp://127.0.0.1/batch", false},
          Case{"", false}})
        EXPECT_EQ(HttpsAnalyticsSink::isAcceptableEndpoint(QUrl(c.url)), c.accepted) << c.url;
}

// A one-request HTTP server on loopback answering with `status`.
class LoopbackServer {
public:
    explicit LoopbackServer(int status) {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, status] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, status] {
                m_request += socket->readAll();
                const qsizetype headerEnd = m_request.indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                const QByteArray lengthLine =
                    m_request.mid(m_request.toLower().indexOf("content-length:") + 15);
                const int length = lengthLine.left(lengthLine.indexOf("\r\n")).trimmed().toInt();
                if (m_request.size() - headerEnd - 4 < length)
                    return;
                body = m_request.mid(headerEnd + 4, length);
                socket->write("HTTP/1.1 " + QByteArray::number(status) +
                              " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/batch").arg(m_server.serverPort()));
    }
    QByteArray body;

private:
    QTcpServer m_server;
    QByteArray m_request;
};

std::optional<bool> uploadTo(const QUrl& url, const QJsonArray& batch) {
    HttpsAnalyticsSink sink({url, QStringLiteral("0123456789abcdef0123456789abcdef")});
    std::optional<bool> result;
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit); // a safety net, not a wait
    sink.upload(batch, [&](bool ok) {
        result = ok;
        loop.quit();
    });
    loop.exec();
    return result;
}

TEST(HttpsAnalyticsSink, PostsTheBatchWithTheKeyAndReportsTheStatus) {
    LoopbackServer accepting(200);
    EXPECT_EQ(uploadTo(accepting.url(), batchOf({"A"})), true);
    const QJsonObject body = QJsonDocument::fromJson(accepting.body).object();
    EXPECT_EQ(body["api_key"].toString(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(body["events"].toArray().size(), 1);

    LoopbackServer refusing(503);
    EXPECT_EQ(uploadTo(refusing.url(), batchOf({"A"})), false);
}

} // namespace
} // namespace penwick::test
