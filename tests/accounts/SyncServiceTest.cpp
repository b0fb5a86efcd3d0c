#include "accounts/SyncService.h"

#include "AccountsTestUtil.h"
#include "accounts/FirestoreService.h"
#include "accounts/NetworkMonitor.h"
#include "foundation/VirtualScheduler.h"
#include "model/Template.h"
#include "model/WorkspaceManager.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::run;

namespace {

class CountingListener final : public ListenerRemovable {
public:
    int removals = 0;
    void remove() override { ++removals; }
};

class SyncServiceTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    test::LogCapture log;
    LocalDocumentDatabase db{QString(), scheduler, scheduler};
    FirestoreService firestore{db};
    NetworkMonitor monitor{nullptr, scheduler};
    SyncService sync{firestore, monitor};
    ModelContainer models{WorkspaceManager::modelSchema(), ModelConfiguration::inMemory()};

    std::shared_ptr<Template> addTemplate(const QString& firestoreId) {
        auto record = models.mainContext().insert(Template::create(
            QStringLiteral("T"), TemplateContent(), 0, 0, 0, nullptr, std::nullopt));
        record->setFirestoreId(firestoreId);
        return record;
    }
};

TEST_F(SyncServiceTest, RetryBeforeSignInOrWithNothingFailedDoesNothing) {
    sync.addFailedDecryption(QStringLiteral("a"), QStringLiteral("bad key"));
    log.clear();
    run(sync.retryFailedDecryptions());
    EXPECT_EQ(sync.failedDecryptionIds().size(), 1);
    EXPECT_TRUE(log.lines(QStringLiteral("sync")).isEmpty());

    SyncService fresh(firestore, monitor);
    fresh.setModelContext(&models.mainContext());
    QSignalSpy spy(&fresh, &SyncService::changed);
    run(fresh.retryFailedDecryptions());
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(SyncServiceTest, RetryMarksTheFirstTemplateOfEachIdAndCountsTheIds) {
    const auto first = addTemplate(QStringLiteral("a"));
    const auto twin = addTemplate(QStringLiteral("a"));
    models.mainContext().save();
    sync.setModelContext(&models.mainContext());
    sync.addFailedDecryption(QStringLiteral("a"), QStringLiteral("bad key"));
    sync.addFailedDecryption(QStringLiteral("b"), QStringLiteral("bad key"));
    run(sync.retryFailedDecryptions());
    EXPECT_EQ(first->syncState(), SyncState::pendingDownload);
    EXPECT_NE(twin->syncState(), SyncState::pendingDownload);
    EXPECT_TRUE(sync.failedDecryptionIds().isEmpty());
    EXPECT_FALSE(sync.decryptionErrorMessage().has_value());
    EXPECT_FALSE(models.mainContext().hasChanges()) << "saved";
    EXPECT_TRUE(log.contains(QStringLiteral("Marked 2 template(s) for re-download")));
}

TEST_F(SyncServiceTest, CancelTasksStopsWorkAndRemovesEveryListenerOnce) {
    auto task = std::make_shared<CancellationSource>();
    sync.setSyncTask(task);
    auto a = std::make_shared<CountingListener>();
    auto b = std::make_shared<CountingListener>();
    sync.addListener(a);
    sync.addListener(b);
    sync.cancelTasks();
    EXPECT_TRUE(task->token().isCancelled());
    EXPECT_EQ(a->removals, 1);
    EXPECT_EQ(b->removals, 1);
    EXPECT_TRUE(sync.activeListeners().empty());
    sync.cancelTasks();
    EXPECT_EQ(a->removals, 1);
}

TEST_F(SyncServiceTest, EqualWritesNotifyNobody) {
    sync.setCurrentUserId(QStringLiteral("u"));
    QSignalSpy spy(&sync, &SyncService::changed);
    sync.setCurrentUserId(QStringLiteral("u"));
    sync.setModelContext(nullptr);
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
