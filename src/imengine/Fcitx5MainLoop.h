#pragma once

#include "imengine/EngineCore.h"

#include <fcitx-utils/event.h>

#include <glib.h>

#include <map>
#include <memory>
#include <vector>

namespace penwick::imengine {

// GLib's default main context, run inside Fcitx5's event loop: the link to Penwick is GDBus,
// whose replies and calls arrive on that context, and Fcitx5 runs no GLib loop of its own. Each
// round prepares the context, waits on its descriptors and its next timeout through Fcitx5's
// loop, then checks and dispatches it. The context stays acquired by Fcitx5's thread, so that
// GDBus's worker thread wakes it when it queues a reply.
class GLibPump {
public:
    explicit GLibPump(fcitx::EventLoop& loop);
    ~GLibPump();
    GLibPump(const GLibPump&) = delete;
    GLibPump& operator=(const GLibPump&) = delete;

    // Another thread owns the default context: nothing of GLib's runs here.
    bool isRunning() const { return m_acquired; }

private:
    void round();
    void prepare();
    void wake();

    fcitx::EventLoop& m_loop;
    GMainContext* m_context = nullptr;
    bool m_acquired = false;
    gint m_priority = 0;
    std::vector<GPollFD> m_fds;
    std::map<int, std::unique_ptr<fcitx::EventSourceIO>> m_watches;
    // What each descriptor reported since the context was prepared.
    std::map<int, gushort> m_seen;
    std::unique_ptr<fcitx::EventSourceTime> m_timeout;
    std::unique_ptr<fcitx::EventSource> m_round;
};

// The core's one-shot timers on Fcitx5's event loop. A timer that fired is dropped on the next
// round of the loop, not inside its own callback.
class Fcitx5Timers final : public Timers {
public:
    explicit Fcitx5Timers(fcitx::EventLoop& loop);
    ~Fcitx5Timers() override;

    uint64_t after(int milliseconds, std::function<void()> action) override;
    void cancel(uint64_t timer) override;

private:
    struct Timer {
        std::unique_ptr<fcitx::EventSourceTime> source;
        std::function<void()> action;
    };
    void drop(uint64_t timer);

    fcitx::EventLoop& m_loop;
    std::map<uint64_t, Timer> m_timers;
    std::vector<std::unique_ptr<fcitx::EventSourceTime>> m_spent;
    std::unique_ptr<fcitx::EventSource> m_sweep;
    uint64_t m_last = 0;
};

} // namespace penwick::imengine
