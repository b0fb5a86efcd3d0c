#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace penwick {

// Turns SIGTERM, SIGINT and SIGHUP into the program's orderly quit (QCoreApplication::quit() unless
// another action is given), so a session logout or a Ctrl+C runs the same shutdown as the Quit
// command. Signal handlers may only write to a pipe; the event loop reads it.
class UnixSignalQuit final : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalQuit(std::function<void()> quit = {}, QObject* parent = nullptr);
    ~UnixSignalQuit() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace penwick
