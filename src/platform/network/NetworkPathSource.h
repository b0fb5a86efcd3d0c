#pragma once

#include <QString>

#include <functional>

namespace penwick {

// One report of the machine's network path.
struct NetworkPath {
    enum class Status { Satisfied, Unsatisfied, RequiresConnection };
    Status status = Status::Satisfied;
    bool usesWifi = false;
    bool usesCellular = false;
    bool usesWiredEthernet = false;

    bool operator==(const NetworkPath&) const = default;
};

// Where network-path reports come from. The handler may be called on any thread; the receiver
// moves the report to its own thread.
class NetworkPathSource {
public:
    using Handler = std::function<void(const NetworkPath& path)>;
    virtual ~NetworkPathSource() = default;
    // Starts delivering reports. Returns false when the platform offers no way to watch the
    // network: then no report ever comes and the state stays "unknown, assume connected".
    virtual bool start(Handler handler) = 0;
    virtual QString backendName() const = 0;
};

} // namespace penwick
