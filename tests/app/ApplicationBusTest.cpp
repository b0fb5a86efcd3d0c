// The freedesktop Application interface on a private session bus: what a desktop or a later
// start asks of the running Penwick arrives as its request, and a hand-over reaches only the
// process the data folder's lock names.

#include "app/ApplicationBus.h"

#include "support/LogCapture.h"
#include "support/X11TestUtil.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace penwick;

namespace {

class ApplicationBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        ASSERT_TRUE(bus.publish());
    }
    // A later start's hand-over, from a thread and connection of its own.
    bool handOverFromElsewhere(const QString& name, qint64 pid, const LaunchRequest& request) {
        std::atomic<int> answered{-1};
        std::thread later([&] {
            QDBusConnection connection =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("later"));
            answered = ApplicationBus::handOver(connection, name, pid, request) ==
                               ApplicationBus::HandOver::taken
                           ? 1
                           : 0;
            QDBusConnection::disconnectFromBus(QStringLiteral("later"));
        });
        EXPECT_TRUE(test::waitUntil([&] { return answered != -1; }));
        later.join();
        return answered == 1;
    }

    test::LogCapture log;
    ApplicationBus bus{QDBusConnection::sessionBus()};
    QSignalSpy requested{&bus, &ApplicationBus::requested};
};

TEST_F(ApplicationBusTest, ALaterStartsCommandsAndLinksArriveAsItsRequest) {
    const qint64 self = QCoreApplication::applicationPid();
    struct Case {
        QStringList arguments;
        LaunchRequest expected;
    };
    const Case cases[] = {
        {{"--toggle-helper"}, {{LaunchRequest::Action::toggleHelper}, {}}},
        {{"--close-helper", "--show-window"},
         {{LaunchRequest::Action::closeHelper}, {}}},    // one call each, in order
        {{}, {{LaunchRequest::Action::showWindow}, {}}}, // Activate
        {{"penwick://invite?org=o"}, {{}, {QUrl("penwick://invite?org=o")}}}, // Open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        requested.clear();
        ASSERT_TRUE(
            handOverFromElsewhere(bus.uniqueName(), self, LaunchRequest::parse(c.arguments)));
        ASSERT_TRUE(test::waitUntil([&] { return !requested.isEmpty(); }));
        EXPECT_EQ(requested.front().front().value<LaunchRequest>(), c.expected);
    }
}

// The program publishes the interface before its shell is built: a request meanwhile goes to
// the first listener from the next turn, once.
TEST_F(ApplicationBusTest, ARequestBeforeAnythingListensGoesToTheFirstListener) {
    QDBusConnection own =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("starting"));
    {
        ApplicationBus starting{own};
        ASSERT_TRUE(starting.publish());
        ASSERT_TRUE(handOverFromElsewhere(starting.uniqueName(), QCoreApplication::applicationPid(),
                                          LaunchRequest::parse({"--open-helper"})));
        // Answered: it arrived, with nothing listening yet.
        QSignalSpy heard{&starting, &ApplicationBus::requested};
        EXPECT_TRUE(heard.isEmpty());
        ASSERT_TRUE(test::waitUntil([&] { return !heard.isEmpty(); }));
        EXPECT_EQ(heard.front().front().value<LaunchRequest>().actions,
                  QList<LaunchRequest::Action>{LaunchRequest::Action::openHelper});
        QCoreApplication::processEvents();
        EXPECT_EQ(heard.size(), 1);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("starting"));
}

// The well-known name is asked for without waiting; a second Penwick on the bus (on other data)
// is told it is taken and answers by its own name, the first keeps it.
TEST_F(ApplicationBusTest, ASecondPenwickOnTheBusAnswersByItsOwnName) {
    EXPECT_FALSE(log.contains("Another Penwick holds the application name"));
    QDBusConnection own =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
    {
        ApplicationBus second{own};
        ASSERT_TRUE(second.publish());
        EXPECT_TRUE(test::waitUntil([&] {
            return log.contains(QStringLiteral("Another Penwick holds the application name on "
                                               "this bus — this one answers by its own name "
                                               "{name=%1}")
                                    .arg(second.uniqueName()));
        }));
        EXPECT_EQ(
            QDBusConnection::sessionBus().interface()->serviceOwner(ApplicationBus::kServiceName),
            bus.uniqueName());
        ASSERT_TRUE(handOverFromElsewhere(second.uniqueName(), QCoreApplication::applicationPid(),
                                          LaunchRequest::parse({"--open-helper"})));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));
}

// A name written by a Penwick of another session may be anyone's on this bus now.
TEST_F(ApplicationBusTest, AHandOverReachesOnlyTheProcessTheLockNames) {
    EXPECT_FALSE(handOverFromElsewhere(bus.uniqueName(), QCoreApplication::applicationPid() + 1,
                                       LaunchRequest::parse({"--toggle-helper"})));
    EXPECT_FALSE(
        handOverFromElsewhere(QStringLiteral(":1.999999"), QCoreApplication::applicationPid(), {}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(requested.isEmpty());
}

// A Penwick that takes the call but never answers may still act on it; one that leaves the bus
// unanswered (it quit, or was ended) is told apart, so the later start can look again.
TEST_F(ApplicationBusTest, ACalleeThatLeavesTheBusUnansweredIsToldFromOneThatIsSilent) {
    // Takes every call and answers none.
    struct Silent final : QDBusVirtualObject {
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage&, const QDBusConnection&) override {
            ++calls;
            return true;
        }
        std::atomic<int> calls{0};
    };
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "leaves the bus" : "stays silent");
        const QString name = QStringLiteral("silent-%1").arg(leaves);
        Silent silent;
        QString holderName;
        {
            QDBusConnection holder =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            ASSERT_TRUE(holder.registerVirtualObject(ApplicationBus::kObjectPath, &silent));
            holderName = holder.baseService();
        }
        std::atomic<int> outcome{-1};
        std::thread later([&] {
            QDBusConnection connection =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("later"));
            outcome = int(ApplicationBus::handOver(connection, holderName,
                                                   QCoreApplication::applicationPid(),
                                                   LaunchRequest::parse({"--show-window"}), 500));
            QDBusConnection::disconnectFromBus(QStringLiteral("later"));
        });
        ASSERT_TRUE(test::waitUntil([&] { return silent.calls == 1; }));
        if (leaves)
            QDBusConnection::disconnectFromBus(name);
        EXPECT_TRUE(test::waitUntil([&] { return outcome != -1; }));
        later.join();
        EXPECT_EQ(ApplicationBus::HandOver(outcome.load()),
                  leaves ? ApplicationBus::HandOver::ended : ApplicationBus::HandOver::noAnswer);
        if (!leaves)
            QDBusConnection::disconnectFromBus(name);
    }
}

// A desktop's own shortcut reaches the well-known name with the interface's ActivateAction;
// an action Penwick does not have is refused in the log and does nothing.
TEST_F(ApplicationBusTest, TheWellKnownNameTakesTheInterfacesActions) {
    EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        ApplicationBus::kServiceName));
    std::atomic<int> replies{0};
    std::thread desktop([&] {
        QDBusConnection connection =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
        for (const QString& action : {QStringLiteral("quit"), QStringLiteral("open-helper")}) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                ApplicationBus::kServiceName, ApplicationBus::kObjectPath,
                ApplicationBus::kInterface, QStringLiteral("ActivateAction"));
            call << action << QVariantList() << QVariantMap();
            if (connection.call(call).type() == QDBusMessage::ReplyMessage)
                ++replies;
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    });
    EXPECT_TRUE(test::waitUntil([&] { return replies == 2; }));
    desktop.join();
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.front().front().value<LaunchRequest>().actions,
              QList<LaunchRequest::Action>{LaunchRequest::Action::openHelper});
    EXPECT_TRUE(log.contains("Unknown application action asked over the bus {action=quit}"));
}

} // namespace
