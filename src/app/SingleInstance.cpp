#include "app/SingleInstance.h"

#include "logging/Log.h"
#include "model/WorkspaceManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace penwick {

namespace {

// Whether `socket` lies in a folder that only this user can enter (the session's runtime
// folder is one), so that no other account can reach it whatever its own mode.
bool inPrivateFolder(const QString& socket) {
    if (!socket.contains(QLatin1Char('/')))
        return false;
    struct stat folder {};
    if (::stat(QFile::encodeName(QFileInfo(socket).absolutePath()).constData(), &folder) != 0)
        return false;
    return S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid() &&
           (folder.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Each message is one line of JSON: an array of strings.
constexpr char kTerminator = '\n';
// How often a later start looks again while the instance is still starting up.
constexpr int kRetryMs = 50;
// How long a holder that ended a hand-over unanswered is given to let go of the lock.
constexpr int kLetGoMs = 250;
} // namespace

SingleInstance::SingleInstance(Place place, QObject* parent)
    : QObject(parent), m_place(std::move(place)) {}

SingleInstance::~SingleInstance() {
    if (m_lockFd >= 0)
        ::close(m_lockFd); // lets go of the lock
}

QString SingleInstance::socketFor(const QString& dataFolder, const QString& runtimeFolder) {
    // Named after the data folder, so instances on different data never meet on one socket.
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash((canonical.isEmpty() ? dataFolder : canonical).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(12);
    const QString name = QStringLiteral("penwick-%1.socket").arg(QString::fromLatin1(hash));
    if (!runtimeFolder.isEmpty() && QDir(runtimeFolder).exists())
        return QDir(runtimeFolder).filePath(name);
    return QStringLiteral("penwick-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

SingleInstance::Place SingleInstance::defaultPlace() {
    const QString data = WorkspaceManager::storeDirectory();
    return {data, socketFor(data, qEnvironmentVariable("XDG_RUNTIME_DIR"))};
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& arguments, int timeoutMs) {
    return reach(arguments, timeoutMs, true);
}

SingleInstance::Outcome SingleInstance::handOver(const QStringList& arguments, int timeoutMs) {
    return reach(arguments, timeoutMs, false);
}

SingleInstance::Outcome SingleInstance::reach(const QStringList& arguments, int timeoutMs,
                                              bool mayRun) {
    const QDeadlineTimer deadline(timeoutMs);
    std::optional<Holder> holder;
    while (true) {
        if (!mayRun) {
            if (!heldByAnother())
                return Outcome::noneRunning;
        } else if (tryLock()) {
            listen();
            writeHolder();
            return Outcome::running;
        }
        if (m_lockUnavailable) {
            // No lock can be had here (a folder that cannot be written): run as before, alone.
            listen();
            return Outcome::running;
        }
        // Another process holds the data folder; once it has said where it listens, it is
        // asked to take the arguments.
        holder = readHolder();
        if (holder) {
            const Answer answer =
                ask(*holder, arguments, int(qMax<qint64>(200, deadline.remainingTime())));
            if (answer == Answer::taken)
                return Outcome::handedOver;
            // Sent again, a request the holder may still act on would be done twice.
            if (answer == Answer::noAnswer)
                break;
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(kRetryMs);
    }
    if (holder)
        m_holder = holder->processId;
    Log::error(Log::Category::app,
               QStringLiteral("Another Penwick holds the data folder and does not answer"),
               {{QStringLiteral("pid"),
                 holder ? QString::number(holder->processId) : QStringLiteral("unknown")}});
    return Outcome::unreachable;
}

SingleInstance::Answer SingleInstance::ask(const Holder& holder, const QStringList& arguments,
                                           int timeoutMs) const {
    Answer answer = Answer::notThere;
    if (!holder.busName.isEmpty() && m_busHandOver)
        answer = m_busHandOver(holder.busName, holder.processId, arguments, timeoutMs);
    // Sent another way, a request the holder may still act on would be done twice.
    if (answer == Answer::notThere && !holder.socket.isEmpty())
        answer = sendToSocket(holder.socket, arguments, timeoutMs);
    // A holder that ended (it quit, or was ended) without an answer did not act on it: the start
    // goes on as beside none.
    if (answer == Answer::ended)
        return letsGo(holder.processId) ? Answer::notThere : Answer::noAnswer;
    return answer;
}

bool SingleInstance::letsGo(qint64 processId) const {
    // A process ending lets go of its connections and its lock together.
    const QDeadlineTimer deadline(kLetGoMs);
    while (true) {
        if (!heldByAnother())
            return true;
        const std::optional<Holder> holder = readHolder();
        if (holder && holder->processId != processId)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
}

bool SingleInstance::tryLock() {
    if (m_lockFd >= 0)
        return true;
    QDir().mkpath(m_place.dataFolder);
    const QByteArray path = QFile::encodeName(QDir(m_place.dataFolder).filePath(kLockFileName));
    // Close-on-exec: a restart that replaces this process lets go of it for the new image.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::warning(Log::Category::app,
                     QStringLiteral("The data folder's lock cannot be opened — not checking for "
                                    "another Penwick on it"),
                     {{QStringLiteral("error"), QString::fromLocal8Bit(std::strerror(errno))}});
        m_lockUnavailable = true;
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

bool SingleInstance::heldByAnother() const {
    const QByteArray path = QFile::encodeName(QDir(m_place.dataFolder).filePath(kLockFileName));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Tried shared and let go at once: a start that may run is kept out no longer than this.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

std::optional<SingleInstance::Holder> SingleInstance::readHolder() const {
    QFile file(QDir(m_place.dataFolder).filePath(kLockFileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The holder may be writing it right now: an incomplete text reads as nothing yet.
    const QJsonObject object = QJsonDocument::fromJson(file.read(4096)).object();
    Holder holder;
    holder.processId = object.value(QStringLiteral("pid")).toInteger();
    holder.socket = object.value(QStringLiteral("socket")).toString();
    holder.busName = object.value(QStringLiteral("bus")).toString();
    if (holder.processId <= 0 || (holder.socket.isEmpty() && holder.busName.isEmpty()))
        return std::nullopt;
    return holder;
}

void SingleInstance::writeHolder() {
    if (m_lockFd < 0)
        return;
    QJsonObject object{{QStringLiteral("pid"), qint64(QCoreApplication::applicationPid())}};
    if (m_server && m_server->isListening())
        object.insert(QStringLiteral("socket"), m_server->fullServerName());
    if (!m_busName.isEmpty())
        object.insert(QStringLiteral("bus"), m_busName);
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // The same file, never a new one: the lock belongs to this file's descriptor.
    if (::ftruncate(m_lockFd, 0) != 0 ||
        ::pwrite(m_lockFd, text.constData(), size_t(text.size()), 0) != text.size()) {
        Log::warning(Log::Category::app, QStringLiteral("The data folder's lock cannot be written"),
                     {{QStringLiteral("error"), QString::fromLocal8Bit(std::strerror(errno))}});
    }
}

void SingleInstance::setBusName(const QString& busName) {
    m_busName = busName;
    writeHolder();
}

SingleInstance::Answer SingleInstance::sendToSocket(const QString& socketName,
                                                    const QStringList& arguments, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(timeoutMs)) {
        return Answer::notThere;
    }
    QByteArray message =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    message.append(kTerminator);
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return Answer::notThere;
    }
    // The running instance answers once it has read the message, so this process does not exit
    // before it was delivered.
    if (socket.waitForReadyRead(timeoutMs))
        return socket.readAll().startsWith("ok") ? Answer::taken : Answer::noAnswer;
    return socket.state() == QLocalSocket::UnconnectedState ? Answer::ended : Answer::noAnswer;
}

bool SingleInstance::listen() {
    m_server = new QLocalServer(this);
    // Only this user may connect: another account on the machine cannot feed URLs in. A private
    // folder keeps the others out already; elsewhere the socket itself is made for this user
    // alone, which costs Qt a folder of its own made and removed (milliseconds before the window
    // shows).
    if (!inPrivateFolder(m_place.socket))
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_place.socket)) {
        // A socket left by a process that died: this process holds the data folder (or runs
        // without its lock), so nobody answers on it and it can go.
        QLocalServer::removeServer(m_place.socket);
        if (!m_server->listen(m_place.socket)) {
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
            if (isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::argumentsReceived)))
                Q_EMIT argumentsReceived(arguments);
            else
                m_unheard.append(arguments);
        });
    }
}

void SingleInstance::connectNotify(const QMetaMethod& signal) {
    if (signal != QMetaMethod::fromSignal(&SingleInstance::argumentsReceived) ||
        m_unheard.isEmpty())
        return;
    // Queued: the listener is being connected right now, and may not be whole yet.
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (const QStringList& arguments : std::exchange(m_unheard, {}))
                Q_EMIT argumentsReceived(arguments);
        },
        Qt::QueuedConnection);
}

} // namespace penwick
