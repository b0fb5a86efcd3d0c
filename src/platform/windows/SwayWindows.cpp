#include "platform/windows/SwayWindows.h"

#include "platform/windows/KWinWindows.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace penwick {

namespace {

constexpr char Magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr quint32 GetTree = 4;
// A tree larger than this is not read.
constexpr qsizetype MaxReply = 16 * 1024 * 1024;

QRect rectOf(const QJsonValue& value) {
    const QJsonObject rect = value.toObject();
    return {rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
            rect.value(QLatin1String("width")).toInt(),
            rect.value(QLatin1String("height")).toInt()};
}

std::optional<SwayFocusedWindow> focusedIn(const QJsonObject& node) {
    if (node.value(QLatin1String("focused")).toBool()) {
        // Only a window has a process; a focused workspace or output is no window.
        if (!node.contains(QLatin1String("pid")))
            return std::nullopt;
        const QRect outer = rectOf(node.value(QLatin1String("rect")));
        const QRect inner = rectOf(node.value(QLatin1String("window_rect")));
        SwayFocusedWindow window;
        window.content = inner.translated(outer.topLeft());
        window.wayland = node.value(QLatin1String("shell")).toString() != QLatin1String("xwayland");
        return window;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray()) {
            if (auto found = focusedIn(child.toObject()))
                return found;
        }
    }
    return std::nullopt;
}

// Reads `size` bytes within what is left of `clock`'s `timeoutMs`.
bool readFully(int fd, char* into, qsizetype size, const QElapsedTimer& clock, int timeoutMs) {
    qsizetype done = 0;
    while (done < size) {
        const int left = timeoutMs - int(clock.elapsed());
        pollfd wait{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&wait, 1, left) <= 0)
            return false;
        const ssize_t n = ::read(fd, into + done, size_t(size - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

std::optional<SwayFocusedWindow> SwayFocusedWindow::inTree(const QJsonObject& tree) {
    return focusedIn(tree);
}

std::optional<SwayFocusedWindow> SwayFocusedWindow::read(const QByteArray& socket, int timeoutMs) {
    sockaddr_un address{};
    if (socket.isEmpty() || size_t(socket.size()) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    std::optional<SwayFocusedWindow> found;
    char header[sizeof Magic + 8];
    std::memcpy(header, Magic, sizeof Magic);
    // The lengths and types go in the machine's byte order.
    const quint32 empty = 0;
    std::memcpy(header + sizeof Magic, &empty, 4);
    std::memcpy(header + sizeof Magic + 4, &GetTree, 4);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::write(fd, header, sizeof header) == ssize_t(sizeof header) &&
        readFully(fd, header, sizeof header, clock, timeoutMs) &&
        std::memcmp(header, Magic, sizeof Magic) == 0) {
        quint32 size = 0;
        std::memcpy(&size, header + sizeof Magic, 4);
        const auto length = qsizetype(size);
        QByteArray reply(std::min(length, MaxReply), Qt::Uninitialized);
        if (length <= MaxReply && readFully(fd, reply.data(), length, clock, timeoutMs))
            found = inTree(QJsonDocument::fromJson(reply).object());
    }
    ::close(fd);
    return found;
}

QRect caretOnScreen(QRect caret) {
    const QByteArray socket = qgetenv("SWAYSOCK");
    if (!socket.isEmpty()) {
        if (const auto window = SwayFocusedWindow::read(socket); window && window->wayland)
            caret.translate(window->content.topLeft());
    } else if (const KWinWindows* kwin = KWinWindows::published()) {
        // Asked when the field took the focus, so the answer is here by the time a keyword is.
        if (const auto window = kwin->focusedWindow(); window && window->wayland)
            caret.translate(window->surface.topLeft());
    }
    return caret;
}

} // namespace penwick
