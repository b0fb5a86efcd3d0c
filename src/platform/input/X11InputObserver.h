#pragma once

#include "platform/input/InputObserver.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace penwick {

// Observes the X session through the RECORD extension: key and button presses of every client,
// as the server receives them from the devices and XTest, before any grab decides where they go.
// It never takes an event away from its application; keys that must not reach it are grabbed
// through a KeyGrabber (which this observer still sees).
//
// RECORD needs two connections of its own (one to control the recording context, one that
// carries the recorded data), both opened here and used only by the observer's thread after
// start() returns, so nothing is shared with Qt's connection or another thread.
class X11InputObserver final : public InputObserver {
public:
    // `threadName` names the thread in debuggers and crash reports; `display` is the X display
    // name, empty for $DISPLAY. Key releases are reported (as KeyUp) only when
    // `reportKeyReleases` is set, so observers that only count presses never see them.
    explicit X11InputObserver(QString threadName = QStringLiteral("com.vantu.penwick.input"),
                              QByteArray display = {}, bool reportKeyReleases = false);
    ~X11InputObserver() override;

    void start(Handler handler, FailureHandler onFailure = {}) override;
    void stop() override;
    bool isRunning() const override { return m_running.load(); }

private:
    struct Session;

    void run(Session* session);

    const QString m_threadName;
    const QByteArray m_display;
    const bool m_reportKeyReleases;
    std::unique_ptr<Session> m_session;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

} // namespace penwick
