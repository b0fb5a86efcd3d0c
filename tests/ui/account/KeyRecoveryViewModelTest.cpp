// The key-recovery model: its steps and watches over the recovery service, a request fulfilled
// while the screen was closed, and operations that keep the organization they started with.
#include "ui/account/KeyRecoveryViewModel.h"
#include "AccountScreensFixture.h"

using namespace penwick;
using namespace penwick::test;

namespace {

using Step = KeyRecoveryViewModel::RecoveryStep;

class KeyRecoveryViewModelTest : public AccountScreensTest {
protected:
    const QByteArray kKey = testKey('K');
    const QString kPassphrase = QStringLiteral("correct horse battery");
    QString uid;

    void SetUp() override {
        uid = ann.signUp(QStringLiteral("ann@example.com"), QStringLiteral("password-1"),
                         QStringLiteral("Ann"));
        enterOrganization(QStringLiteral("ORG"));
    }
    void enterOrganization(const QString& orgId) {
        Workspace workspace;
        workspace.id = orgId;
        workspace.type = Workspace::WorkspaceType::organization(orgId);
        workspace.name = QStringLiteral("Acme");
        ann.workspaces().setCurrentWorkspace(workspace);
    }
    KeyRecoveryService& service() { return *ann.orgs.keyRecovery; }
    std::unique_ptr<KeyRecoveryViewModel> screen() {
        return std::make_unique<KeyRecoveryViewModel>(service(), auth(), ann.workspaces(),
                                                      ann.accounts.sync.get());
    }
    DocumentFields request(const QString& orgId = QStringLiteral("ORG")) {
        return cloud.readDocument(QStringLiteral("tenants/%1/keyRequests/%2").arg(orgId, uid)).data;
    }
    QString requestStatus(const QString& orgId = QStringLiteral("ORG")) {
        return fields::string(request(orgId), QStringLiteral("status")).value_or(QString());
    }
    qint64 attempts() { return fields::integer(request(), QStringLiteral("attempts")).value_or(0); }
    // Files a request and has the administrator fulfil it.
    void fulfilledRequest() {
        auto model = screen();
        model->setStep(Step::requestConfirm);
        run(model->requestKey());
        model->close();
        fulfilKeyRequest(cloud, QStringLiteral("ORG"), uid, kKey, kPassphrase);
        scheduler.runPending();
    }
};

TEST_F(KeyRecoveryViewModelTest, TheRequestRoadFromOptionsToSuccess) {
    auto model = screen();
    run(model->appear());
    EXPECT_EQ(model->step(), Step::options);
    EXPECT_FALSE(service().hasBackup());

    struct Row {
        const char* action;
        Step step;
        std::optional<QString> error;
        std::optional<qint64> attemptsLeft;
        qint64 storedAttempts;
    };
    const QString wrong = QStringLiteral("not the right passphrase");
    const Row rows[] = {
        {"choose request", Step::requestConfirm, std::nullopt, std::nullopt, 0},
        {"send request", Step::requestWaiting, std::nullopt, std::nullopt, 0},
        {"admin fulfils", Step::requestPassphrase, std::nullopt, std::nullopt, 0},
        {"short passphrase", Step::requestPassphrase,
         KeyRecoveryViewModel::shortPassphraseMessage(), std::nullopt, 0},
        {"wrong passphrase", Step::requestPassphrase, std::nullopt, 4, 1},
        {"right passphrase", Step::success, std::nullopt, 4, 1},
    };
    for (const Row& row : rows) {
        const QString action = QString::fromLatin1(row.action);
        if (action == QLatin1String("choose request")) {
            model->setStep(Step::requestConfirm);
        } else if (action == QLatin1String("send request")) {
            run(model->requestKey());
        } else if (action == QLatin1String("admin fulfils")) {
            fulfilKeyRequest(cloud, QStringLiteral("ORG"), uid, kKey, kPassphrase);
            scheduler.runPending();
        } else if (action == QLatin1String("short passphrase")) {
            model->setPassphrase(QStringLiteral("short"));
            EXPECT_FALSE(model->canRecover());
            run(model->submitPassphrase());
        } else if (action == QLatin1String("wrong passphrase")) {
            model->setPassphrase(wrong);
            run(model->submitPassphrase());
        } else {
            model->setPassphrase(kPassphrase);
            EXPECT_TRUE(model->canRecover());
            run(model->submitPassphrase());
        }
        EXPECT_EQ(model->step(), row.step) << row.action;
        if (row.error) {
            EXPECT_EQ(model->errorMessage(), row.error) << row.action;
        }
        EXPECT_EQ(model->attemptsRemaining(), row.attemptsLeft) << row.action;
        EXPECT_EQ(attempts(), row.storedAttempts) << row.action;
    }
    EXPECT_EQ(ann.storedKey(QStringLiteral("ORG"), uid), kKey);
    EXPECT_EQ(requestStatus(), QStringLiteral("completed"));
    EXPECT_TRUE(cloud.readDocument(QStringLiteral("users/%1/keyBackups/ORG").arg(uid)).exists);
    EXPECT_FALSE(model->notice());
    model->finishRecovery();
    EXPECT_FALSE(service().fulfillmentListener());
}

TEST_F(KeyRecoveryViewModelTest, ARequestFulfilledWhileTheScreenWasClosedIsPickedUp) {
    fulfilledRequest();
    auto model = screen();
    run(model->appear());
    EXPECT_EQ(model->step(), Step::requestPassphrase);
    EXPECT_TRUE(service().fulfillmentListener()) << "a later re-fulfilment would go unseen";
    model->setPassphrase(kPassphrase);
    run(model->submitPassphrase());
    EXPECT_EQ(model->step(), Step::success);
}

TEST_F(KeyRecoveryViewModelTest, APendingRequestReopensOnTheWaitingStep) {
    auto first = screen();
    first->setStep(Step::requestConfirm);
    run(first->requestKey());
    first->close();
    auto model = screen();
    run(model->appear());
    EXPECT_EQ(model->step(), Step::requestWaiting);
    fulfilKeyRequest(cloud, QStringLiteral("ORG"), uid, kKey, kPassphrase);
    scheduler.runPending();
    EXPECT_EQ(model->step(), Step::requestPassphrase);
}

TEST_F(KeyRecoveryViewModelTest, SendingAgainNeverDiscardsAFulfilment) {
    fulfilledRequest();
    auto model = screen();
    model->setStep(Step::requestConfirm);
    run(model->requestKey());
    EXPECT_EQ(requestStatus(), QStringLiteral("fulfilled"));
    EXPECT_TRUE(fields::data(request(), QStringLiteral("wrappedKey")));
    EXPECT_EQ(model->step(), Step::requestPassphrase);
    model->setPassphrase(kPassphrase);
    run(model->submitPassphrase());
    EXPECT_EQ(ann.storedKey(QStringLiteral("ORG"), uid), kKey);
}

TEST_F(KeyRecoveryViewModelTest, AWorkspaceSwitchMidwayDoesNotRedirectTheRecovery) {
    fulfilledRequest();
    auto model = screen();
    run(model->appear());
    model->setPassphrase(kPassphrase);
    documents.readDelay = seconds(1);
    auto submit = start(model->submitPassphrase());
    ann.workspaces().setCurrentWorkspace(Workspace::personal());
    scheduler.advanceSeconds(10);
    ASSERT_TRUE(submit->finished);
    EXPECT_EQ(model->step(), Step::success);
    EXPECT_EQ(requestStatus(), QStringLiteral("completed"));
    EXPECT_TRUE(cloud.readDocument(QStringLiteral("users/%1/keyBackups/ORG").arg(uid)).exists);
    EXPECT_FALSE(model->notice());
}

TEST_F(KeyRecoveryViewModelTest, AFailureToCloseTheRequestIsReported) {
    fulfilledRequest();
    auto model = screen();
    run(model->appear());
    model->setPassphrase(kPassphrase);
    documents.failCommits = true;
    run(model->submitPassphrase());
    EXPECT_EQ(model->step(), Step::success);
    ASSERT_TRUE(model->notice());
    EXPECT_TRUE(model->notice()->startsWith(
        QStringLiteral("Your key is restored, but the request could not be closed: ")));
    EXPECT_EQ(requestStatus(), QStringLiteral("fulfilled"));
}

TEST_F(KeyRecoveryViewModelTest, AKeychainFailureCostsNoAttempt) {
    fulfilledRequest();
    auto model = screen();
    run(model->appear());
    model->setPassphrase(kPassphrase);
    ann.keychain.failNext(InMemoryKeychain::Op::Add, keychainstatus::kInteractionNotAllowed);
    run(model->submitPassphrase());
    EXPECT_TRUE(model->errorMessage());
    EXPECT_EQ(attempts(), 0);
    EXPECT_EQ(model->attemptsRemaining(), std::nullopt);
    EXPECT_EQ(model->step(), Step::requestPassphrase);
}

TEST_F(KeyRecoveryViewModelTest, ALockedRequestSaysSoAndBlocksRecovery) {
    fulfilledRequest();
    auto model = screen();
    run(model->appear());
    ASSERT_EQ(model->step(), Step::requestPassphrase);
    cloud.commitWrites({DocumentWrite::set(
        QStringLiteral("tenants/ORG/keyRequests/") + uid,
        {{QStringLiteral("status"), QStringLiteral("locked")}, {QStringLiteral("attempts"), 5}},
        true)});
    scheduler.runPending();
    EXPECT_TRUE(model->isRequestLocked());
    EXPECT_EQ(model->errorMessage(), KeyRecoveryViewModel::lockedMessage());
    model->setPassphrase(kPassphrase);
    EXPECT_FALSE(model->canRecover());
    // The administrator fulfils it again: the lock goes.
    fulfilKeyRequest(cloud, QStringLiteral("ORG"), uid, kKey, kPassphrase);
    scheduler.runPending();
    EXPECT_FALSE(model->isRequestLocked());
    EXPECT_TRUE(model->canRecover());
}

TEST_F(KeyRecoveryViewModelTest, WithoutAnOrganizationEveryActionIsRefused) {
    ann.workspaces().setCurrentWorkspace(Workspace::personal());
    auto model = screen();
    run(model->appear());
    EXPECT_EQ(model->step(), Step::options);
    model->setStep(Step::backupRestore);
    model->setBackupPassword(QStringLiteral("secret"));
    run(model->restoreFromBackup());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Invalid input parameters"));
    model->backToOptions();
    EXPECT_EQ(model->step(), Step::options);
    EXPECT_EQ(model->backupPassword(), QString());
    EXPECT_FALSE(model->errorMessage());
    model->setStep(Step::requestConfirm);
    run(model->requestKey());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Invalid input parameters"));
    EXPECT_EQ(model->step(), Step::requestConfirm);
}

TEST_F(KeyRecoveryViewModelTest, AMissingBackupReportsTheStoresMessage) {
    auto model = screen();
    model->setStep(Step::backupRestore);
    model->setBackupPassword(QStringLiteral("secret"));
    EXPECT_TRUE(model->canRestore());
    run(model->restoreFromBackup());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Document not found: keyBackups/ORG"));
    EXPECT_EQ(model->step(), Step::backupRestore);
}

} // namespace
