#include "platform/cloud/FatalSignalHandler.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace penwick::FatalSignalHandler {

namespace {

constexpr std::size_t kSnapshotSize = 32 * 1024;
constexpr std::size_t kPathSize = 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Two buffers: a writer fills the one the handler is not pointed at, then flips.
char g_snapshots[2][kSnapshotSize];
std::atomic<std::size_t> g_snapshotLength[2];
std::atomic<int> g_active{0};
char g_directory[kPathSize];
std::atomic<bool> g_enabled{true};
std::atomic<bool> g_installed{false};
std::mutex g_writerMutex;
alignas(16) char g_altStack[64 * 1024];

void writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0)
            return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void writeText(int fd, const char* text) {
    writeAll(fd, text, std::strlen(text));
}

// Decimal digits of `value` into `out` (at least 21 bytes); returns the length.
std::size_t formatUnsigned(unsigned long long value, char* out) {
    char reversed[24];
    std::size_t n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    out[n] = '\0';
    return n;
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void handleFatalSignal(int sig) {
    if (g_enabled.load() && g_directory[0] != '\0') {
        char path[kPathSize + 64];
        char number[24];
        std::size_t used = std::strlen(g_directory);
        std::memcpy(path, g_directory, used);
        const char* prefix = "/crash-";
        std::memcpy(path + used, prefix, std::strlen(prefix));
        used += std::strlen(prefix);
        const std::size_t secs =
            formatUnsigned(static_cast<unsigned long long>(time(nullptr)), number);
        std::memcpy(path + used, number, secs);
        used += secs;
        path[used++] = '-';
        const std::size_t pid = formatUnsigned(static_cast<unsigned long long>(getpid()), number);
        std::memcpy(path + used, number, pid);
        used += pid;
        std::memcpy(path + used, ".txt", 5);

        const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            writeText(fd, "Penwick crash report\nsignal: ");
            formatUnsigned(static_cast<unsigned long long>(sig), number);
            writeText(fd, number);
            writeText(fd, " (");
            writeText(fd, signalName(sig));
            writeText(fd, ")\n\n");
            const int active = g_active.load();
            writeAll(fd, g_snapshots[active], g_snapshotLength[active].load());
            writeText(fd, "\nbacktrace:\n");
            void* frames[64];
            const int count = backtrace(frames, 64);
            backtrace_symbols_fd(frames, count, fd);
            ::close(fd);
        }
    }
    // The handler was installed with SA_RESETHAND: re-raising ends the process as the signal
    // would have, with its core dump.
    raise(sig);
}

} // namespace

void install(const QByteArray& reportsDirectory) {
    {
        std::lock_guard lock(g_writerMutex);
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(reportsDirectory.size()), kPathSize - 1);
        std::memcpy(g_directory, reportsDirectory.constData(), n);
        g_directory[n] = '\0';
    }
    if (g_installed.exchange(true))
        return;
    // backtrace() loads its unwinder on first use, which is not safe inside a handler.
    void* warmUp[1];
    backtrace(warmUp, 1);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_handler = handleFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);
}

void setSnapshot(const QByteArray& text) {
    std::lock_guard lock(g_writerMutex);
    const int next = 1 - g_active.load();
    // Keep the newest end of an oversized snapshot: it holds the latest lines.
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(text.size()), kSnapshotSize);
    std::memcpy(g_snapshots[next], text.constData() + (static_cast<std::size_t>(text.size()) - n),
                n);
    g_snapshotLength[next].store(n);
    g_active.store(next);
}

void setEnabled(bool enabled) {
    g_enabled.store(enabled);
}

} // namespace penwick::FatalSignalHandler
