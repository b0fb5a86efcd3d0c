#include "app/UnixSignalQuit.h"

#include "logging/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace penwick {

namespace {
int g_pipe[2] = {-1, -1};
// The watch's own: the handler writes the signal's number, the watch reads it.
int g_watch[2] = {-1, -1};

void onSignal(int signal) {
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
    [[maybe_unused]] const auto watched = ::write(g_watch[1], &byte, 1);
}

// Waits on its own thread for the first signal, then gives the orderly quit kQuitDeadline; a
// process still there then ends. Never joined: it lives as long as the process.
void startWatch() {
    if (::pipe2(g_watch, O_CLOEXEC) != 0)
        return;
    std::thread([] {
        char signal = 0;
        for (;;) {
            const ssize_t got = ::read(g_watch[0], &signal, 1);
            if (got == 1)
                break;
            if (got < 0 && errno == EINTR)
                continue;
            return;
        }
        // The clock runs from the signal; reads that a second signal interrupts go on waiting.
        timespec deadline{};
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        const auto wait =
            std::chrono::duration_cast<std::chrono::nanoseconds>(UnixSignalQuit::kQuitDeadline)
                .count();
        deadline.tv_sec += time_t(wait / 1'000'000'000);
        deadline.tv_nsec += long(wait % 1'000'000'000);
        if (deadline.tv_nsec >= 1'000'000'000) {
            ++deadline.tv_sec;
            deadline.tv_nsec -= 1'000'000'000;
        }
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
        Log::error(Log::Category::app,
                   QStringLiteral("The quit did not end in time after a signal — ending now"),
                   {{QStringLiteral("signal"), QString::number(int(signal))}});
        ::_exit(128 + int(signal));
    }).detach();
}
} // namespace

UnixSignalQuit::UnixSignalQuit(std::function<void()> quit, QObject* parent) : QObject(parent) {
    if (!quit) {
        quit = [] { QCoreApplication::quit(); };
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        return;
    }
    if (g_watch[0] < 0)
        startWatch();
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [quit = std::move(quit)] {
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(g_pipe[1], &byte, 1);
        quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(sig, &action, nullptr);
    }
}

UnixSignalQuit::~UnixSignalQuit() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(sig, SIG_DFL);
    }
}

} // namespace penwick
