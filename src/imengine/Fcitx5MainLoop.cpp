#include "imengine/Fcitx5MainLoop.h"

#include <fcitx-utils/log.h>

#include <ctime>

namespace penwick::imengine {

namespace {

using fcitx::IOEventFlag;
using fcitx::IOEventFlags;

uint64_t microsecondsFromNow(int milliseconds) {
    return fcitx::now(CLOCK_MONOTONIC) + uint64_t(std::max(milliseconds, 0)) * 1000;
}

IOEventFlags fcitxFlagsOf(gushort events) {
    IOEventFlags flags;
    if (events & G_IO_IN)
        flags |= IOEventFlag::In;
    if (events & G_IO_OUT)
        flags |= IOEventFlag::Out;
    return flags;
}

gushort glibFlagsOf(IOEventFlags flags) {
    gushort events = 0;
    if (flags & IOEventFlag::In)
        events |= G_IO_IN;
    if (flags & IOEventFlag::Out)
        events |= G_IO_OUT;
    if (flags & IOEventFlag::Err)
        events |= G_IO_ERR;
    if (flags & IOEventFlag::Hup)
        events |= G_IO_HUP;
    return events;
}

} // namespace

GLibPump::GLibPump(fcitx::EventLoop& loop) : m_loop(loop), m_context(g_main_context_default()) {
    m_acquired = g_main_context_acquire(m_context);
    if (!m_acquired) {
        FCITX_WARN() << "Penwick: another thread runs GLib's main context; Penwick's link waits";
        return;
    }
    // One deferred round at a time, switched on by whatever woke it.
    m_round = m_loop.addDeferEvent([this](fcitx::EventSource*) {
        round();
        return true;
    });
    m_round->setEnabled(false);
    m_timeout = m_loop.addTimeEvent(CLOCK_MONOTONIC, microsecondsFromNow(0), 0,
                                    [this](fcitx::EventSourceTime*, uint64_t) {
                                        wake();
                                        return true;
                                    });
    m_timeout->setEnabled(false);
    prepare();
}

GLibPump::~GLibPump() {
    m_watches.clear();
    m_timeout.reset();
    m_round.reset();
    if (m_acquired)
        g_main_context_release(m_context);
}

void GLibPump::wake() {
    // The descriptors stay quiet until the round has read them.
    for (auto& [fd, watch] : m_watches)
        watch->setEnabled(false);
    m_timeout->setEnabled(false);
    m_round->setOneShot();
}

void GLibPump::round() {
    for (GPollFD& fd : m_fds) {
        const auto seen = m_seen.find(fd.fd);
        fd.revents = seen != m_seen.end()
                         ? gushort(seen->second & (fd.events | G_IO_ERR | G_IO_HUP | G_IO_NVAL))
                         : 0;
    }
    if (g_main_context_check(m_context, m_priority, m_fds.data(), gint(m_fds.size())))
        g_main_context_dispatch(m_context);
    prepare();
}

void GLibPump::prepare() {
    const bool ready = g_main_context_prepare(m_context, &m_priority);
    gint timeout = -1;
    if (m_fds.size() < 8)
        m_fds.resize(8);
    gint count;
    while ((count = g_main_context_query(m_context, m_priority, &timeout, m_fds.data(),
                                         gint(m_fds.size()))) > gint(m_fds.size()))
        m_fds.resize(size_t(count));
    m_fds.resize(size_t(count));

    // One watch a descriptor, for every event GLib asks of it.
    m_seen.clear();
    std::map<int, gushort> wanted;
    for (GPollFD& fd : m_fds) {
        fd.revents = 0;
        wanted[fd.fd] |= fd.events;
    }
    std::map<int, std::unique_ptr<fcitx::EventSourceIO>> watches;
    for (const auto& [fd, events] : wanted) {
        auto kept = m_watches.find(fd);
        std::unique_ptr<fcitx::EventSourceIO> watch;
        if (kept != m_watches.end()) {
            watch = std::move(kept->second);
            m_watches.erase(kept);
            watch->setEvents(fcitxFlagsOf(events));
        } else {
            watch = m_loop.addIOEvent(fd, fcitxFlagsOf(events),
                                      [this](fcitx::EventSourceIO*, int fd, IOEventFlags flags) {
                                          m_seen[fd] |= glibFlagsOf(flags);
                                          wake();
                                          return true;
                                      });
        }
        watch->setEnabled(true);
        watches[fd] = std::move(watch);
    }
    // Descriptors GLib no longer polls; none of them is the one being dispatched.
    m_watches = std::move(watches);
    if (ready || timeout == 0) {
        m_round->setOneShot();
    } else if (timeout > 0) {
        m_timeout->setTime(microsecondsFromNow(timeout));
        m_timeout->setOneShot();
    }
}

Fcitx5Timers::Fcitx5Timers(fcitx::EventLoop& loop) : m_loop(loop) {
    m_sweep = m_loop.addDeferEvent([this](fcitx::EventSource*) {
        m_spent.clear();
        return true;
    });
    m_sweep->setEnabled(false);
}

Fcitx5Timers::~Fcitx5Timers() {
    m_timers.clear();
    m_spent.clear();
}

uint64_t Fcitx5Timers::after(int milliseconds, std::function<void()> action) {
    const uint64_t id = ++m_last;
    auto source = m_loop.addTimeEvent(CLOCK_MONOTONIC, microsecondsFromNow(milliseconds), 0,
                                      [this, id](fcitx::EventSourceTime*, uint64_t) {
                                          const auto found = m_timers.find(id);
                                          if (found == m_timers.end())
                                              return true;
                                          std::function<void()> act =
                                              std::move(found->second.action);
                                          drop(id);
                                          act();
                                          return true;
                                      });
    source->setOneShot();
    m_timers[id] = {std::move(source), std::move(action)};
    return id;
}

void Fcitx5Timers::cancel(uint64_t timer) {
    const auto found = m_timers.find(timer);
    if (found == m_timers.end())
        return;
    found->second.source->setEnabled(false);
    drop(timer);
}

void Fcitx5Timers::drop(uint64_t timer) {
    const auto found = m_timers.find(timer);
    m_spent.push_back(std::move(found->second.source));
    m_timers.erase(found);
    m_sweep->setOneShot();
}

} // namespace penwick::imengine
