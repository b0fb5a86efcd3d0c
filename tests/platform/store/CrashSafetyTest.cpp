// A process killed at any point of a burst of saves loses no save that had returned, leaves no
// save half written, and leaves a file that opens and takes further saves.

#include "TestRecords.h"

#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace penwick;
using namespace penwick::test;

namespace {

const QString kCounter = QStringLiteral("counter");

char fillOf(qint64 rank, int index) {
    return char((rank * 7 + index) % 251);
}

// Runs in the forked child: opens the store as the last kill left it and saves until killed.
// Save n adds a few items of rank n, each titled with how many the save added, and moves the one
// counter folder to n; once the save has returned, n is reported on the pipe. The sizes come
// from `seed`, so every run writes differently.
[[noreturn]] void writeUntilKilled(const QString& path, int reportFd, quint32 seed, int maxData) {
    try {
        std::mt19937 random(seed);
        ModelContainer container(testSchema(), ModelConfiguration::file(path));
        ModelContext& context = container.mainContext();
        auto counters = context.fetch<Folder>(
            FetchDescriptor().where(Predicate::equal(QStringLiteral("name"), kCounter)));
        std::shared_ptr<Folder> counter;
        qint64 rank = 0;
        if (counters.empty()) {
            counter = Folder::make();
            counter->setName(kCounter);
            context.insert(counter);
        } else {
            counter = counters.front();
            rank = counter->sortOrder() + 1;
        }
        for (;; ++rank) {
            const int count = 1 + int(random() % 6);
            for (int i = 0; i < count; ++i) {
                auto item = Item::make(QString::number(count), rank);
                item->setData(QByteArray(16 + int(random() % maxData), fillOf(rank, i)));
                context.insert(item);
            }
            counter->setSortOrder(rank);
            context.save();
            if (write(reportFd, &rank, sizeof rank) != sizeof rank) {
                _exit(3);
            }
        }
    } catch (...) {
        _exit(2);
    }
}

bool readReport(int fd, qint64& rank) {
    return read(fd, &rank, sizeof rank) == sizeof rank;
}

struct KillPoint {
    int reportsBeforeKill;               // reports to wait for
    std::chrono::microseconds killDelay; // then how long more the child may go on
    int maxData = 4096;                  // the largest item a save adds, in bytes
};

// Starts a writer on `path`, kills it as `run` says and returns the last rank it reported, or
// `lastReported` when it reported none.
qint64 writeAndKill(const QString& path, const KillPoint& run, quint32 seed, qint64 lastReported) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return lastReported;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        writeUntilKilled(path, fds[1], seed, run.maxData);
    }
    close(fds[1]);
    if (child < 0) {
        ADD_FAILURE() << "no fork";
        close(fds[0]);
        return lastReported;
    }

    qint64 rank = 0;
    for (int reports = 0; reports < run.reportsBeforeKill && readReport(fds[0], rank); ++reports) {
        lastReported = rank;
    }
    // The kill lands at a random point of a later save: wait for the child's reports until the
    // deadline, never longer.
    const auto deadline = std::chrono::steady_clock::now() + run.killDelay;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        const timespec timeout{time_t(left.count() / 1000000000), long(left.count() % 1000000000)};
        pollfd ready{fds[0], POLLIN, 0};
        if (ppoll(&ready, 1, &timeout, nullptr) <= 0 || !readReport(fds[0], rank)) {
            break;
        }
        lastReported = rank;
    }
    kill(child, SIGKILL);
    // Reports already in the pipe were for saves that had returned as well.
    while (readReport(fds[0], rank)) {
        lastReported = rank;
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own with " << status;
    return lastReported;
}

// Every save up to the counter's is whole, none after it is there, and no reported save is lost.
void expectWholeSavesThrough(ModelContext& context, qint64 lastReported) {
    auto counters = context.fetch<Folder>(
        FetchDescriptor().where(Predicate::equal(QStringLiteral("name"), kCounter)));
    const qint64 committed = counters.empty() ? -1 : counters.front()->sortOrder();
    ASSERT_GE(committed, lastReported) << "a save that had returned was lost";
    ASSERT_LE(committed, lastReported + 1) << "more saves than were made";

    const auto items = context.fetch<Item>(FetchDescriptor().sortedBy(QStringLiteral("rank")));
    qint64 expectedRank = 0;
    std::size_t at = 0;
    while (at < items.size()) {
        const qint64 rank = items[at]->rank();
        ASSERT_EQ(rank, expectedRank) << "a save is missing or out of order";
        const int count = items[at]->title().toInt();
        ASSERT_GE(count, 1);
        for (int i = 0; i < count; ++i, ++at) {
            ASSERT_LT(at, items.size()) << "save " << rank << " is half written";
            ASSERT_EQ(items[at]->rank(), rank) << "save " << rank << " is half written";
            const auto data = items[at]->data();
            ASSERT_TRUE(data && data->size() >= 16);
            ASSERT_EQ(*data, QByteArray(data->size(), fillOf(rank, i)));
        }
        ++expectedRank;
    }
    EXPECT_EQ(expectedRank - 1, committed) << "the counter and the items disagree";
}

TEST(CrashSafety, KillingTheWriterAtRandomPointsLosesNoSaveThatHadReturned) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("penwick.store"));
    std::mt19937 random(20261217); // fixed, so a failing run can be replayed
    std::uniform_int_distribution<int> reports(1, 40);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    qint64 lastReported = -1;
    for (int round = 0; round < 25; ++round) {
        const KillPoint run{reports(random), std::chrono::microseconds(delayMicroseconds(random))};
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ": kill after " << run.reportsBeforeKill
                     << " reports and " << run.killDelay.count() << " us");
        lastReported = writeAndKill(path, run, quint32(random()), lastReported);
        // Each round's writer goes on from the file the previous kill left.
        ModelContainer reopened(testSchema(), ModelConfiguration::file(path));
        expectWholeSavesThrough(reopened.mainContext(), lastReported);
        if (HasFatalFailure()) {
            return;
        }
    }
    ModelContainer reopened(testSchema(), ModelConfiguration::file(path));
    reopened.mainContext().insert(Item::make(QStringLiteral("after")));
    reopened.mainContext().save();
}

// Saves of up to 64 KB fill the write-ahead log every few dozen saves, so the kills land while the
// checkpointer's thread copies it back too; the file it was writing stays whole.
TEST(CrashSafety, KillingTheWriterWhileItsLogIsCopiedBackLosesNoSave) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("penwick.store"));
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> reports(20, 120);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    qint64 lastReported = -1;
    int copiedWhileRunning = 0;
    for (int round = 0; round < 12; ++round) {
        const KillPoint run{reports(random), std::chrono::microseconds(delayMicroseconds(random)),
                            64 * 1024};
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ": kill after " << run.reportsBeforeKill
                     << " reports and " << run.killDelay.count() << " us");
        const qint64 before = QFileInfo(path).size();
        lastReported = writeAndKill(path, run, quint32(random()), lastReported);
        // Only a checkpoint grows the file while its writer runs: nobody closed it cleanly.
        copiedWhileRunning += QFileInfo(path).size() > before ? 1 : 0;
        ModelContainer reopened(testSchema(), ModelConfiguration::file(path));
        expectWholeSavesThrough(reopened.mainContext(), lastReported);
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_GT(copiedWhileRunning, 0) << "no kill came after a checkpoint had begun";
}

} // namespace
