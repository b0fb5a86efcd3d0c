#include "platform/network/QtNetworkPathSource.h"

#include <gtest/gtest.h>

using namespace penwick;
using R = QNetworkInformation::Reachability;
using M = QNetworkInformation::TransportMedium;
using S = NetworkPath::Status;

namespace {

TEST(QtNetworkPathSourceTest, BackendStatesBecomePathReports) {
    struct Case {
        R reachability;
        std::optional<M> medium;
        std::optional<NetworkPath> expected;
    };
    const QList<Case> cases{
        {R::Unknown, M::WiFi, std::nullopt},
        {R::Online, M::WiFi, NetworkPath{S::Satisfied, true, false, false}},
        {R::Site, M::Ethernet, NetworkPath{S::Satisfied, false, false, true}},
        {R::Local, M::Ethernet, NetworkPath{S::Unsatisfied, false, false, true}},
        {R::Disconnected, M::Cellular, NetworkPath{S::Unsatisfied, false, true, false}},
        {R::Online, M::Bluetooth, NetworkPath{S::Satisfied, false, false, false}},
        {R::Online, std::nullopt, NetworkPath{S::Satisfied, false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QtNetworkPathSource::pathFor(c.reachability, c.medium), c.expected)
            << int(c.reachability);
    }
}

} // namespace
