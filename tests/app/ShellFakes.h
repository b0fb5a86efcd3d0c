#pragma once

// Recording fakes of the shell's ports and a fixture that builds the app's reactions over them.

#include "app/PenwickApp.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "logging/AnalyticsEvent.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <variant>

namespace penwick::test {

// Every fake writes what it was asked into one journal, so a reaction's calls across services
// are checked in the order they happened.
struct Journal {
    QStringList calls;
    void add(const QString& call) { calls.append(call); }
};

class FakeAccount final : public AccountPort {
public:
    explicit FakeAccount(Journal& journal) : m_journal(journal) {}
    AuthState state = AuthState::loading;
    std::optional<SignedInUser> user;
    std::function<void(AuthState)> observer;

    // The authentication service moving to `next`, as its listener would.
    void change(AuthState next) {
        state = next;
        if (observer) {
            observer(next);
        }
    }

    AuthState authState() const override { return state; }
    std::optional<SignedInUser> signedInUser() const override { return user; }
    void startListening() override { m_journal.add(QStringLiteral("account.listen")); }
    void setStateObserver(std::function<void(AuthState)> o) override { observer = std::move(o); }
    Task<void> restoreGoogleSession() override {
        m_journal.add(QStringLiteral("account.restoreGoogle"));
        co_return;
    }
    void verifyStoredAppleCredential() override { m_journal.add(QStringLiteral("account.apple")); }
    bool handleGoogleSignInUrl(const QUrl&) override {
        m_journal.add(QStringLiteral("account.googleUrl"));
        return false;
    }

private:
    Journal& m_journal;
};

class FakeTelemetry final : public TelemetryPort {
public:
    explicit FakeTelemetry(Journal& journal) : m_journal(journal) {}
    std::vector<AnalyticsEvent> events;
    QVariantMap propertiesOnce;
    QList<QVariantMap> properties;

    void startTelemetry() override { m_journal.add(QStringLiteral("telemetry.start")); }
    void connectServices() override { m_journal.add(QStringLiteral("telemetry.connect")); }
    void track(const AnalyticsEvent& event) override {
        events.push_back(event);
        m_journal.add(QStringLiteral("track:") + event.eventName());
    }
    void identify(const QString& id) override { m_journal.add(QStringLiteral("identify:") + id); }
    void setUserPropertiesOnce(const QVariantMap& p) override {
        propertiesOnce = p;
        m_journal.add(QStringLiteral("propertiesOnce"));
    }
    void setUserProperties(const QVariantMap& p) override {
        properties.append(p);
        m_journal.add(QStringLiteral("properties:") + p.keys().join(QLatin1Char(',')));
    }
    void reset() override { m_journal.add(QStringLiteral("analytics.reset")); }
    void setCrashUserId(const QString& id) override {
        m_journal.add(QStringLiteral("crashUser:") + id);
    }
    void flush() override { m_journal.add(QStringLiteral("analytics.flush")); }

private:
    Journal& m_journal;
};

class FakeWorkspace final : public WorkspacePort {
public:
    FakeWorkspace(Journal& journal, VirtualScheduler& scheduler)
        : m_journal(journal), m_scheduler(scheduler) {}
    std::optional<QString> orgId;
    std::function<void()> observer;
    // How long the sign-out clean-up takes.
    double cleanUpSeconds = 0;

    void changeOrgId(std::optional<QString> next) {
        orgId = std::move(next);
        if (observer) {
            observer();
        }
    }

    void connectCollaborators() override { m_journal.add(QStringLiteral("workspace.connect")); }
    void giveSyncTheUser(const QString& id) override {
        m_journal.add(QStringLiteral("sync.user:") + id);
    }
    void showPersonalAndRestoreLast() override {
        m_journal.add(QStringLiteral("workspace.restore"));
    }
    Task<void> cleanUpAfterSignOut(std::optional<QString> outgoing) override {
        m_journal.add(QStringLiteral("workspace.cleanUp:") +
                      outgoing.value_or(QStringLiteral("-")));
        if (cleanUpSeconds > 0) {
            co_await m_scheduler.sleep(seconds(cleanUpSeconds));
        }
        m_journal.add(QStringLiteral("workspace.cleanUpDone"));
    }
    std::optional<QString> currentOrgId() const override { return orgId; }
    qint64 templateCount() const override { return 7; }
    qint64 categoryCount() const override { return 3; }
    void whenLibraryListed(std::function<void()> then) override { then(); }
    bool offersOrganization() const override { return false; }
    void setOrgIdObserver(std::function<void()> o) override { observer = std::move(o); }
    bool saveLibrary() override {
        m_journal.add(QStringLiteral("library.save"));
        return true;
    }

private:
    Journal& m_journal;
    VirtualScheduler& m_scheduler;
};

class FakeInfrastructure final : public InfrastructurePort {
public:
    explicit FakeInfrastructure(Journal& journal) : m_journal(journal) {}
    void startNetworkMonitor() override { m_journal.add(QStringLiteral("network.start")); }
    void configureAIRemoteConfiguration() override {
        m_journal.add(QStringLiteral("ai.remoteConfig"));
    }
    Task<void> loadAuditQueue() override {
        m_journal.add(QStringLiteral("audit.load"));
        co_return;
    }
    std::optional<InviteLinkParams> parseInviteUrl(const QUrl& url) const override;
    std::optional<QString> inviteLinkProblem(const QUrl& url) const override;

private:
    Journal& m_journal;
};

class FakeService final : public PerUserService {
public:
    FakeService(Journal& journal, QString name) : m_journal(journal), m_name(std::move(name)) {}
    bool running = false;
    void start() override {
        running = true;
        m_journal.add(m_name + QStringLiteral(".start"));
    }
    void stop() override {
        running = false;
        m_journal.add(m_name + QStringLiteral(".stop"));
    }
    bool isRunning() const override { return running; }

private:
    Journal& m_journal;
    QString m_name;
};

class FakeSnippets final : public SnippetServicePort {
public:
    explicit FakeSnippets(Journal& journal) : m_journal(journal) {}
    bool running = false;
    void start() override {
        running = true;
        m_journal.add(QStringLiteral("snippets.start"));
    }
    void stop() override {
        running = false;
        m_journal.add(QStringLiteral("snippets.stop"));
    }
    void pause() override { m_journal.add(QStringLiteral("snippets.pause")); }
    bool isRunning() const override { return running; }
    void configure() override { m_journal.add(QStringLiteral("snippets.configure")); }

private:
    Journal& m_journal;
};

class FakeIndexer final : public EmbeddingIndexerPort {
public:
    FakeIndexer(Journal& journal, QString name) : m_journal(journal), m_name(std::move(name)) {}
    void stop() override { m_journal.add(m_name + QStringLiteral(".stop")); }
    void configure(const std::optional<QString>& orgId) override {
        m_journal.add(m_name + QStringLiteral(".configure:") +
                      orgId.value_or(QStringLiteral("personal")));
    }
    void start() override { m_journal.add(m_name + QStringLiteral(".start")); }

private:
    Journal& m_journal;
    QString m_name;
};

class FakeHelper final : public HelperPanelPort {
public:
    explicit FakeHelper(Journal& journal) : m_journal(journal) {}
    bool startHotkeys() override {
        m_journal.add(QStringLiteral("helper.hotkeys"));
        return hotkeysRegister;
    }
    void stop() override { m_journal.add(QStringLiteral("helper.stop")); }
    void statusItemTapped() override { m_journal.add(QStringLiteral("helper.tapped")); }

    // What startHotkeys answers: whether every shortcut was had.
    bool hotkeysRegister = true;

private:
    Journal& m_journal;
};

inline SignedInUser googleUser(bool isNew) {
    return {QStringLiteral("u1"),
            QStringLiteral("gail@example.com"),
            QStringLiteral("Gail"),
            QStringLiteral("google.com"),
            isNew,
            std::nullopt};
}

inline SignedInUser emailUser() {
    return {QStringLiteral("u2"),
            QStringLiteral("pat@example.com"),
            QString(),
            QStringLiteral("password"),
            false,
            QDateTime(QDate(2026, 1, 5), QTime(9, 30), Qt::UTC)};
}

// The steps a table case runs, in order.
struct Appear {};
struct FirstFrame {};
struct ChangeState {
    AuthState state;
};
struct Advance {
    double seconds;
};
struct ChangeOrg {
    std::optional<QString> orgId;
};
struct GrantAccessibility {
    bool granted;
};
struct Quit {};
struct BecomeActive {};
struct SetPreference {
    const char* key;
    bool value;
};
using Step = std::variant<Appear, FirstFrame, ChangeState, Advance, ChangeOrg, GrantAccessibility,
                          Quit, SetPreference, BecomeActive>;

class PenwickAppTest : public ::testing::Test {
public:
    test::LogCapture log;
    Journal journal;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    FakeAccount account{journal};
    FakeTelemetry telemetry{journal};
    FakeWorkspace workspace{journal, scheduler};
    FakeInfrastructure infrastructure{journal};
    FakeSnippets snippets{journal};
    FakeService dictation{journal, QStringLiteral("dictation")};
    FakeIndexer templateIndexer{journal, QStringLiteral("templateIndexer")};
    FakeIndexer styleIndexer{journal, QStringLiteral("styleIndexer")};
    FakeHelper helper{journal};
    std::unique_ptr<PenwickApp> app;
    bool quitFinished = false;

    void makeApp(bool underHarness = false) {
        app = std::make_unique<PenwickApp>(
            PenwickApp::Dependencies{account, telemetry, workspace, infrastructure, defaults,
                                     scheduler, scheduler, underHarness,
                                     PenwickApp::PerUserServices{&helper, &snippets, &dictation,
                                                                 &templateIndexer, &styleIndexer}});
    }

    void run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            if (std::holds_alternative<Appear>(step)) {
                app->handleFirstAppearance();
            } else if (std::holds_alternative<FirstFrame>(step)) {
                app->handleFirstFrame();
            } else if (const auto* change = std::get_if<ChangeState>(&step)) {
                account.change(change->state);
            } else if (const auto* advance = std::get_if<Advance>(&step)) {
                scheduler.advanceSeconds(advance->seconds);
            } else if (const auto* org = std::get_if<ChangeOrg>(&step)) {
                workspace.changeOrgId(org->orgId);
            } else if (const auto* grant = std::get_if<GrantAccessibility>(&step)) {
                app->startServicesAfterAccessibilityGrant(grant->granted);
            } else if (const auto* preference = std::get_if<SetPreference>(&step)) {
                defaults.setValue(QString::fromLatin1(preference->key), preference->value);
            } else if (std::holds_alternative<BecomeActive>(step)) {
                app->applicationBecameActive();
            } else if (std::holds_alternative<Quit>(step)) {
                spawn([this]() -> Task<void> {
                    co_await app->terminate();
                    quitFinished = true;
                });
            }
        }
    }
};

} // namespace penwick::test
