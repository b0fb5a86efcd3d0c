#include "app/SingleInstance.h"
#include "app/LaunchRequest.h"

#include "support/LogCapture.h"
#include "support/X11TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace penwick;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // A place on the shared data folder, with a socket in a runtime folder of its own.
    SingleInstance::Place place(const QString& runtime) const {
        QDir().mkpath(dir.filePath(runtime));
        return {data(), SingleInstance::socketFor(data(), dir.filePath(runtime))};
    }
    QString data() const { return dir.filePath(QStringLiteral("data")); }
    QString lockPath() const { return QDir(data()).filePath(SingleInstance::kLockFileName); }

    // A later start on its own thread, beside this one's event loop; its outcome.
    SingleInstance::Outcome laterStart(SingleInstance::Place where, const QStringList& arguments,
                                       int timeoutMs = 3000, SingleInstance::BusHandOver bus = {},
                                       bool mayRun = true) {
        std::atomic<int> outcome{-1};
        std::thread later([&] {
            SingleInstance second(where);
            second.setBusHandOver(bus);
            outcome = int(mayRun ? second.claim(arguments, timeoutMs)
                                 : second.handOver(arguments, timeoutMs));
        });
        EXPECT_TRUE(test::waitUntil([&] { return outcome != -1; }, timeoutMs + 5000));
        later.join();
        return SingleInstance::Outcome(outcome.load());
    }

    // Holds the data folder's lock as another process would, saying `holder` in it.
    int holdLock(const QJsonObject& holder) const {
        QDir().mkpath(data());
        const int fd =
            ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        const QByteArray text = QJsonDocument(holder).toJson(QJsonDocument::Compact);
        EXPECT_EQ(::pwrite(fd, text.constData(), size_t(text.size()), 0), text.size());
        return fd;
    }

    QTemporaryDir dir;
    test::LogCapture log;
};

// The program starts listening before its shell is built: what later starts hand over
// meanwhile goes to the first listener, in order, from the next turn, and to no one twice.
TEST_F(SingleInstanceTest, ArgumentsHandedOverBeforeAnythingListensGoToTheFirstListener) {
    SingleInstance first(place(QStringLiteral("run-a")));
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::running);
    for (const char* command : {"--toggle-helper", "--show-window"}) {
        EXPECT_EQ(laterStart(place(QStringLiteral("run-b")), {QString::fromLatin1(command)}),
                  SingleInstance::Outcome::handedOver);
    }
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);
    EXPECT_TRUE(received.isEmpty()) << "not while the listener is being connected";
    ASSERT_TRUE(test::waitUntil([&] { return received.count() == 2; }));
    EXPECT_EQ(received.at(0).front().toStringList(), QStringList{"--toggle-helper"});
    EXPECT_EQ(received.at(1).front().toStringList(), QStringList{"--show-window"});
    QSignalSpy second(&first, &SingleInstance::argumentsReceived);
    QCoreApplication::processEvents();
    EXPECT_TRUE(second.isEmpty());
    EXPECT_EQ(received.count(), 2);
}

// Another runtime folder (another session, another login) on the same data: the later start
// still finds the running Penwick through the data folder and hands its arguments over.
TEST_F(SingleInstanceTest, ALaterStartOnTheSameDataHandsItsArgumentsOverFromAnyRuntimeFolder) {
    auto first = std::make_unique<SingleInstance>(place(QStringLiteral("run-a")));
    ASSERT_EQ(first->claim({}), SingleInstance::Outcome::running);
    QSignalSpy received(first.get(), &SingleInstance::argumentsReceived);

    EXPECT_EQ(laterStart(place(QStringLiteral("run-b")),
                         {QStringLiteral("--toggle-helper"), QStringLiteral("ünïcode")}),
              SingleInstance::Outcome::handedOver);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.front().front().toStringList(), (QStringList{"--toggle-helper", "ünïcode"}));
    const QJsonObject holder = [&] {
        QFile file(lockPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    EXPECT_EQ(holder.value("pid").toInteger(), QCoreApplication::applicationPid());
    EXPECT_EQ(QFile::permissions(lockPath()) & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions())
        << "the user's alone";

    // Once the first has ended, the next start is the instance.
    first.reset();
    SingleInstance third(place(QStringLiteral("run-b")));
    EXPECT_EQ(third.claim({}), SingleInstance::Outcome::running);
}

// A Penwick that holds the data folder but does not answer (hung, or starting forever) keeps a
// later start out rather than letting it open the library beside it.
TEST_F(SingleInstanceTest, AHolderThatDoesNotAnswerKeepsTheLaterStartOut) {
    const int fd = holdLock({{"pid", 4242}, {"socket", dir.filePath("nobody.socket")}});
    SingleInstance later(place(QStringLiteral("run-b")));
    EXPECT_EQ(later.claim({QStringLiteral("--show-window")}, 300),
              SingleInstance::Outcome::unreachable);
    EXPECT_EQ(later.holderProcessId(), 4242);
    EXPECT_TRUE(
        log.contains("Another Penwick holds the data folder and does not answer {pid=4242}"));
    ::close(fd);

    // Its lock let go (the process ended), what it left behind is taken over.
    SingleInstance next(place(QStringLiteral("run-b")));
    EXPECT_EQ(next.claim({}), SingleInstance::Outcome::running);
}

// The bus is tried first with the name and process the holder wrote; the socket when the bus
// does not take it.
TEST_F(SingleInstanceTest, TheHoldersBusNameIsTriedBeforeItsSocket) {
    SingleInstance first(place(QStringLiteral("run-a")));
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::running);
    first.setBusName(QStringLiteral(":1.42"));
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    std::atomic<int> asked{0};
    QString askedName;
    qint64 askedPid = 0;
    const auto bus = [&](SingleInstance::Answer answer) {
        return [&, answer](const QString& name, qint64 pid, const QStringList& arguments, int) {
            askedName = name;
            askedPid = pid;
            EXPECT_EQ(LaunchRequest::parse(arguments).actions,
                      QList<LaunchRequest::Action>{LaunchRequest::Action::toggleHelper});
            ++asked;
            return answer;
        };
    };
    EXPECT_EQ(laterStart(place(QStringLiteral("run-b")), {QStringLiteral("--toggle-helper")}, 3000,
                         bus(SingleInstance::Answer::taken)),
              SingleInstance::Outcome::handedOver);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedName, QStringLiteral(":1.42"));
    EXPECT_EQ(askedPid, QCoreApplication::applicationPid());
    EXPECT_EQ(received.count(), 0) << "the bus took it";

    EXPECT_EQ(laterStart(place(QStringLiteral("run-b")), {QStringLiteral("--toggle-helper")}, 3000,
                         bus(SingleInstance::Answer::notThere)),
              SingleInstance::Outcome::handedOver);
    EXPECT_EQ(received.count(), 1) << "the socket took it";

    // Asked on the bus without an answer in time, the holder may still act on it: it is not
    // sent again another way, and the later start does not run.
    EXPECT_EQ(laterStart(place(QStringLiteral("run-b")), {QStringLiteral("--toggle-helper")}, 3000,
                         bus(SingleInstance::Answer::noAnswer)),
              SingleInstance::Outcome::unreachable);
    QCoreApplication::processEvents();
    EXPECT_EQ(received.count(), 1) << "sent twice";
}

// A start that cannot run (no display) only hands over: beside no Penwick it takes nothing, so
// the start that comes next is the instance; beside one it hands over as any later start does.
TEST_F(SingleInstanceTest, AStartThatCannotRunOnlyHandsOver) {
    SingleInstance cannotRun(place(QStringLiteral("run-b")));
    EXPECT_EQ(cannotRun.handOver({QStringLiteral("--show-window")}, 300),
              SingleInstance::Outcome::noneRunning);
    SingleInstance first(place(QStringLiteral("run-a")));
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::running) << "the lock was kept";
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    EXPECT_EQ(laterStart(place(QStringLiteral("run-b")), {QStringLiteral("--show-window")}, 3000,
                         {}, false),
              SingleInstance::Outcome::handedOver);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.front().front().toStringList(), QStringList{"--show-window"});
}

// A holder that ends (it quits, or is ended) before it answers lets go of the data folder: it did
// not act on the request, so the later start goes on as beside none, over the socket or the bus.
// One that stays is still asked nothing again.
TEST_F(SingleInstanceTest, AHolderThatEndsBeforeItAnswersIsTakenOver) {
    const QString socket = dir.filePath(QStringLiteral("holder.socket"));
    const auto endsOnTheSocket = [&](int lock) {
        QLocalServer listener;
        ASSERT_TRUE(listener.listen(socket));
        std::atomic<bool> done{false};
        std::thread later([&] {
            SingleInstance second(place(QStringLiteral("run-b")));
            EXPECT_EQ(second.claim({QStringLiteral("--show-window")}, 3000),
                      SingleInstance::Outcome::running);
            done = true;
        });
        ASSERT_TRUE(test::waitUntil([&] { return listener.hasPendingConnections(); }));
        QLocalSocket* connection = listener.nextPendingConnection();
        ASSERT_TRUE(test::waitUntil([&] { return connection->canReadLine(); }));
        connection->abort();
        ::close(lock);
        EXPECT_TRUE(test::waitUntil([&] { return done.load(); }));
        later.join();
    };
    endsOnTheSocket(holdLock({{"pid", 4242}, {"socket", socket}}));

    struct Case {
        const char* why;
        bool letsGo;
        SingleInstance::Outcome outcome;
    };
    for (const Case& c :
         {Case{"left the bus and let go", true, SingleInstance::Outcome::running},
          Case{"left the bus but holds on", false, SingleInstance::Outcome::unreachable}}) {
        SCOPED_TRACE(c.why);
        int lock = holdLock({{"pid", 4242}, {"bus", ":1.42"}, {"socket", socket}});
        QLocalServer listener;
        ASSERT_TRUE(listener.listen(socket));
        const auto ended = [&](const QString&, qint64, const QStringList&, int) {
            if (c.letsGo)
                ::close(std::exchange(lock, -1));
            return SingleInstance::Answer::ended;
        };
        EXPECT_EQ(laterStart(place(QStringLiteral("run-b")), {QStringLiteral("--show-window")},
                             1000, ended),
                  c.outcome);
        EXPECT_FALSE(listener.hasPendingConnections()) << "sent again on the socket";
        if (lock >= 0)
            ::close(lock);
    }
}

// Penwicks on different data folders run side by side, even on one runtime folder.
TEST_F(SingleInstanceTest, PenwicksOnDifferentDataRunSideBySide) {
    SingleInstance first(place(QStringLiteral("run")));
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::running);
    const QString otherData = dir.filePath(QStringLiteral("other-data"));
    SingleInstance other(
        {otherData, SingleInstance::socketFor(otherData, dir.filePath(QStringLiteral("run")))});
    EXPECT_EQ(other.claim({}), SingleInstance::Outcome::running);
}

// Another account never reaches the socket: either its folder lets nobody else in, or the socket
// itself is this user's alone. Whatever the umask, and this user still connects.
TEST_F(SingleInstanceTest, OnlyThisUserReachesTheSocketInAnyRuntimeFolder) {
    const mode_t umaskBefore = ::umask(0);
    for (const mode_t mode : {mode_t(0700), mode_t(0711), mode_t(0755), mode_t(01777)}) {
        const QString runtime = QStringLiteral("run-%1").arg(mode, 0, 8);
        const SingleInstance::Place here = place(runtime);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(runtime)).constData(), mode), 0);
        SingleInstance instance(here);
        ASSERT_EQ(instance.claim({}), SingleInstance::Outcome::running);
        struct stat socket {};
        ASSERT_EQ(::stat(QFile::encodeName(here.socket).constData(), &socket), 0)
            << runtime.toStdString();
        const mode_t others = S_IRWXG | S_IRWXO;
        EXPECT_TRUE((mode & others) == 0 || (socket.st_mode & others) == 0)
            << runtime.toStdString() << ": socket mode " << std::oct << (socket.st_mode & 0777);
        QLocalSocket client;
        client.connectToServer(here.socket);
        EXPECT_TRUE(client.waitForConnected(2000)) << runtime.toStdString();
    }
    ::umask(umaskBefore);
}

TEST_F(SingleInstanceTest, RefusesAnOversizedMessageAndKeepsListening) {
    const SingleInstance::Place here = place(QStringLiteral("run-a"));
    SingleInstance first(here);
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::running);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);
    QLocalSocket flood;
    flood.connectToServer(here.socket);
    ASSERT_TRUE(flood.waitForConnected(1000));
    flood.write(QByteArray(SingleInstance::kMaxMessageBytes + 10, 'a'));
    flood.flush();
    EXPECT_TRUE(
        test::waitUntil([&] { return flood.state() == QLocalSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(received.count(), 0);

    EXPECT_EQ(laterStart(place(QStringLiteral("run-b")), {QStringLiteral("again")}),
              SingleInstance::Outcome::handedOver);
    EXPECT_EQ(received.count(), 1);
}

TEST(LaunchRequest, ReadsCommandsAndLinksAndIgnoresEverythingElse) {
    const LaunchRequest request = LaunchRequest::parse(
        {"--toggle-helper", "--some-flag", "notes.txt", "file:///etc/passwd",
         "penwick://invite?org=o", "--show-window", "https://penwick.app/invite?id=1"});
    EXPECT_EQ(request.actions, (QList<LaunchRequest::Action>{LaunchRequest::Action::toggleHelper,
                                                             LaunchRequest::Action::showWindow}));
    ASSERT_EQ(request.urls.size(), 2);
    EXPECT_EQ(request.urls.front().scheme(), "penwick");
    EXPECT_FALSE(request.onlyHelperActions());
    EXPECT_TRUE(LaunchRequest::parse({"--close-helper"}).onlyHelperActions());
    EXPECT_FALSE(LaunchRequest::parse({}).onlyHelperActions());
    for (const auto action :
         {LaunchRequest::Action::toggleHelper, LaunchRequest::Action::openHelper,
          LaunchRequest::Action::closeHelper, LaunchRequest::Action::showWindow}) {
        EXPECT_EQ(LaunchRequest::actionNamed(LaunchRequest::actionName(action)), action);
        EXPECT_EQ(LaunchRequest::parse({LaunchRequest::option(action)}).actions.value(0), action);
    }
    EXPECT_FALSE(LaunchRequest::actionNamed("quit"));
}

} // namespace
