// A process killed in the middle of a burst of saves loses no save that had returned.

#include "TestRecords.h"

#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace penwick;
using namespace penwick::test;

namespace {

// Runs in the forked child: saves one record at a time and reports each rank once its save
// returned, until it is killed.
[[noreturn]] void writeUntilKilled(const QString& path, int reportFd) {
    try {
        ModelContainer container(testSchema(), ModelConfiguration::file(path));
        ModelContext& context = container.mainContext();
        for (qint64 rank = 0;; ++rank) {
            auto item = Item::make(QStringLiteral("burst"), rank);
            item->setData(QByteArray(512, char(rank % 251)));
            context.insert(item);
            if (rank % 3 == 0) {
                context.insert(Folder::make())->setSortOrder(rank);
            }
            context.save();
            if (write(reportFd, &rank, sizeof rank) != sizeof rank) {
                _exit(3);
            }
        }
    } catch (...) {
        _exit(2);
    }
}

TEST(CrashSafety, KillingTheWriterLosesNoCommittedRecord) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("penwick.store"));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        writeUntilKilled(path, fds[1]);
    }
    close(fds[1]);

    qint64 lastCommitted = -1;
    qint64 rank = 0;
    while (lastCommitted < 300 && read(fds[0], &rank, sizeof rank) == sizeof rank) {
        lastCommitted = rank;
    }
    kill(child, SIGKILL);
    // Reports already in the pipe were committed as well.
    while (read(fds[0], &rank, sizeof rank) == sizeof rank) {
        lastCommitted = rank;
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own with " << status;
    ASSERT_GE(lastCommitted, 300);

    ModelContainer reopened(testSchema(), ModelConfiguration::file(path));
    auto items =
        reopened.mainContext().fetch<Item>(FetchDescriptor().sortedBy(QStringLiteral("rank")));
    ASSERT_GE(qint64(items.size()), lastCommitted + 1);
    for (qint64 i = 0; i <= lastCommitted; ++i) {
        ASSERT_EQ(items[i]->rank(), i);
        ASSERT_EQ(items[i]->data(), QByteArray(512, char(i % 251)));
    }
    EXPECT_EQ(reopened.mainContext().fetchCount(Folder::entityDescription()) * 3 >=
                  lastCommitted + 1,
              true);
    // The reopened store keeps working.
    reopened.mainContext().insert(Item::make(QStringLiteral("after")));
    reopened.mainContext().save();
}

} // namespace
