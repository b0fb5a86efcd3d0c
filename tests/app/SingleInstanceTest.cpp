#include "app/SingleInstance.h"

#include "support/X11TestUtil.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace penwick;

namespace {

TEST(SingleInstance, ALaterStartHandsItsArgumentsToTheRunningOne) {
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("penwick.socket"));
    SingleInstance first(key);
    SingleInstance second(key);
    EXPECT_FALSE(second.sendToRunningInstance({QStringLiteral("x")}, 200)) << "nobody listens yet";
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    // The later start waits for the answer, so it runs beside the first one's event loop.
    std::atomic<int> handed{-1};
    std::thread later([&] {
        handed = second.sendToRunningInstance(
                     {QStringLiteral("penwick://invite?org=o"), QStringLiteral("ünïcode")})
                     ? 1
                     : 0;
    });
    EXPECT_TRUE(test::waitUntil([&] { return handed != -1; }));
    later.join();
    EXPECT_EQ(handed, 1);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.front().front().toStringList(),
              (QStringList{"penwick://invite?org=o", "ünïcode"}));
}

TEST(SingleInstance, RefusesAnOversizedMessageAndKeepsListening) {
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("penwick.socket"));
    SingleInstance first(key);
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);
    QLocalSocket flood;
    flood.connectToServer(key);
    ASSERT_TRUE(flood.waitForConnected(1000));
    flood.write(QByteArray(SingleInstance::kMaxMessageBytes + 10, 'a'));
    flood.flush();
    EXPECT_TRUE(
        test::waitUntil([&] { return flood.state() == QLocalSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(received.count(), 0);

    std::atomic<int> handed{-1};
    std::thread later([&] {
        handed = SingleInstance(key).sendToRunningInstance({QStringLiteral("again")}) ? 1 : 0;
    });
    EXPECT_TRUE(test::waitUntil([&] { return handed != -1; }));
    later.join();
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(received.count(), 1);
}

} // namespace
