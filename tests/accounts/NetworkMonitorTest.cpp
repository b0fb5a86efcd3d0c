#include "accounts/NetworkMonitor.h"

#include "AccountsTestUtil.h"
#include "foundation/VirtualScheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;
using Type = NetworkMonitor::ConnectionType;

namespace {

class ManualPathSource final : public NetworkPathSource {
public:
    bool available = true;
    int starts = 0;
    Handler handler;
    bool start(Handler h) override {
        ++starts;
        handler = std::move(h);
        return available;
    }
    QString backendName() const override { return QStringLiteral("manual"); }
};

NetworkPath path(NetworkPath::Status status, bool wifi, bool cellular, bool wired) {
    return NetworkPath{status, wifi, cellular, wired};
}

TEST(NetworkMonitorTest, ReportsAreAppliedOnTheSchedulerAndClassifiedInOrder) {
    test::LogCapture log;
    VirtualScheduler scheduler;
    auto source = std::make_shared<ManualPathSource>();
    NetworkMonitor monitor(source, scheduler);
    EXPECT_TRUE(monitor.isConnected());
    EXPECT_EQ(monitor.connectionType(), Type::unknown);
    monitor.start();
    monitor.start();
    EXPECT_EQ(source->starts, 1);
    EXPECT_EQ(log.count(QStringLiteral("NetworkMonitor already started")), 1);

    struct Case {
        NetworkPath path;
        bool connected;
        Type type;
    };
    using S = NetworkPath::Status;
    for (const Case& c :
         {Case{path(S::Satisfied, true, false, true), true, Type::wifi},
          Case{path(S::Satisfied, false, false, true), true, Type::wiredEthernet},
          Case{path(S::Unsatisfied, false, true, false), false, Type::cellular},
          Case{path(S::RequiresConnection, false, false, false), false, Type::unknown},
          Case{path(S::Satisfied, false, false, false), true, Type::unknown}}) {
        source->handler(c.path);
        scheduler.runPending();
        EXPECT_EQ(monitor.isConnected(), c.connected);
        EXPECT_EQ(monitor.connectionType(), c.type);
    }
    QSignalSpy connected(&monitor, &NetworkMonitor::isConnectedChanged);
    QSignalSpy type(&monitor, &NetworkMonitor::connectionTypeChanged);
    source->handler(path(S::Satisfied, false, false, false));
    scheduler.runPending();
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(type.count(), 0);
}

TEST(NetworkMonitorTest, WithoutABackendItStaysConnectedAndAGoneMonitorIgnoresReports) {
    VirtualScheduler scheduler;
    auto source = std::make_shared<ManualPathSource>();
    source->available = false;
    {
        NetworkMonitor monitor(source, scheduler);
        monitor.start();
        EXPECT_FALSE(monitor.hasBackend());
        EXPECT_TRUE(monitor.isConnected());
        source->handler(NetworkPath{NetworkPath::Status::Unsatisfied});
    }
    scheduler.runPending(); // the monitor is gone: nothing to apply, nothing to crash on
}

} // namespace
