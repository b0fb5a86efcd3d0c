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
//
// A key's text is what the focused program receives: a tool that types a character missing from
// the keyboard map maps a spare keycode to it for a moment, so every client's change of the map
// is recorded too and applied where it happened in the stream (the map change notice reaches
// this connection later than the key), and dead keys and Compose sequences are composed with
// the locale's compose table, as the toolkits do.
class X11InputObserver final : public InputObserver {
public:
    // `threadName` names the thread in debuggers and crash reports; `display` is the X display
    // name, empty for $DISPLAY. Key releases are reported (as KeyUp) only when
    // `reportKeyReleases` is set, and requests for the whole keyboard only when
    // `reportKeyboardGrabs` is, so observers that only count presses never see them.
    explicit X11InputObserver(QString threadName = QStringLiteral("com.vantu.penwick.input"),
                              QByteArray display = {}, bool reportKeyReleases = false,
                              bool reportKeyboardGrabs = false);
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
    const bool m_reportKeyboardGrabs;
    std::unique_ptr<Session> m_session;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

} // namespace penwick
