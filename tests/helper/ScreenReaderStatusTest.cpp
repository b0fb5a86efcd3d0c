#include "helper/SessionScreenReaderStatus.h"

#include "platform/ai/EventLoopSpin.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

// The accessibility bus's status object: answers Get of ScreenReaderEnabled and announces
// changes as the desktop does.
class FakeAccessibilityStatus final : public QDBusVirtualObject {
public:
    explicit FakeAccessibilityStatus(QDBusConnection bus) : m_bus(std::move(bus)) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.DBus.Properties" || message.member() != "Get") {
            return false;
        }
        ++gets;
        const QVariantList args = message.arguments();
        if (args.value(0) != "org.a11y.Status" || args.value(1) != "ScreenReaderEnabled") {
            connection.send(message.createErrorReply(QDBusError::UnknownProperty, "no such"));
            return true;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(enabled))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    void announce(const QVariantMap& changed, const QStringList& invalidated = {}) {
        QDBusMessage signal = QDBusMessage::createSignal(
            "/org/a11y/bus", "org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << QStringLiteral("org.a11y.Status") << changed << invalidated;
        m_bus.send(signal);
    }

    bool enabled = false;
    int gets = 0;

private:
    QDBusConnection m_bus;
};

// A private bus of the test's own, so the desktop's session bus is never touched.
class ScreenReaderStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(daemon.waitForStarted());
        ASSERT_TRUE(spinUntil([&] { return daemon.canReadLine(); }));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("a11y-service")));
        ASSERT_TRUE(service->isConnected());
        status = std::make_unique<FakeAccessibilityStatus>(*service);
        ASSERT_TRUE(service->registerVirtualObject("/org/a11y/bus", status.get()));
        ASSERT_TRUE(service->registerService("org.a11y.Bus"));
    }
    void TearDown() override {
        if (service) {
            service->unregisterObject("/org/a11y/bus");
            service.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("a11y-service"));
            QDBusConnection::disconnectFromBus(QStringLiteral("a11y-client"));
        }
        daemon.kill();
        daemon.waitForFinished();
    }
    QDBusConnection client() {
        return QDBusConnection::connectToBus(address, QStringLiteral("a11y-client"));
    }

    QProcess daemon;
    QString address;
    std::unique_ptr<QDBusConnection> service;
    std::unique_ptr<FakeAccessibilityStatus> status;
};

TEST_F(ScreenReaderStatusTest, ReadsTheSwitchAtStartAndFollowsItsChanges) {
    status->enabled = true;
    SessionScreenReaderStatus reader(client());
    const ScreenReaderCheck check = reader.check();
    ASSERT_TRUE(spinUntil([&] { return check(); }));

    status->announce({{"ScreenReaderEnabled", false}});
    ASSERT_TRUE(spinUntil([&] { return !check(); }));

    // A change announced without its value is read again.
    status->enabled = true;
    const int gets = status->gets;
    status->announce({}, {"ScreenReaderEnabled"});
    ASSERT_TRUE(spinUntil([&] { return check(); }));
    EXPECT_EQ(status->gets, gets + 1);
}

TEST(ScreenReaderStatusWithoutBusTest, CountsAsNoScreenReader) {
    SessionScreenReaderStatus reader(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
    EXPECT_FALSE(reader.isRunning());
    ScreenReaderCheck check;
    {
        SessionScreenReaderStatus gone(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none"));
        check = gone.check();
    }
    EXPECT_FALSE(check());
}

} // namespace
