#include "voice/MicrophonePermissionService.h"

#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

// No per-application microphone permission exists on the Linux desktop: access is granted, and a
// missing microphone is the recorder's error instead.
TEST(MicrophonePermissionServiceTest, AccessIsAuthorizedAndRefreshingAgainNotifiesNobody) {
    LogCapture log;
    MicrophonePermissionService service;
    EXPECT_EQ(service.status(), MicrophonePermissionService::Status::notDetermined);
    QSignalSpy changed(&service, &MicrophonePermissionService::statusChanged);
    service.refreshStatus();
    service.refreshStatus();
    EXPECT_EQ(service.status(), MicrophonePermissionService::Status::authorized);
    EXPECT_EQ(changed.count(), 1);
    auto granted = start(service.requestAccessGranted());
    ASSERT_TRUE(granted->value);
    EXPECT_TRUE(*granted->value);
    EXPECT_FALSE(log.contains("granted=true")) << "no permission was asked for or granted";
    service.openSystemSettings();
    EXPECT_EQ(changed.count(), 1);

    // The settings manager's factory makes fresh objects of the same kind.
    const std::unique_ptr<MicrophonePermission> fresh = MicrophonePermissionService::factory()();
    ASSERT_TRUE(fresh);
    fresh->refreshStatus();
    EXPECT_TRUE(start(fresh->requestAccess())->finished);
}
