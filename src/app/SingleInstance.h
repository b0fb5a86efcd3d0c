#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QLocalServer;

namespace penwick {

// One Penwick per data folder. The first process takes the lock file in the data folder (held
// for as long as it runs; the system lets go of it when the process ends, however it ends),
// listens on a local socket that only its own user may open and writes where it listens into
// the lock. A later start on the same data, from whatever session or runtime folder, hands its
// arguments (commands, "penwick:" links) to it and exits, so the library is never opened twice.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // A message larger than this is refused: arguments are a few URLs at most.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    static inline const QString kLockFileName = QStringLiteral("penwick.lock");

    struct Place {
        // Where the library lives; the lock file goes there.
        QString dataFolder;
        // The socket this process listens on when it becomes the instance.
        QString socket;
    };
    // The library's folder, and a socket for it in the session's private runtime folder (or the
    // user's in /tmp without one).
    static Place defaultPlace();
    // The socket for `dataFolder` in `runtimeFolder` (empty: none).
    static QString socketFor(const QString& dataFolder, const QString& runtimeFolder);

    enum class Outcome {
        // This process is the instance now.
        running,
        // The running instance took the arguments: this process should exit.
        handedOver,
        // An instance holds the data folder but did not take them: this process must not run.
        unreachable,
        // Only from handOver: no instance holds the data folder, and this process did not
        // become it.
        noneRunning,
    };

    // How a hand-over went.
    enum class Answer {
        taken,
        // Not this process's peer there (or no bus, nobody on the socket): another way is tried.
        notThere,
        // Asked, but no answer in time: it may still act on it, so it is not asked again.
        noAnswer,
        // Asked, and it closed the connection (or left the bus) without an answer: ended, when
        // it lets go of the data folder too, without acting on it; no answer otherwise.
        ended,
    };
    // Tries a hand-over through the session bus to the instance that published `busName` and
    // runs as process `processId`, waiting at most `timeoutMs`.
    using BusHandOver = std::function<Answer(const QString& busName, qint64 processId,
                                             const QStringList& arguments, int timeoutMs)>;

    explicit SingleInstance(Place place, QObject* parent = nullptr);
    ~SingleInstance() override;

    void setBusHandOver(BusHandOver handOver) { m_busHandOver = std::move(handOver); }

    // Hands `arguments` to the instance running on the data folder, or makes this process that
    // instance. An instance that is starting up (or busy) is waited for, at most `timeoutMs`.
    Outcome claim(const QStringList& arguments, int timeoutMs = 10000);
    // Hands `arguments` to the instance running on the data folder, as claim does, for a process
    // that cannot run (no display): it never takes the lock, so it keeps out no start that can.
    Outcome handOver(const QStringList& arguments, int timeoutMs = 10000);
    // After an unreachable outcome: the process holding the data folder, when it said.
    std::optional<qint64> holderProcessId() const { return m_holder; }
    // Once running: the name this instance answers to on the session bus, for later starts.
    void setBusName(const QString& busName);

Q_SIGNALS:
    // A later start's arguments, in the order given on its command line. Those that came before
    // anything listened (the program still starting) go to the first listener, in their order,
    // from the next turn of the loop.
    void argumentsReceived(const QStringList& arguments);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    struct Holder {
        qint64 processId = 0;
        QString socket;
        QString busName;
    };
    // Sends `arguments` to whoever listens on `socket`, waiting at most `timeoutMs` for its
    // answer: taken, nobody there, sent without an answer, or the connection closed unanswered
    // (the same as on the bus).
    static Answer sendToSocket(const QString& socket, const QStringList& arguments, int timeoutMs);
    Outcome reach(const QStringList& arguments, int timeoutMs, bool mayRun);
    // The bus, then the socket: taken, not there, or no answer (never ended).
    Answer ask(const Holder& holder, const QStringList& arguments, int timeoutMs) const;
    bool letsGo(qint64 processId) const;
    bool tryLock();
    bool heldByAnother() const;
    std::optional<Holder> readHolder() const;
    void writeHolder();
    bool listen();
    void readConnection();

    Place m_place;
    int m_lockFd = -1;
    // The lock file cannot be opened (a folder that cannot be written).
    bool m_lockUnavailable = false;
    QString m_busName;
    QLocalServer* m_server = nullptr;
    BusHandOver m_busHandOver;
    std::optional<qint64> m_holder;
    // Arguments received before anything listened.
    QList<QStringList> m_unheard;
};

} // namespace penwick
