// The floor of a desktop shortcut's command: the smallest program a shortcut can run to have a
// running program show its window, as `penwick --toggle-helper` hands its request to the running
// Penwick. It connects to the hotkey window's socket (its --listen PATH), writes "show" and ends.
// No Qt and the C++ runtime linked in, like Penwick's own launcher.
//
//   penwick_bench_show_command PATH

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2 || std::strlen(argv[1]) >= sizeof(sockaddr_un::sun_path))
        return 2;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, argv[1]);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return 1;
    constexpr char kShow[] = "show\n";
    const bool sent = ::write(fd, kShow, sizeof kShow - 1) == ssize_t(sizeof kShow - 1);
    ::close(fd);
    return sent ? 0 : 1;
}
