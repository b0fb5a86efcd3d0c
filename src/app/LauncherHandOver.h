#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace penwick {

// The launcher's own hand-over of a desktop shortcut's command (`penwick --toggle-helper`) to
// the Penwick already running on the data folder, without starting the program: the running
// one's lock and local socket, spoken as a later start of the program speaks them (one line of
// JSON, an array of strings, answered "ok"). Plain POSIX, so the command answers in a few
// milliseconds. Whatever it cannot settle is left to the program, which hands over (or runs)
// as before.
class LauncherHandOver {
public:
    // A later start of the program waits as long for the running one.
    static constexpr int kTimeoutMs = 10000;
    // A holder that closed the connection unanswered is waited for this long to let go of its
    // lock: a process ending closes its socket and its lock together.
    static constexpr int kLetGoMs = 250;
    // The running one refuses a larger message.
    static constexpr std::size_t kMaxMessageBytes = 64 * 1024;
    static constexpr std::string_view kLockFileName = "penwick.lock";

    enum class Outcome {
        // The running Penwick took the arguments.
        handedOver,
        // Sent, but not answered in time: it may still act on them, so they are not sent again.
        noAnswer,
        // Not settled here (no Penwick running, a stale lock, an unknown argument, any doubt):
        // the program itself takes over.
        notSettled,
    };
    struct Result {
        Outcome outcome = Outcome::notSettled;
        // The running one's process, when it was asked.
        long long processId = 0;
    };

    // What the lock file says of the Penwick holding it.
    struct Holder {
        long long processId = 0;
        std::string socket;
    };

    using Environment = std::function<const char*(const char*)>;

    // The data folder as the program finds it ($XDG_DATA_HOME/Penwick, else
    // ~/.local/share/Penwick); empty when it cannot be told for sure.
    static std::string dataFolder(const Environment& environment);
    // Whether `arguments` are only commands and "penwick:" links, which the running Penwick
    // takes as they stand; false for none.
    static bool onlyHandOverArguments(const std::vector<std::string>& arguments);
    // The message a later start sends: the arguments as one line of JSON.
    static std::string message(const std::vector<std::string>& arguments);
    // The holder the lock file's text names (a compact JSON object); nothing while it is being
    // written, or when it names no socket.
    static std::optional<Holder> readHolder(std::string_view text);

    explicit LauncherHandOver(std::string dataFolder, int timeoutMs = kTimeoutMs);

    // Hands `arguments` to the Penwick holding the data folder, over its socket.
    Result run(const std::vector<std::string>& arguments) const;

private:
    // The holder, while some process holds the data folder's lock.
    std::optional<Holder> lockedHolder() const;
    // Whether process `processId` lets go of the data folder's lock soon (it is ending).
    bool letsGo(long long processId, std::chrono::steady_clock::time_point deadline) const;

    std::string m_dataFolder;
    int m_timeoutMs;
};

} // namespace penwick
