#pragma once

#include <QObject>

class QSocketNotifier;

namespace penwick {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly QApplication::quit(), so a session logout or a
// Ctrl+C runs the same shutdown as the Quit command. Signal handlers may only write to a pipe; the
// event loop reads it.
class UnixSignalQuit final : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalQuit(QObject* parent = nullptr);
    ~UnixSignalQuit() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace penwick
