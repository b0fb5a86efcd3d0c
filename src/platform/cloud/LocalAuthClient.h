#pragma once

#include "foundation/Clock.h"
#include "foundation/Scheduler.h"
#include "platform/cloud/AuthClient.h"

#include <QString>

#include <memory>

namespace penwick {

// The embedded authentication service: accounts in one SQLite file, the signed-in session kept
// there too so a restart finds the user signed in. Mail it would send (address verification,
// password reset) is written as a file into `outboxDir` instead, readable by the owner only.
// Passwords are kept only as salted PBKDF2-SHA256 hashes. Used on the thread of `scheduler`; the
// file, the outbox and the key derivations are worked on by a worker of its own, in the order the
// calls were made.
class LocalAuthClient final : public AuthClient {
public:
    struct Options {
        QString databasePath; // empty: in memory
        QString outboxDir;
        std::optional<QString> googleClientId = QStringLiteral("penwick-local");
        int passwordIterations = 210000;
    };
    class Accounts;

    LocalAuthClient(Options options, Scheduler& scheduler, Clock& clock);
    // Over the accounts' file opened beforehand (openAccounts, on any thread).
    LocalAuthClient(Options options, std::shared_ptr<Accounts> opened, Scheduler& scheduler,
                    Clock& clock);
    // The accounts' file of `options` opened and brought to the current layout, on whichever
    // thread calls it; throws as the constructor does when it cannot be.
    static std::shared_ptr<Accounts> openAccounts(const Options& options);
    ~LocalAuthClient() override;

    // $XDG_DATA_HOME/Penwick/cloud/auth.sqlite and …/cloud/outbox.
    static Options defaultOptions();

    AuthUserPtr currentUser() const override;
    std::shared_ptr<ListenerRegistration>
    addStateDidChangeListener(AuthStateListener listener) override;
    Task<AuthResult> signIn(QString email, QString password) override;
    Task<AuthResult> signIn(AuthCredential credential) override;
    Task<void> sendPasswordReset(QString email) override;
    // Waits for the worker to clear the stored session, so a failure can be reported.
    void signOut() override;
    std::optional<QString> googleClientId() const override;

    // Account administration of the local service (what the hosted console would do). Those
    // that derive a password key are tasks; the others wait for the worker, so tools and tests
    // call them, never the event loop.
    Task<AuthUserPtr> createUser(QString email, QString password, QString displayName = {});
    void setDisabled(const QString& uid, bool disabled);
    // Sets the account's password, linking the e-mail provider when it was not linked.
    Task<void> setPassword(QString uid, QString password);
    void deleteUser(const QString& uid);
    // Completes the link of a verification or reset mail: marks the address verified, or sets
    // the new password. Codes are single-use and expire after an hour.
    void applyActionCode(const QString& code);
    Task<void> confirmPasswordReset(QString code, QString newPassword);
    QString outboxDir() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace penwick
