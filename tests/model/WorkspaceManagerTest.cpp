// The workspace manager over an in-memory store with fake stores and services.

#include "ModelTestSupport.h"

#include "foundation/UserDefaults.h"
#include "model/Invitation.h"
#include "model/Organization.h"
#include "model/OrganizationMember.h"
#include "model/Style.h"
#include "model/StyleEmbedding.h"
#include "model/Team.h"
#include "model/TeamMember.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/TemplateEmbedding.h"
#include "model/TemplateTranslation.h"
#include "model/TemplateVersion.h"
#include "model/UserProfile.h"
#include "model/WorkspaceAssembly.h"
#include "platform/store/StoreError.h"
#include "support/TaskTestUtil.h"

#include <QTemporaryDir>

using namespace penwick;
using namespace penwick::test;

namespace {

struct FakeTemplateStore final : WorkspaceTemplateStore {
    FakeTemplateStore(ModelContext& context, std::optional<QString> orgId)
        : context(context), orgId(std::move(orgId)) {
        fetchCategories();
    }
    std::vector<std::shared_ptr<TemplateCategory>> categories() const override { return fetched; }
    void fetchCategories() override {
        fetched = context.fetch<TemplateCategory>(
            FetchDescriptor()
                .where(Predicate::equal(QStringLiteral("orgId"), QVariant()))
                .sortedBy(QStringLiteral("sortOrder")));
    }
    void seedDefaultContent() override {
        ++seeds;
        auto category =
            TemplateCategory::create(QStringLiteral("Greetings"), QStringLiteral("34C759"),
                                     QStringLiteral("2EAD4F"), true, 0, std::nullopt);
        Template::create(QStringLiteral("Welcome Greeting"), {}, 0, 0, 0, category, std::nullopt);
        context.insert(category);
    }
    bool save() override {
        try {
            context.save();
            return true;
        } catch (const StoreError&) {
            ++failedSaves;
            return false;
        }
    }
    void setActivityTracker(std::weak_ptr<DailyActivityTracker> t) override { activity = t; }
    void setActivationTracker(std::weak_ptr<ActivationTracker> t) override { activation = t; }
    void setAnalyticsService(std::shared_ptr<AnalyticsService> s) override { analytics = s; }

    ModelContext& context;
    std::optional<QString> orgId;
    std::vector<std::shared_ptr<TemplateCategory>> fetched;
    int seeds = 0;
    int failedSaves = 0;
    std::weak_ptr<DailyActivityTracker> activity;
    std::weak_ptr<ActivationTracker> activation;
    std::shared_ptr<AnalyticsService> analytics;
};

struct FakeStyleStore final : WorkspaceStyleStore {
    void seedDefaultStylesIfNeeded() override { ++seedCalls; }
    int seedCalls = 0;
};

struct FakeFactory final : WorkspaceStoreFactory {
    std::shared_ptr<WorkspaceTemplateStore>
    makeTemplateStore(ModelContext& context, const std::optional<QString>& orgId) override {
        templateStores.push_back(std::make_shared<FakeTemplateStore>(context, orgId));
        return templateStores.back();
    }
    std::shared_ptr<WorkspaceStyleStore>
    makeStyleStore(ModelContext&, const std::optional<QString>& orgId) override {
        styleOrgIds.push_back(orgId);
        styleStores.push_back(std::make_shared<FakeStyleStore>());
        return styleStores.back();
    }
    std::vector<std::shared_ptr<FakeTemplateStore>> templateStores;
    std::vector<std::shared_ptr<FakeStyleStore>> styleStores;
    std::vector<std::optional<QString>> styleOrgIds;
};

struct FakeAuth final : CurrentUserSource {
    std::optional<QString> currentUserId() const override { return userId; }
    std::optional<QString> userId;
};

struct FakeSync final : SyncServiceProtocol {
    void cancelTasks() override { ++cancels; }
    int cancels = 0;
};

struct FakeEncryption final : EncryptionServiceProtocol {
    Task<void> deleteOrgKey(QString orgId, QString userId) override {
        calls << QStringLiteral("org:%1:%2").arg(orgId, userId);
        if (failing.contains(orgId)) {
            throw Error(QStringLiteral("keychain"), -25308, QStringLiteral("Keychain locked."));
        }
        co_return;
    }
    Task<void> deleteDeprecatedPersonalKey(QString userId) override {
        calls << QStringLiteral("personal:%1").arg(userId);
        co_return;
    }
    QStringList calls;
    QStringList failing;
};

struct FakeListener final : ListenerRemovable {
    void remove() override { ++removals; }
    int removals = 0;
};

// Opaque service objects: the manager only holds and hands them on.
template <typename T> std::shared_ptr<T> opaque() {
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<T>(owner, reinterpret_cast<T*>(owner.get()));
}

class WorkspaceManagerTest : public ModelTest {
protected:
    std::unique_ptr<WorkspaceManager> makeManager(OpenedStore store = {}) {
        if (!store.container) {
            store.container = std::move(m_container);
        }
        auto manager = std::make_unique<WorkspaceManager>(std::move(store), m_factory, m_defaults);
        return manager;
    }

    FakeTemplateStore& store(WorkspaceManager& manager) {
        return static_cast<FakeTemplateStore&>(*manager.currentStore());
    }

    std::shared_ptr<FakeFactory> m_factory = std::make_shared<FakeFactory>();
    UserDefaults m_defaults;
};

Workspace organizationWorkspace(const QString& orgId) {
    return {QStringLiteral("org-") + orgId, Workspace::WorkspaceType::organization(orgId),
            QStringLiteral("Acme"), QStringLiteral("building.2"), QColor(Qt::blue)};
}

TEST_F(WorkspaceManagerTest, StartBuildsPersonalStoresAndSeedsAnEmptyLibraryOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("penwick.store"));
    {
        auto manager = makeManager(WorkspaceManager::makeModelContainer(path));
        EXPECT_EQ(manager->currentWorkspace(), Workspace::personal());
        EXPECT_EQ(manager->availableWorkspaces(), QList<Workspace>{Workspace::personal()});
        EXPECT_FALSE(manager->storeIsTemporary());
        EXPECT_EQ(store(*manager).seeds, 1);
        EXPECT_EQ(store(*manager).categories().size(), 1u);
        EXPECT_FALSE(store(*manager).orgId);
        EXPECT_EQ(m_factory->styleStores.back()->seedCalls, 1);
    }
    auto again = makeManager(WorkspaceManager::makeModelContainer(path));
    EXPECT_EQ(store(*again).seeds, 0);
    EXPECT_EQ(store(*again).categories().size(), 1u);
    // The style store decides about its own seeding each start.
    EXPECT_EQ(m_factory->styleStores.back()->seedCalls, 1);
}

TEST_F(WorkspaceManagerTest, TemporaryStoreIsSeededAndReported) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("penwick.store"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, '\x7f'));
    file.close();
    OpenedStore opened = WorkspaceManager::makeModelContainer(path);
    // What the user is told at start (see LibraryOpening): why, and where the file is kept.
    ASSERT_TRUE(opened.problem);
    EXPECT_EQ(opened.problem->kind, StoreOpenProblem::Kind::damaged);
    EXPECT_TRUE(opened.problem->explanation().contains(path));
    auto manager = makeManager(std::move(opened));
    EXPECT_TRUE(manager->storeIsTemporary());
    EXPECT_TRUE(manager->property("storeIsTemporary").toBool());
    EXPECT_EQ(store(*manager).seeds, 1);
    EXPECT_TRUE(
        WorkspaceManager::storeWarningMessage().startsWith("Nothing you change now is kept"));
}

TEST_F(WorkspaceManagerTest, SwitchRefusesOrganizationWorkspaces) {
    auto manager = makeManager();
    auto auth = std::make_shared<FakeAuth>();
    auth->userId = QStringLiteral("u1");
    manager->setAuthService(auth);
    const auto storeBefore = manager->currentStore();
    int changes = 0;
    QObject::connect(manager.get(), &WorkspaceManager::currentWorkspaceChanged, [&] { ++changes; });

    manager->switchWorkspace(organizationWorkspace(QStringLiteral("o1")));
    EXPECT_EQ(manager->currentWorkspace(), Workspace::personal());
    EXPECT_EQ(manager->currentStore(), storeBefore);
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("lastWorkspaceOrgId_u1")));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(
        logLines(QStringLiteral("workspace")),
        QStringList{QStringLiteral("Teams disabled — ignoring non-personal workspace switch")});

    manager->switchWorkspace(Workspace::personal()); // already current
    EXPECT_EQ(manager->currentStore(), storeBefore);
    EXPECT_FALSE(m_defaults.contains(QStringLiteral("lastWorkspaceOrgId_u1")));

    // The sign-in handler's reset writes equal values: nobody is told.
    int listChanges = 0;
    QObject::connect(manager.get(), &WorkspaceManager::availableWorkspacesChanged,
                     [&] { ++listChanges; });
    manager->setCurrentWorkspace(Workspace::personal());
    manager->setAvailableWorkspaces({Workspace::personal()});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(listChanges, 0);
    manager->setAvailableWorkspaces({Workspace::personal(), Workspace::teamPlaceholder()});
    EXPECT_EQ(listChanges, 1);
}

TEST_F(WorkspaceManagerTest, PlaceholderThroughEitherSwitch) {
    auto manager = makeManager();
    auto auth = std::make_shared<FakeAuth>();
    auth->userId = QStringLiteral("u1");
    manager->setAuthService(auth);
    auto activity = opaque<DailyActivityTracker>();
    auto analytics = opaque<AnalyticsService>();
    manager->setActivityTracker(activity);
    manager->setAnalyticsService(analytics);
    const auto storeBefore = manager->currentStore();

    manager->switchToPlaceholderWorkspace(Workspace::teamPlaceholder());
    EXPECT_EQ(manager->currentWorkspace(), Workspace::teamPlaceholder());
    EXPECT_EQ(manager->currentStore(), storeBefore);
    EXPECT_TRUE(
        logLines(QStringLiteral("workspace"))
            .contains(QStringLiteral("Switched to placeholder workspace {id=team-placeholder}")));

    manager->switchWorkspace(Workspace::personal());
    EXPECT_NE(manager->currentStore(), storeBefore);
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("lastWorkspaceOrgId_u1")), QString());
    EXPECT_EQ(store(*manager).activity.lock(), activity);
    EXPECT_EQ(store(*manager).analytics, analytics);
    EXPECT_FALSE(store(*manager).orgId);
    EXPECT_FALSE(m_factory->styleOrgIds.back());

    m_defaults.remove(QStringLiteral("lastWorkspaceOrgId_u1"));
    manager->switchWorkspace(Workspace::teamPlaceholder());
    EXPECT_EQ(manager->currentWorkspace(), Workspace::teamPlaceholder());
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("lastWorkspaceOrgId_u1")), QString());
}

// The assembly hands every connected service to the manager, which passes them on to the stores
// it builds and asks them at sign-out.
TEST_F(WorkspaceManagerTest, TheAssemblyConnectsTheOtherSubsystemsServices) {
    const WorkspaceAssembly workspace({std::move(m_container), false}, m_factory, m_defaults);
    int notified = 0;
    QObject::connect(workspace.manager.get(), &WorkspaceManager::dependenciesChanged,
                     [&] { ++notified; });
    auto auth = std::make_shared<FakeAuth>();
    auth->userId = QStringLiteral("u1");
    auto sync = std::make_shared<FakeSync>();
    auto encryption = std::make_shared<FakeEncryption>();
    auto activity = opaque<DailyActivityTracker>();
    auto activation = opaque<ActivationTracker>();
    auto analytics = opaque<AnalyticsService>();
    workspace.connect({auth, sync, encryption, activity, activation, analytics});
    EXPECT_EQ(notified, 6);

    workspace.manager->switchToPlaceholderWorkspace(Workspace::teamPlaceholder());
    workspace.manager->switchWorkspace(Workspace::personal());
    EXPECT_EQ(store(*workspace.manager).activity.lock(), activity);
    EXPECT_EQ(store(*workspace.manager).activation.lock(), activation);
    EXPECT_EQ(store(*workspace.manager).analytics, analytics);

    ASSERT_TRUE(
        penwick::test::start(workspace.manager->handleSignOut(QStringLiteral("u1")))->finished);
    EXPECT_EQ(sync->cancels, 1);
    EXPECT_EQ(encryption->calls, QStringList{QStringLiteral("personal:u1")});
}

TEST_F(WorkspaceManagerTest, RestoreLooksUpTheSavedOrganization) {
    auto manager = makeManager();
    manager->restoreLastWorkspace(); // nobody signed in
    auto auth = std::make_shared<FakeAuth>();
    auth->userId = QStringLiteral("u1");
    manager->setAuthService(auth);
    manager->restoreLastWorkspace(); // nothing saved
    m_defaults.setValue(QStringLiteral("lastWorkspaceOrgId_u1"), QString());
    manager->restoreLastWorkspace(); // the personal workspace was saved
    EXPECT_TRUE(logLines(QStringLiteral("workspace")).isEmpty());

    m_defaults.setValue(QStringLiteral("lastWorkspaceOrgId_u1"), QStringLiteral("personal"));
    manager->restoreLastWorkspace();
    EXPECT_EQ(logLines(QStringLiteral("workspace")),
              QStringList{QStringLiteral(
                  "Last workspace not found, staying on personal {savedOrgId=personal}")});

    // Offered but refused: the restore still goes through the switch's refusal.
    manager->setAvailableWorkspaces({Workspace::personal(), organizationWorkspace("o1")});
    m_defaults.setValue(QStringLiteral("lastWorkspaceOrgId_u1"), QStringLiteral("o1"));
    manager->restoreLastWorkspace();
    EXPECT_EQ(
        logLines(QStringLiteral("workspace")).mid(1),
        (QStringList{QStringLiteral("Restoring last workspace {orgId=o1}"),
                     QStringLiteral("Teams disabled — ignoring non-personal workspace switch")}));
    EXPECT_EQ(manager->currentWorkspace(), Workspace::personal());
}

TEST_F(WorkspaceManagerTest, SignOutThatCannotSaveSaysSoAndStillFinishes) {
    auto manager = makeManager(
        {std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                          ModelConfiguration::inMemory(/*allowsSave=*/false)),
         false});
    EXPECT_EQ(store(*manager).failedSaves, 1); // the seed could not be kept either
    SystemLog::shared().store().clear();
    auto outcome = penwick::test::start(manager->handleSignOut(std::nullopt));
    ASSERT_TRUE(outcome->finished);
    EXPECT_FALSE(outcome->error);
    const QStringList lines = logLines(QStringLiteral("workspace"));
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(
        QStringLiteral("Saving the store failed during sign-out cleanup {error=")));
    EXPECT_EQ(lines.last(), QStringLiteral("Sign-out cleanup complete"));
}

class SignOut : public WorkspaceManagerTest {
protected:
    void SetUp() override {
        ModelContext& ctx = context();
        for (const char* org : {"o1", "o2"}) {
            ctx.insert(OrganizationMember::create(QString::fromLatin1(org), QStringLiteral("u1"),
                                                  MemberRole::editor, QString(), QString(),
                                                  std::nullopt));
            ctx.insert(
                Organization::create(QString::fromLatin1(org), QString(), QString(), QString(), 1));
        }
        ctx.insert(OrganizationMember::create(QStringLiteral("o1"), QStringLiteral("someone"),
                                              MemberRole::viewer, QString(), QString(),
                                              std::nullopt));
        ctx.insert(UserProfile::create(QStringLiteral("u1"), QString(), QString(), std::nullopt,
                                       std::nullopt));
        auto team = std::make_shared<Team>();
        team->setFirestoreId(QStringLiteral("t"));
        ctx.insert(team);
        ctx.insert(std::make_shared<TeamMember>());
        auto invitation = std::make_shared<Invitation>();
        invitation->setFirestoreId(QStringLiteral("i"));
        ctx.insert(invitation);

        auto personal = TemplateCategory::create(QStringLiteral("Mine"), QString(), QString(),
                                                 false, 5, std::nullopt);
        auto mine = Template::create(QStringLiteral("mine"), {}, 0, 0, 0, personal, std::nullopt);
        TemplateVersion::create(mine, 1, std::nullopt, QString(), QString(), std::nullopt,
                                std::nullopt);
        // A version carrying an organization id goes even though its template is personal.
        TemplateVersion::create(mine, 2, std::nullopt, QString(), QString(), std::nullopt,
                                std::nullopt)
            ->setOrgId(QStringLiteral("o1"));
        ctx.insert(personal);
        auto orgCategory = TemplateCategory::create(QStringLiteral("Shared"), QString(), QString(),
                                                    false, 0, QStringLiteral("o1"));
        auto shared = Template::create(QStringLiteral("shared"), {}, 0, 0, 0, orgCategory,
                                       QStringLiteral("o1"));
        auto translation = std::make_shared<TemplateTranslation>();
        translation->setParentTemplate(shared);
        ctx.insert(orgCategory);
        auto orgStyle = Style::create(QStringLiteral("Org style"), 0, false, true, std::nullopt,
                                      std::nullopt, QStringLiteral("o1"), std::nullopt);
        ctx.insert(orgStyle);
        auto embedding = std::make_shared<TemplateEmbedding>();
        embedding->setOrgId(QStringLiteral("o1"));
        ctx.insert(embedding);
        ctx.insert(std::make_shared<StyleEmbedding>());
        ctx.save();

        manager = makeManager();
        auth->userId = QStringLiteral("u1");
        manager->setAuthService(auth);
        manager->setSyncService(sync);
        manager->setEncryptionService(encryption);
        manager->setMembershipListener(listener);
        SystemLog::shared().store().clear();
    }

    void signOut(std::optional<QString> outgoing) {
        auto outcome = penwick::test::start(manager->handleSignOut(std::move(outgoing)));
        ASSERT_TRUE(outcome->finished);
        ASSERT_FALSE(outcome->error);
    }

    qint64 count(const EntityDescription& entity) { return freshContext()->fetchCount(entity); }

    std::unique_ptr<ModelContext> freshContext() {
        return std::make_unique<ModelContext>(manager->container());
    }

    std::unique_ptr<WorkspaceManager> manager;
    std::shared_ptr<FakeAuth> auth = std::make_shared<FakeAuth>();
    std::shared_ptr<FakeSync> sync = std::make_shared<FakeSync>();
    std::shared_ptr<FakeEncryption> encryption = std::make_shared<FakeEncryption>();
    std::shared_ptr<FakeListener> listener = std::make_shared<FakeListener>();
};

TEST_F(SignOut, RemovesKeysAndOrganizationRecordsAndKeepsThePersonalLibrary) {
    manager->switchToPlaceholderWorkspace(Workspace::teamPlaceholder());
    SystemLog::shared().store().clear();
    const auto storeBefore = manager->currentStore();
    // The authentication service forgets the user before the clean-up runs.
    auth->userId.reset();
    signOut(QStringLiteral("u1"));

    EXPECT_EQ(encryption->calls,
              (QStringList{QStringLiteral("org:o1:u1"), QStringLiteral("org:o2:u1"),
                           QStringLiteral("personal:u1")}));
    EXPECT_EQ(listener->removals, 1);
    EXPECT_EQ(manager->membershipListener(), nullptr);
    EXPECT_EQ(sync->cancels, 1);
    EXPECT_EQ(manager->currentWorkspace(), Workspace::personal());
    EXPECT_EQ(manager->availableWorkspaces(), QList<Workspace>{Workspace::personal()});
    EXPECT_NE(manager->currentStore(), storeBefore);

    for (const EntityDescription* gone :
         {&Organization::entityDescription(), &OrganizationMember::entityDescription(),
          &Invitation::entityDescription(), &Team::entityDescription(),
          &TeamMember::entityDescription(), &UserProfile::entityDescription(),
          &TemplateTranslation::entityDescription()}) {
        EXPECT_EQ(count(*gone), 0) << gone->name().toStdString();
    }
    auto check = freshContext();
    auto templates = check->fetch<Template>();
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0]->title(), QStringLiteral("mine"));
    auto categories = check->fetch<TemplateCategory>();
    for (const auto& category : categories) {
        EXPECT_FALSE(category->orgId());
    }
    auto versions = check->fetch<TemplateVersion>();
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0]->versionNumber(), 1);
    EXPECT_EQ(count(Style::entityDescription()), 1);
    EXPECT_EQ(count(TemplateEmbedding::entityDescription()), 1);
    EXPECT_EQ(count(StyleEmbedding::entityDescription()), 1);

    const QStringList lines = logLines(QStringLiteral("workspace"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Handling sign-out cleanup"),
                                  QStringLiteral("Deleted org key from the keyring {orgId=o1}"),
                                  QStringLiteral("Deleted org key from the keyring {orgId=o2}"),
                                  QStringLiteral("Deleted personal key from the keyring"),
                                  QStringLiteral("Keyring clean-up complete {orgKeys=2}"),
                                  QStringLiteral("Sign-out cleanup complete")}));
}

TEST_F(SignOut, AKeyThatCannotBeDeletedIsReportedAsAFailure) {
    encryption->failing << QStringLiteral("o1");
    signOut(QStringLiteral("u1"));
    EXPECT_EQ(encryption->calls.size(), 3);
    const QStringList lines = logLines(QStringLiteral("workspace"));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("Failed to delete org key from the keyring {orgId=o1}"));
    EXPECT_EQ(lines[2], QStringLiteral("Deleted org key from the keyring {orgId=o2}"));
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("No org key")));
}

TEST_F(SignOut, WithoutEncryptionServiceOrUserTheRecordsStillGo) {
    manager->setEncryptionService(nullptr);
    signOut(QStringLiteral("u1"));
    EXPECT_TRUE(encryption->calls.isEmpty());
    EXPECT_TRUE(logLines(QStringLiteral("workspace"))
                    .contains(QStringLiteral(
                        "Skipping the keyring clean-up — no encryption service or userId")));
    EXPECT_EQ(count(Organization::entityDescription()), 0);

    manager->setEncryptionService(encryption);
    auth->userId.reset();
    SystemLog::shared().store().clear();
    signOut(std::nullopt);
    EXPECT_TRUE(encryption->calls.isEmpty());
    EXPECT_TRUE(logLines(QStringLiteral("workspace"))
                    .contains(QStringLiteral(
                        "Skipping the keyring clean-up — no encryption service or userId")));
}

TEST_F(SignOut, RecordsThatCannotBeReadAreReportedAndTheRestStillGo) {
    for (const char* table : {"Organization", "OrganizationMember"}) {
        manager->container().database().exec(
            QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%1_away\"").arg(QLatin1String(table)));
    }
    signOut(QStringLiteral("u1"));
    EXPECT_EQ(encryption->calls, QStringList{QStringLiteral("personal:u1")});
    EXPECT_EQ(count(Invitation::entityDescription()), 0);
    EXPECT_EQ(count(UserProfile::entityDescription()), 0);

    QStringList failures;
    for (const LogEntry& entry : SystemLog::shared().store().entriesSince(0)) {
        if (entry.category == QStringLiteral("workspace") && entry.type == LogType::error) {
            failures << entry.message.section(QStringLiteral(" {"), 0, 0);
            EXPECT_TRUE(entry.message.contains(QStringLiteral("{error=")))
                << entry.message.toStdString();
        }
    }
    EXPECT_EQ(
        failures,
        (QStringList{
            QStringLiteral("Reading the memberships failed — only the personal key is deleted"),
            QStringLiteral("Reading Organization records failed — they stay in the store"),
            QStringLiteral("Reading OrganizationMember records failed — they stay in the store")}));
    EXPECT_TRUE(logLines(QStringLiteral("workspace"))
                    .contains(QStringLiteral("Keyring clean-up complete {orgKeys=0}")));
}

} // namespace
