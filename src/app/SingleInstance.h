#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace penwick {

// One Penwick per user session. The first process listens on a local socket that only its own
// user may open; a later start hands its arguments (among them any "penwick:" URL) to it and
// exits, so the local store is never opened twice.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // A message larger than this is refused: arguments are a few URLs at most.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;

    // `key` names the socket; the default is per user (and per XDG runtime folder).
    explicit SingleInstance(QString key = defaultKey(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultKey();

    // Sends `arguments` to a running instance; true when one took them, and this process should
    // exit. Waits at most `timeoutMs` for the running one to answer.
    bool sendToRunningInstance(const QStringList& arguments, int timeoutMs = 2000) const;
    // Starts listening for later starts; false when the socket cannot be made (then every start
    // runs on its own, as before).
    bool listen();

Q_SIGNALS:
    // A later start's arguments, in the order given on its command line.
    void argumentsReceived(const QStringList& arguments);

private:
    void readConnection();

    QString m_key;
    QLocalServer* m_server = nullptr;
};

} // namespace penwick
