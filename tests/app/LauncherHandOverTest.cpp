#include "app/LauncherHandOver.h"
#include "app/SingleInstance.h"

#include "support/X11TestUtil.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace penwick;
using Outcome = LauncherHandOver::Outcome;

namespace {

class LauncherHandOverTest : public ::testing::Test {
protected:
    ~LauncherHandOverTest() override {
        for (const int fd : m_descriptors)
            ::close(fd);
        if (m_lock >= 0)
            ::close(m_lock);
    }

    std::string data() const { return dir.filePath(QStringLiteral("data")).toStdString(); }
    std::string socketPath() const {
        return dir.filePath(QStringLiteral("s.socket")).toStdString();
    }
    std::string lockPath() const { return data() + "/penwick.lock"; }

    // The launcher's hand-over on its own thread, beside this one's event loop.
    LauncherHandOver::Result launch(const std::vector<std::string>& arguments,
                                    int timeoutMs = 3000) {
        std::atomic<bool> done{false};
        LauncherHandOver::Result result;
        std::thread launcher([&] {
            result = LauncherHandOver(data(), timeoutMs).run(arguments);
            done = true;
        });
        EXPECT_TRUE(test::waitUntil([&] { return done.load(); }, timeoutMs + 5000));
        launcher.join();
        return result;
    }

    // The lock file saying `text`, held (as a running Penwick holds it) or left behind.
    void writeLock(const std::string& text, bool held) {
        QDir().mkpath(QString::fromStdString(data()));
        if (m_lock >= 0)
            ::close(m_lock); // lets go of the last one
        m_lock = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(::write(m_lock, text.data(), text.size()), ssize_t(text.size()));
        if (held) {
            ASSERT_EQ(::flock(m_lock, LOCK_EX | LOCK_NB), 0);
        }
    }
    std::string holderText(long long processId) const {
        return R"({"pid":)" + std::to_string(processId) + R"(,"socket":")" + socketPath() + "\"}";
    }
    // A listener at the socket path, in this process; closed with the test when `kept`.
    int listenAtSocket(bool kept = true) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int fd = kept ? keep(socket) : socket;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath().c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd, 4), 0);
        return fd;
    }
    int keep(int fd) {
        m_descriptors.push_back(fd);
        return fd;
    }
    // As a holder's process lets go of its lock when it ends.
    void letGoOfLock() {
        ::close(m_lock);
        m_lock = -1;
    }

    QTemporaryDir dir;

private:
    std::vector<int> m_descriptors;
    int m_lock = -1;
};

// The running Penwick's own side: the command and links arrive as given, quotes and backslashes
// included, and the launcher learns that they were taken.
TEST_F(LauncherHandOverTest, HandsCommandsAndLinksToTheRunningPenwick) {
    SingleInstance running({QString::fromStdString(data()), QString::fromStdString(socketPath())});
    ASSERT_EQ(running.claim({}), SingleInstance::Outcome::running);
    QSignalSpy received(&running, &SingleInstance::argumentsReceived);

    const std::vector<std::string> arguments{"--toggle-helper", R"(penwick://open?q="a\b")",
                                             "--show-window"};
    const LauncherHandOver::Result result = launch(arguments);
    EXPECT_EQ(result.outcome, Outcome::handedOver);
    EXPECT_EQ(result.processId, ::getpid());
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(
        received.at(0).at(0).toStringList(),
        QStringList({QStringLiteral("--toggle-helper"), QStringLiteral(R"(penwick://open?q="a\b")"),
                     QStringLiteral("--show-window")}));
}

// Whatever the launcher cannot settle is left to the program, and nothing was sent.
TEST_F(LauncherHandOverTest, LeavesToTheProgramWhatItCannotSettle) {
    const std::vector<std::string> toggle{"--toggle-helper"};
    EXPECT_EQ(launch(toggle).outcome, Outcome::notSettled) << "no data folder";

    QDir().mkpath(QString::fromStdString(data()));
    EXPECT_EQ(launch(toggle).outcome, Outcome::notSettled) << "no lock file";

    const int listener = listenAtSocket();
    writeLock(holderText(::getpid()), false);
    EXPECT_EQ(launch(toggle).outcome, Outcome::notSettled) << "a lock nobody holds";

    writeLock("", true);
    EXPECT_EQ(launch(toggle).outcome, Outcome::notSettled) << "a holder still writing";

    writeLock(holderText(::getpid() + 100000), true);
    EXPECT_EQ(launch(toggle).outcome, Outcome::notSettled) << "another process on the socket";

    writeLock(holderText(::getpid()), true);
    const std::string huge = "penwick://open?q=" + std::string(70 * 1024, 'x');
    EXPECT_EQ(launch({huge}).outcome, Outcome::notSettled) << "a message the holder refuses";
    EXPECT_EQ(launch({"--frobnicate"}).outcome, Outcome::notSettled) << "an unknown argument";

    // Nothing reached the listener: a connection that checked who listens was closed unused.
    ASSERT_EQ(::fcntl(listener, F_SETFL, O_NONBLOCK), 0);
    for (int connection; (connection = ::accept(listener, nullptr, nullptr)) >= 0;) {
        char byte;
        EXPECT_EQ(::read(connection, &byte, 1), 0);
        ::close(connection);
    }

    ::unlink(socketPath().c_str());
    EXPECT_EQ(launch(toggle).outcome, Outcome::notSettled) << "nobody listening";
}

// Once sent, a holder still running that does not say "ok" is not asked again another way: the
// request may still be acted on.
TEST_F(LauncherHandOverTest, AHolderThatTakesTheMessageWithoutAnsweringIsNoAnswer) {
    for (const std::string answer : {"", "no\n"}) {
        ::unlink(socketPath().c_str());
        const int listener = listenAtSocket();
        writeLock(holderText(::getpid()), true);
        std::string got;
        std::thread holder([&] {
            const int connection = ::accept(listener, nullptr, nullptr);
            char buffer[256];
            const ssize_t length = ::read(connection, buffer, sizeof buffer);
            got.assign(buffer, std::size_t(std::max<ssize_t>(length, 0)));
            if (!answer.empty())
                (void)!::write(connection, answer.data(), answer.size());
            ::close(connection);
        });
        const LauncherHandOver::Result result = launch({"--close-helper"});
        holder.join();
        EXPECT_EQ(result.outcome, Outcome::noAnswer) << answer;
        EXPECT_EQ(result.processId, ::getpid());
        EXPECT_EQ(got, "[\"--close-helper\"]\n");
    }
}

// A holder that ends (it quit, or was ended) before it answers lets go of its lock: it did not act
// on the message, whether it read it or not, and the program takes over rather than call it stuck.
TEST_F(LauncherHandOverTest, AHolderThatEndsBeforeItAnswersLeavesItToTheProgram) {
    for (const bool read : {true, false}) {
        SCOPED_TRACE(read ? "read, then ended" : "ended before it read");
        ::unlink(socketPath().c_str());
        const int listener = listenAtSocket(false);
        writeLock(holderText(::getpid()), true);
        std::thread holder([&] {
            pollfd pending{listener, POLLIN, 0};
            ASSERT_EQ(::poll(&pending, 1, 5000), 1);
            if (read) {
                const int connection = ::accept(listener, nullptr, nullptr);
                char buffer[256];
                EXPECT_GT(::read(connection, buffer, sizeof buffer), 0);
                ::close(connection);
            }
            ::close(listener); // a connection still waiting is refused with it
            letGoOfLock();
        });
        const LauncherHandOver::Result result = launch({"--show-window"});
        holder.join();
        EXPECT_EQ(result.outcome, Outcome::notSettled);
    }
}

TEST(LauncherHandOver, TakesOnlyCommandsAndPenwickLinks) {
    const std::map<std::vector<std::string>, bool> cases{
        {{"--toggle-helper"}, true},
        {{"--open-helper", "--close-helper", "--show-window"}, true},
        {{"PenWick://invite?org=o1&id=i1"}, true},
        {{}, false},
        {{"--toggle-helper", "--frobnicate"}, false},
        {{"-toggle-helper"}, false},
        {{"--version2"}, false},
        {{"https://penwick.app/t/1"}, false},
        {{"penwick:"}, false},
        {{"penwick://open?q=a b"}, false},
        {{"penwick://caf\xc3\xa9"}, false},
        {{"/home/ann/notes.txt"}, false},
    };
    for (const auto& [arguments, taken] : cases) {
        EXPECT_EQ(LauncherHandOver::onlyHandOverArguments(arguments), taken)
            << (arguments.empty() ? "(none)" : arguments.front());
    }
}

TEST(LauncherHandOver, FindsTheDataFolderAsTheProgramDoesOrNotAtAll) {
    struct Case {
        const char* dataHome;
        const char* home;
        std::string folder;
    };
    const Case cases[] = {
        {"/x/data", "/home/ann", "/x/data/Penwick"},
        {nullptr, "/home/ann", "/home/ann/.local/share/Penwick"},
        {"", "/home/ann", "/home/ann/.local/share/Penwick"},
        {"relative/data", "/home/ann", ""},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        const std::string folder = LauncherHandOver::dataFolder([&](const char* name) {
            return std::strcmp(name, "XDG_DATA_HOME") == 0 ? c.dataHome : c.home;
        });
        EXPECT_EQ(folder, c.folder) << (c.dataHome ? c.dataHome : "(unset)");
    }
}

TEST(LauncherHandOver, ReadsTheHolderFromTheLockOnlyWhenWholeAndNamingASocket) {
    const auto holder = LauncherHandOver::readHolder(
        R"( {"bus":":1.42","pid":4242,"socket":"\/run\/caf\u00e9 \"s\".socket"} )");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->processId, 4242);
    EXPECT_EQ(holder->socket, "/run/caf\xc3\xa9 \"s\".socket");

    for (const char* text : {
             "",
             R"({"pid":4242,"socket":"/run/s)",
             R"({"pid":4242,"bus":":1.42"})",
             R"({"pid":0,"socket":"/run/s"})",
             R"({"pid":-5,"socket":"/run/s"})",
             R"({"pid":4242,"socket":"/run/s"} trailing)",
             R"({"pid":4242,"socket":"/run/s","extra":{"a":1}})",
             R"({"pid":4242,"socket":"/run/\u0000s"})",
             R"({"pid":99999999999999999999,"socket":"/run/s"})",
         }) {
        EXPECT_FALSE(LauncherHandOver::readHolder(text)) << text;
    }
}

} // namespace
