#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QSocketNotifier;

namespace penwick {

// Turns SIGTERM, SIGINT and SIGHUP into the program's orderly quit (QCoreApplication::quit() unless
// another action is given), so a session logout or a Ctrl+C runs the same shutdown as the Quit
// command. Signal handlers may only write to a pipe; the event loop reads it.
//
// The signal is honoured whatever the main thread is doing: a watch of its own, woken by the same
// handler, ends the process (exit status 128 + the signal) when it is still running
// kQuitDeadline after the first signal. The library's writes are transactions, so ending there
// loses nothing that was saved.
class UnixSignalQuit final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kQuitDeadline{1900};

    explicit UnixSignalQuit(std::function<void()> quit = {}, QObject* parent = nullptr);
    ~UnixSignalQuit() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace penwick
