#include "app/LauncherHandOver.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace penwick {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<std::string_view, 4> kCommands{"--toggle-helper", "--open-helper",
                                                    "--close-helper", "--show-window"};
// The program reads at most this much of the lock file.
constexpr std::size_t kLockBytes = 4096;

bool isAbsolute(const char* path) {
    return path && path[0] == '/';
}

// A "penwick:" link in plain printable ASCII, as links are written: anything else is left to
// the program, which reads arguments in the locale's encoding.
bool isPenwickLink(std::string_view argument) {
    constexpr std::string_view scheme = "penwick:";
    if (argument.size() <= scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = argument[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != scheme[i])
            return false;
    }
    for (const char c : argument) {
        if (c < '!' || c > '~')
            return false;
    }
    return true;
}

// A flat JSON object of strings and numbers, read as strictly as it is written: whatever else
// it holds makes it unreadable.
class FlatJsonReader {
public:
    explicit FlatJsonReader(std::string_view text) : m_text(text) {}

    // Calls `onString(key, value)` or `onNumber(key, value)` for each member.
    template <typename OnString, typename OnNumber>
    bool read(OnString onString, OnNumber onNumber) {
        skipSpace();
        if (!take('{'))
            return false;
        skipSpace();
        if (take('}'))
            return atEnd();
        while (true) {
            std::string key;
            skipSpace();
            if (!readString(key))
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            if (peek() == '"') {
                std::string value;
                if (!readString(value))
                    return false;
                onString(key, value);
            } else {
                long long value = 0;
                if (!readInteger(value))
                    return false;
                onNumber(key, value);
            }
            skipSpace();
            if (take('}'))
                return atEnd();
            if (!take(','))
                return false;
        }
    }

private:
    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    bool take(char c) {
        if (peek() != c || m_at >= m_text.size())
            return false;
        ++m_at;
        return true;
    }
    void skipSpace() {
        while (m_at < m_text.size() && std::strchr(" \t\r\n", m_text[m_at]))
            ++m_at;
    }
    bool atEnd() {
        skipSpace();
        return m_at == m_text.size();
    }
    bool readInteger(long long& value) {
        const std::size_t start = m_at;
        while (peek() >= '0' && peek() <= '9') {
            if (value > (std::numeric_limits<long long>::max() - 9) / 10)
                return false;
            value = value * 10 + (m_text[m_at++] - '0');
        }
        return m_at > start;
    }
    bool readString(std::string& out) {
        if (!take('"'))
            return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (!readEscape(out))
                return false;
        }
        return false;
    }
    bool readEscape(std::string& out) {
        if (m_at >= m_text.size())
            return false;
        const char c = m_text[m_at++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            return readCodeUnit(out);
        default:
            return false;
        }
    }
    // A \uXXXX escape of the Basic Multilingual Plane, as UTF-8; a surrogate is not expected
    // in a path and is refused.
    bool readCodeUnit(std::string& out) {
        if (m_at + 4 > m_text.size())
            return false;
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = m_text[m_at++];
            code <<= 4;
            if (h >= '0' && h <= '9')
                code |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f')
                code |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                code |= unsigned(h - 'A' + 10);
            else
                return false;
        }
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        return true;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Whether `fd` became ready for `events` before `deadline`.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    while (true) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, remainingMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A connection to the socket at `path`, when the process listening there is `processId` of
// this user: a socket of another account (or a process that took a dead one's place) is never
// told anything. -1 otherwise.
int connectToHolder(const std::string& path, long long processId, Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The program names its socket by its whole path; anything else is not its.
    if (path.empty() || path.front() != '/' || path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    Descriptor socket(fd);
    // A listener whose queue is full makes connect wait; never past the deadline.
    const int waitMs = remainingMs(deadline);
    const timeval limit{waitMs / 1000, (waitMs % 1000) * 1000};
    if (waitMs <= 0 || ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid() ||
        peer.pid != processId)
        return -1;
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)
        return -1;
    return socket.release();
}

bool sendAll(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            data.remove_prefix(std::size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

enum class Reply { ok, closed, none };

// What the running one answered before `deadline`: "ok" once it has read the message, or the
// connection closed without it (a holder that ends, with the message read or not), or nothing.
Reply replyOf(int fd, Clock::time_point deadline) {
    std::string answer;
    while (answer.size() < 2) {
        char buffer[64];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            answer.append(buffer, std::size_t(got));
            continue;
        }
        if (got == 0 || (got < 0 && errno == ECONNRESET))
            return Reply::closed;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN && waitFor(fd, POLLIN, deadline))
            continue;
        return Reply::none;
    }
    return answer.compare(0, 2, "ok") == 0 ? Reply::ok : Reply::none;
}

} // namespace

LauncherHandOver::LauncherHandOver(std::string dataFolder, int timeoutMs)
    : m_dataFolder(std::move(dataFolder)), m_timeoutMs(timeoutMs) {}

std::string LauncherHandOver::dataFolder(const Environment& environment) {
    // As the program's library folder: $XDG_DATA_HOME, else ~/.local/share. A relative value is
    // one the program's toolkit may read otherwise.
    const char* dataHome = environment("XDG_DATA_HOME");
    if (dataHome && *dataHome)
        return isAbsolute(dataHome) ? std::string(dataHome) + "/Penwick" : std::string();
    const char* home = environment("HOME");
    return isAbsolute(home) ? std::string(home) + "/.local/share/Penwick" : std::string();
}

bool LauncherHandOver::onlyHandOverArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return false;
    for (const std::string& argument : arguments) {
        bool command = false;
        for (const std::string_view known : kCommands)
            command = command || argument == known;
        if (!command && !isPenwickLink(argument))
            return false;
    }
    return true;
}

std::string LauncherHandOver::message(const std::vector<std::string>& arguments) {
    std::string text = "[";
    for (const std::string& argument : arguments) {
        if (text.size() > 1)
            text += ',';
        text += '"';
        for (const char c : argument) {
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    text += "]\n";
    return text;
}

std::optional<LauncherHandOver::Holder> LauncherHandOver::readHolder(std::string_view text) {
    Holder holder;
    const bool read = FlatJsonReader(text).read(
        [&](const std::string& key, const std::string& value) {
            if (key == "socket")
                holder.socket = value;
        },
        [&](const std::string& key, long long value) {
            if (key == "pid")
                holder.processId = value;
        });
    if (!read || holder.processId <= 0 || holder.socket.empty())
        return std::nullopt;
    return holder;
}

std::optional<LauncherHandOver::Holder> LauncherHandOver::lockedHolder() const {
    if (m_dataFolder.empty())
        return std::nullopt;
    const std::string path = m_dataFolder + "/" + std::string(kLockFileName);
    Descriptor lock(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!lock.valid())
        return std::nullopt;
    // Only a lock some process holds names a running Penwick; a stale one is the program's
    // to take. Trying it shared keeps a starting Penwick out for no more than this call.
    if (::flock(lock.get(), LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return std::nullopt;
    char text[kLockBytes];
    const ssize_t length = ::pread(lock.get(), text, sizeof text, 0);
    if (length <= 0)
        return std::nullopt;
    return readHolder(std::string_view(text, std::size_t(length)));
}

LauncherHandOver::Result LauncherHandOver::run(const std::vector<std::string>& arguments) const {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    const std::string text = message(arguments);
    if (!onlyHandOverArguments(arguments) || text.size() > kMaxMessageBytes)
        return {};
    const std::optional<Holder> holder = lockedHolder();
    if (!holder)
        return {};
    Descriptor socket(connectToHolder(holder->socket, holder->processId, deadline));
    if (!socket.valid() || !sendAll(socket.get(), text, deadline))
        return {};
    // Sent: whatever happens now, sending it again could do it twice. But a holder that closed
    // the connection unanswered and let go of the data folder has ended (it quit, or was ended)
    // without acting on it: the program takes over, as beside none.
    const Reply reply = replyOf(socket.get(), deadline);
    if (reply == Reply::ok)
        return {Outcome::handedOver, holder->processId};
    if (reply == Reply::closed && letsGo(holder->processId, deadline))
        return {};
    return {Outcome::noAnswer, holder->processId};
}

bool LauncherHandOver::letsGo(long long processId, Clock::time_point deadline) const {
    const Clock::time_point until =
        std::min(deadline, Clock::now() + std::chrono::milliseconds(kLetGoMs));
    while (true) {
        const std::optional<Holder> holder = lockedHolder();
        if (!holder || holder->processId != processId)
            return true;
        if (Clock::now() >= until)
            return false;
        const timespec step{0, 5'000'000};
        ::nanosleep(&step, nullptr);
    }
}

} // namespace penwick
