#pragma once

// One hosted project that several computers share, on either backend: the embedded one (a shared
// local database, a local account service on each computer) or the remote one (the fake identity
// and document services on loopback, reached through the factory exactly as the app reaches a
// team project). Tests written against it run unchanged on both.

#include "FakeDocumentService.h"
#include "FakeIdentityService.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/cloud/CloudBackendFactory.h"
#include "platform/cloud/LocalAuthClient.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/cloud/LocalGoogleSignInClient.h"
#include "support/TaskTestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace penwick::test {

enum class Backend { embedded, remote };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::embedded ? "Embedded" : "Remote";
}

// One computer's view of the project.
struct DeviceCloud {
    virtual ~DeviceCloud() = default;
    virtual AuthClient& auth() = 0;
    virtual DocumentDatabase& documents() = 0;
    virtual GoogleSignInClient& google() = 0;
    // What the sign-up screen and the confirmation mail do: an e-mail account with a confirmed
    // address, not signed in.
    virtual Task<QString> createAccount(QString email, QString password, QString name) = 0;
    // What the project's console does.
    virtual void setPassword(const QString& uid, const QString& password) = 0;
};

class BackendProject {
public:
    BackendProject(Backend backend, VirtualScheduler& scheduler)
        : m_backend(backend), m_scheduler(scheduler) {
        if (backend == Backend::remote) {
            m_identity = std::make_unique<FakeIdentityService>(scheduler);
            m_service = std::make_unique<FakeDocumentService>(store, *m_identity);
        }
    }

    Backend backend() const { return m_backend; }
    FakeIdentityService* identity() const { return m_identity.get(); }
    FakeDocumentService* service() const { return m_service.get(); }

    // The settings a team writes to point Penwick at this project.
    CloudSettings settings() const {
        CloudSettings out;
        out.remote = m_backend == Backend::remote;
        if (out.remote) {
            out.projectId = FakeDocumentService::kProject;
            out.apiKey = QString::fromLatin1(FakeIdentityService::kApiKey);
            out.authEmulatorHost = m_identity->server.hostAndPort();
            out.documentsEmulatorHost = m_service->server.hostAndPort();
            out.googleClientId = QStringLiteral("team-desktop-client.apps.example");
        }
        return out;
    }

    std::unique_ptr<DeviceCloud> open(const QString& dir, Keychain& keychain,
                                      LocalGoogleSignInClient::IdentityChooser chooser);

    // Runs the event loop and what falls due now until no request is in flight and nothing more
    // happens. Virtual time does not move.
    void settle() {
        int quiet = 0;
        QElapsedTimer guard;
        guard.start();
        while (quiet < 3 && guard.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            m_scheduler.runPending();
            quiet = inFlight() == 0 ? quiet + 1 : 0;
        }
    }
    // Lets the listeners of every computer see what was written outside them.
    void letListenersSee() {
        settle();
        if (m_backend == Backend::remote) {
            m_scheduler.advanceSeconds(RemoteDocumentDatabase::Options().pollSeconds);
            settle();
        }
    }

    template <typename T> T run(Task<T> task) {
        auto outcome = start(std::move(task));
        QElapsedTimer guard;
        guard.start();
        while (!outcome->finished && guard.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            m_scheduler.runPending();
        }
        settle();
        if (!outcome->finished) {
            ADD_FAILURE() << "the task did not finish";
            throw std::runtime_error("unfinished task");
        }
        if (outcome->error) {
            std::rethrow_exception(outcome->error);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(*outcome->value);
        }
    }

    int inFlight() const {
        int out = 0;
        for (const auto& weak : m_clients) {
            if (auto client = weak.lock()) {
                out += client->inFlight();
            }
        }
        return out;
    }

private:
    Backend m_backend;
    VirtualScheduler& m_scheduler;

public:
    // What the service holds; tests read it and write into it as producers outside the app do.
    LocalDocumentDatabase store{QString(), m_scheduler, m_scheduler};

private:
    std::unique_ptr<FakeIdentityService> m_identity;
    std::unique_ptr<FakeDocumentService> m_service;
    std::vector<std::weak_ptr<RemoteHttpClient>> m_clients;
};

namespace detail {

class EmbeddedDevice final : public DeviceCloud {
public:
    EmbeddedDevice(const QString& dir, VirtualScheduler& scheduler, LocalDocumentDatabase& shared,
                   LocalGoogleSignInClient::IdentityChooser chooser)
        : m_auth(
              [&] {
                  LocalAuthClient::Options o;
                  o.databasePath = dir + QStringLiteral("/auth.sqlite");
                  o.outboxDir = dir + QStringLiteral("/outbox");
                  o.passwordIterations = 1000;
                  return o;
              }(),
              scheduler, scheduler),
          m_documents(shared), m_google(std::move(chooser)) {}

    AuthClient& auth() override { return m_auth; }
    DocumentDatabase& documents() override { return m_documents; }
    GoogleSignInClient& google() override { return m_google; }
    Task<QString> createAccount(QString email, QString password, QString name) override {
        const AuthUserPtr user = co_await m_auth.createUser(email, password, name);
        co_await user->sendEmailVerification();
        QDir outbox(m_auth.outboxDir());
        QFile mail(outbox.filePath(outbox.entryList(QDir::Files, QDir::Name).constLast()));
        EXPECT_TRUE(mail.open(QIODevice::ReadOnly));
        m_auth.applyActionCode(
            QString::fromUtf8(mail.readAll()).section(QStringLiteral("oobCode="), 1).trimmed());
        co_return user->uid();
    }
    void setPassword(const QString& uid, const QString& password) override {
        start(m_auth.setPassword(uid, password));
    }

private:
    LocalAuthClient m_auth;
    DocumentDatabase& m_documents;
    LocalGoogleSignInClient m_google;
};

class RemoteDevice final : public DeviceCloud {
public:
    RemoteDevice(CloudBackends backends, FakeIdentityService& identity,
                 LocalGoogleSignInClient::IdentityChooser chooser)
        : m_backends(std::move(backends)), m_identity(identity), m_google(std::move(chooser)) {}

    AuthClient& auth() override { return *m_backends.auth; }
    DocumentDatabase& documents() override { return *m_backends.documents; }
    // The browser step cannot run here: the local identity's assertion stands in for Google's,
    // and the fake identity service accepts it.
    GoogleSignInClient& google() override { return m_google; }
    Task<QString> createAccount(QString email, QString password, QString name) override {
        RemoteAuthClient& auth = *m_backends.remoteAuth;
        const AuthUserPtr user = co_await auth.signUp(email, password, name);
        co_await user->sendEmailVerification();
        m_identity.applyOobCode(m_identity.lastOobCode(email, QStringLiteral("VERIFY_EMAIL")));
        auth.signOut();
        co_return user->uid();
    }
    void setPassword(const QString& uid, const QString& password) override {
        m_identity.setPassword(uid, password);
    }
    const CloudBackends& backends() const { return m_backends; }

private:
    CloudBackends m_backends;
    FakeIdentityService& m_identity;
    LocalGoogleSignInClient m_google;
};

} // namespace detail

inline std::unique_ptr<DeviceCloud>
BackendProject::open(const QString& dir, Keychain& keychain,
                     LocalGoogleSignInClient::IdentityChooser chooser) {
    QDir().mkpath(dir);
    if (m_backend == Backend::embedded) {
        return std::make_unique<detail::EmbeddedDevice>(dir, m_scheduler, store,
                                                        std::move(chooser));
    }
    CloudBackends backends = CloudBackends::open(settings(), {m_scheduler, m_scheduler, keychain});
    EXPECT_TRUE(backends.remote) << backends.problem.value_or(QString()).toStdString();
    m_clients.push_back(backends.http);
    return std::make_unique<detail::RemoteDevice>(std::move(backends), *m_identity,
                                                  std::move(chooser));
}

} // namespace penwick::test
