#pragma once

#include "foundation/Scheduler.h"
#include "platform/cloud/AuthClient.h"

#include <map>
#include <optional>

namespace penwick::test {

// The embedded service seen over a slow link: every ID-token refresh and password sign-in takes
// `delay` of scheduler time, so a step can still be running when something else happens.
class DelayingAuthClient final : public AuthClient {
public:
    DelayingAuthClient(AuthClient& inner, Scheduler& scheduler)
        : m_inner(inner), m_scheduler(scheduler) {}

    Duration delay{};
    // When set, every password re-check fails with this code, as an unreachable or throttling
    // service would answer.
    std::optional<AuthClientError::Code> reauthenticateFailure;

    AuthUserPtr currentUser() const override { return wrap(m_inner.currentUser()); }
    std::shared_ptr<ListenerRegistration>
    addStateDidChangeListener(AuthStateListener listener) override {
        return m_inner.addStateDidChangeListener(
            [this, listener](const AuthUserPtr& user) { listener(wrap(user)); });
    }
    Task<AuthResult> signIn(QString email, QString password) override {
        if (delay.count() > 0) {
            co_await m_scheduler.sleep(delay);
        }
        AuthResult result = co_await m_inner.signIn(email, password);
        result.user = wrap(result.user);
        co_return result;
    }
    Task<AuthResult> signIn(AuthCredential credential) override {
        AuthResult result = co_await m_inner.signIn(credential);
        result.user = wrap(result.user);
        co_return result;
    }
    Task<void> sendPasswordReset(QString email) override {
        return m_inner.sendPasswordReset(email);
    }
    void signOut() override { m_inner.signOut(); }
    std::optional<QString> googleClientId() const override { return m_inner.googleClientId(); }

private:
    class User final : public AuthUser {
    public:
        User(AuthUserPtr inner, const DelayingAuthClient& owner)
            : m_inner(std::move(inner)), m_owner(owner) {}
        QString uid() const override { return m_inner->uid(); }
        std::optional<QString> email() const override { return m_inner->email(); }
        std::optional<QString> displayName() const override { return m_inner->displayName(); }
        bool isEmailVerified() const override { return m_inner->isEmailVerified(); }
        QList<AuthProviderInfo> providerData() const override { return m_inner->providerData(); }
        Task<IdTokenResult> getIdTokenResult(bool force) override {
            if (m_owner.delay.count() > 0) {
                co_await m_owner.m_scheduler.sleep(m_owner.delay);
            }
            co_return co_await m_inner->getIdTokenResult(force);
        }
        Task<void> reload() override { return m_inner->reload(); }
        Task<void> sendEmailVerification() override { return m_inner->sendEmailVerification(); }
        Task<void> updateDisplayName(QString name) override {
            return m_inner->updateDisplayName(std::move(name));
        }
        Task<void> reauthenticate(QString email, QString password) override {
            if (m_owner.delay.count() > 0) {
                co_await m_owner.m_scheduler.sleep(m_owner.delay);
            }
            if (m_owner.reauthenticateFailure) {
                throw AuthClientError(*m_owner.reauthenticateFailure,
                                      QStringLiteral("The service refused the check."));
            }
            co_await m_inner->reauthenticate(email, password);
        }
        Task<void> verifyBeforeUpdateEmail(QString newEmail) override {
            return m_inner->verifyBeforeUpdateEmail(std::move(newEmail));
        }

    private:
        AuthUserPtr m_inner;
        const DelayingAuthClient& m_owner;
    };

    AuthUserPtr wrap(const AuthUserPtr& user) const {
        if (!user) {
            return nullptr;
        }
        auto& slot = m_users[user.get()];
        if (!slot) {
            slot = std::make_shared<User>(user, *this);
        }
        return slot;
    }

    AuthClient& m_inner;
    Scheduler& m_scheduler;
    mutable std::map<const AuthUser*, AuthUserPtr> m_users;
};

} // namespace penwick::test
