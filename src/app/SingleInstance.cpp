#include "app/SingleInstance.h"

#include "logging/Log.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace penwick {

namespace {
// Each message is one line of JSON: an array of strings.
constexpr char kTerminator = '\n';
} // namespace

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), m_key(std::move(key)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKey() {
    // The session's private runtime folder when there is one, so each login session (and each
    // test run that gives its own) has its own Penwick; else the user's socket in /tmp.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
        return QDir(runtime).filePath(QStringLiteral("penwick.socket"));
    }
    return QStringLiteral("penwick-%1").arg(::getuid());
}

bool SingleInstance::sendToRunningInstance(const QStringList& arguments, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    QByteArray message =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    message.append(kTerminator);
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    // The running instance answers once it has read the message, so this process does not exit
    // before it was delivered.
    return socket.waitForReadyRead(timeoutMs) && socket.readAll().startsWith("ok");
}

bool SingleInstance::listen() {
    m_server = new QLocalServer(this);
    // Only this user may connect: another account on the machine cannot feed URLs in.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_key)) {
        // A socket left by a process that died: nobody answered on it, so it can go.
        QLocalServer::removeServer(m_key);
        if (!m_server->listen(m_key)) {
            Log::warning(Log::Category::app, QStringLiteral("Single-instance socket unavailable"),
                         {{QStringLiteral("error"), m_server->errorString()}});
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    return true;
}

void SingleInstance::readConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxMessageBytes) {
                Log::warning(Log::Category::app,
                             QStringLiteral("Refused an oversized message from a second start"));
                socket->abort();
                return;
            }
            if (!socket->canReadLine()) {
                return;
            }
            const QByteArray line = socket->readLine(kMaxMessageBytes);
            const QJsonDocument document = QJsonDocument::fromJson(line.trimmed());
            QStringList arguments;
            if (document.isArray()) {
                for (const QJsonValue& value : document.array()) {
                    if (value.isString()) {
                        arguments.append(value.toString());
                    }
                }
            }
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT argumentsReceived(arguments);
        });
    }
}

} // namespace penwick
