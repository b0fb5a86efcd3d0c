#pragma once

#include "foundation/Clock.h"
#include "foundation/Scheduler.h"
#include "platform/cloud/AuthClient.h"
#include "platform/cloud/RemoteDocumentDatabase.h"
#include "platform/cloud/RemoteHttpClient.h"

#include <QUrl>

#include <memory>

namespace penwick {

class Keychain;

// Where the remote authentication keeps the signed-in session (the refresh token and the
// account's public profile) between runs. Each failure throws an Error naming the cause; an
// absent session is no failure.
class AuthSessionStore {
public:
    virtual ~AuthSessionStore() = default;
    virtual Task<std::optional<QByteArray>> read() = 0;
    virtual Task<void> save(QByteArray session) = 0;
    virtual Task<void> remove() = 0;
};

// The session as one item of the desktop keychain; it never touches a file.
class KeychainAuthSessionStore final : public AuthSessionStore {
public:
    static inline const QString kService = QStringLiteral("com.vantu.penwick.auth-session");
    static inline const QString kAccount = QStringLiteral("session");

    explicit KeychainAuthSessionStore(Keychain& keychain);
    Task<std::optional<QByteArray>> read() override;
    Task<void> save(QByteArray session) override;
    Task<void> remove() override;

private:
    Keychain& m_keychain;
};

// The hosted authentication service over its REST API (accounts:signUp, signInWithPassword,
// signInWithIdp, lookup, update, sendOobCode; the token service's refresh grant). The API key goes
// in a header, every token and password in a JSON or form body: none is ever in a URL or a log
// line. ID tokens are refreshed a few minutes before they expire, one refresh at a time for all
// callers. The session is kept through `sessions` only; a refresh the service refuses (the token
// revoked, the account disabled or deleted) signs the user out.
//
// At start the stored session is read first: listeners registered before that hear the restored
// user once it has been read. A stored session is used as it is, without the network, so a user
// who starts offline stays signed in.
class RemoteAuthClient final : public AuthClient {
public:
    struct Options {
        // e.g. https://identitytoolkit.googleapis.com/v1 (the emulator: http://127.0.0.1:9099/
        // identitytoolkit.googleapis.com/v1).
        QUrl accountsBase;
        // e.g. https://securetoken.googleapis.com/v1.
        QUrl tokensBase;
        QByteArray apiKey;
        std::optional<QString> googleClientId;
        // How long before its expiry an ID token is refreshed.
        int refreshMarginSeconds = 300;
    };

    RemoteAuthClient(Options options, std::shared_ptr<RemoteHttpClient> http,
                     std::shared_ptr<AuthSessionStore> sessions, Scheduler& scheduler,
                     Clock& clock);
    ~RemoteAuthClient() override;

    AuthUserPtr currentUser() const override;
    std::shared_ptr<ListenerRegistration>
    addStateDidChangeListener(AuthStateListener listener) override;
    Task<AuthResult> signIn(QString email, QString password) override;
    Task<AuthResult> signIn(AuthCredential credential) override;
    Task<void> sendPasswordReset(QString email) override;
    void signOut() override;
    std::optional<QString> googleClientId() const override;

    // Creates an e-mail and password account and signs it in.
    Task<AuthUserPtr> signUp(QString email, QString password, QString displayName = {});
    // Whether the stored session has been read.
    bool isRestored() const;
    // The signed-in user's ID token for the document database; nothing when nobody is signed in.
    RemoteDocumentDatabase::TokenSource tokenSource() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace penwick
