#include "platform/cloud/LocalAuthClient.h"

#include "foundation/SerialWorker.h"
#include "platform/cloud/LocalAuthAccounts.h"
#include "platform/cloud/LocalIdentity.h"

#include <QStandardPaths>

#include <map>
#include <utility>

namespace penwick {

namespace {

constexpr qint64 kIdTokenLifetimeSecs = 3600;

using Row = LocalAuthClient::Accounts::Row;

} // namespace

class LocalAuthUser;

struct LocalAuthClient::State {
    State(const Options& o, std::shared_ptr<Accounts> opened, Scheduler& s, Clock& c)
        : options(o), scheduler(s), clock(c), accounts(std::move(opened)),
          worker(QStringLiteral("accounts"), s) {}

    Options options;
    Scheduler& scheduler;
    Clock& clock;
    std::shared_ptr<Accounts> accounts;
    std::map<QString, std::shared_ptr<LocalAuthUser>> users;
    AuthUserPtr current;
    std::map<quint64, AuthStateListener> listeners;
    quint64 nextListener = 1;
    std::weak_ptr<State> self;
    // Destroyed first: the work it holds finishes while the accounts are still open.
    SerialWorker worker;

    QDateTime now() const { return clock.currentDateTime(); }
    std::shared_ptr<LocalAuthUser> userFor(const Row& row);
    // The signed-in user in memory; the stored session is the caller's to change.
    void setCurrent(const AuthUserPtr& user);
    void notifyAll();
};

namespace {

// The client's state after a wait on its worker, or the service's error when it has gone.
std::shared_ptr<LocalAuthClient::State>
stateAfterWait(const std::weak_ptr<LocalAuthClient::State>& weak) {
    auto state = weak.lock();
    if (!state) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The authentication service has stopped."));
    }
    return state;
}

} // namespace

class LocalAuthUser final : public AuthUser, public std::enable_shared_from_this<LocalAuthUser> {
public:
    LocalAuthUser(std::weak_ptr<LocalAuthClient::State> state, Row row)
        : m_state(std::move(state)), m_row(std::move(row)) {}

    QString uid() const override { return m_row.uid; }
    std::optional<QString> email() const override { return m_row.email; }
    std::optional<QString> displayName() const override { return m_row.displayName; }
    bool isEmailVerified() const override { return m_row.emailVerified; }
    QList<AuthProviderInfo> providerData() const override { return m_row.providers; }

    Task<IdTokenResult> getIdTokenResult(bool forceRefresh) override;
    Task<void> reload() override;
    Task<void> sendEmailVerification() override;
    Task<void> updateDisplayName(QString name) override;
    Task<void> reauthenticate(QString email, QString password) override;
    Task<void> verifyBeforeUpdateEmail(QString newEmail) override;

    void refresh(Row row) { m_row = std::move(row); }

private:
    std::weak_ptr<LocalAuthClient::State> m_state;
    Row m_row;
    std::optional<IdTokenResult> m_token;
};

std::shared_ptr<LocalAuthUser> LocalAuthClient::State::userFor(const Row& row) {
    auto& slot = users[row.uid];
    if (!slot) {
        slot = std::make_shared<LocalAuthUser>(self, row);
    } else {
        slot->refresh(row);
    }
    return slot;
}

void LocalAuthClient::State::notifyAll() {
    for (const auto& entry : listeners) {
        const quint64 id = entry.first;
        std::weak_ptr<State> weak = self;
        scheduler.post([weak, id] {
            auto state = weak.lock();
            if (!state) {
                return;
            }
            const auto it = state->listeners.find(id);
            if (it != state->listeners.end()) {
                const AuthStateListener listener = it->second;
                listener(state->current);
            }
        });
    }
}

void LocalAuthClient::State::setCurrent(const AuthUserPtr& user) {
    const bool changed = current != user;
    current = user;
    if (changed) {
        notifyAll();
    }
}

Task<IdTokenResult> LocalAuthUser::getIdTokenResult(bool forceRefresh) {
    const auto keepAlive = shared_from_this();
    const std::weak_ptr<LocalAuthClient::State> weak = m_state;
    auto state = stateAfterWait(weak);
    const QDateTime now = state->now().toUTC();
    if (forceRefresh || !m_token || m_token->expirationDate <= now) {
        // The account's row is read on the worker; the token's bytes come with it.
        auto read = [accounts = state->accounts, uid = m_row.uid] {
            return std::make_pair(accounts->activeRow(uid),
                                  LocalAuthClient::Accounts::randomBytes(32));
        };
        auto pending = state->worker.run(read);
        state.reset();
        auto [row, bytes] = co_await pending;
        m_row = std::move(row);
        IdTokenResult token;
        token.token = QString::fromLatin1(bytes.toHex());
        token.expirationDate = now.addSecs(kIdTokenLifetimeSecs);
        token.claims = {{QStringLiteral("sub"), m_row.uid},
                        {QStringLiteral("email"), m_row.email.value_or(QString())},
                        {QStringLiteral("email_verified"), m_row.emailVerified},
                        {QStringLiteral("auth_time"), now.toSecsSinceEpoch()}};
        m_token = token;
    }
    co_return *m_token;
}

Task<void> LocalAuthUser::reload() {
    const auto keepAlive = shared_from_this();
    auto state = stateAfterWait(m_state);
    auto read = [accounts = state->accounts, uid = m_row.uid] { return accounts->activeRow(uid); };
    auto pending = state->worker.run(read);
    state.reset();
    m_row = co_await pending;
}

Task<void> LocalAuthUser::sendEmailVerification() {
    const auto keepAlive = shared_from_this();
    auto state = stateAfterWait(m_state);
    if (!m_row.email || m_row.email->isEmpty()) {
        throw AuthClientError(AuthClientError::InvalidEmail,
                              QStringLiteral("This account has no e-mail address."));
    }
    auto send = [accounts = state->accounts, uid = m_row.uid, email = *m_row.email,
                 now = state->now()] { accounts->sendEmailVerification(uid, email, now); };
    auto pending = state->worker.run(send);
    state.reset();
    co_await pending;
}

Task<void> LocalAuthUser::updateDisplayName(QString name) {
    const auto keepAlive = shared_from_this();
    auto state = stateAfterWait(m_state);
    auto write = [accounts = state->accounts, uid = m_row.uid, name] {
        accounts->setDisplayName(uid, name);
    };
    auto pending = state->worker.run(write);
    state.reset();
    co_await pending;
    m_row.displayName = name;
}

Task<void> LocalAuthUser::reauthenticate(QString email, QString password) {
    const auto keepAlive = shared_from_this();
    auto state = stateAfterWait(m_state);
    auto check = [accounts = state->accounts, uid = m_row.uid, email, password,
                  now = state->now()] { accounts->checkPassword(uid, email, password, now); };
    auto pending = state->worker.run(check);
    state.reset();
    co_await pending;
}

Task<void> LocalAuthUser::verifyBeforeUpdateEmail(QString newEmail) {
    const auto keepAlive = shared_from_this();
    auto state = stateAfterWait(m_state);
    auto send = [accounts = state->accounts, uid = m_row.uid, newEmail, now = state->now()] {
        accounts->sendEmailChange(uid, newEmail, now);
    };
    auto pending = state->worker.run(send);
    state.reset();
    co_await pending;
}

LocalAuthClient::LocalAuthClient(Options options, Scheduler& scheduler, Clock& clock)
    : LocalAuthClient(options, openAccounts(options), scheduler, clock) {}

std::shared_ptr<LocalAuthClient::Accounts> LocalAuthClient::openAccounts(const Options& options) {
    return std::make_shared<Accounts>(options);
}

LocalAuthClient::LocalAuthClient(Options options, std::shared_ptr<Accounts> opened,
                                 Scheduler& scheduler, Clock& clock)
    : m_state(std::make_shared<State>(options, std::move(opened), scheduler, clock)) {
    m_state->self = m_state;
    // Read before any work is handed over, so on this thread.
    if (const auto row = m_state->accounts->sessionRow()) {
        m_state->current = m_state->userFor(*row);
    }
}

LocalAuthClient::~LocalAuthClient() = default;

LocalAuthClient::Options LocalAuthClient::defaultOptions() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Penwick/cloud");
    Options options;
    options.databasePath = base + QStringLiteral("/auth.sqlite");
    options.outboxDir = base + QStringLiteral("/outbox");
    return options;
}

AuthUserPtr LocalAuthClient::currentUser() const {
    return m_state->current;
}

std::shared_ptr<ListenerRegistration>
LocalAuthClient::addStateDidChangeListener(AuthStateListener listener) {
    const quint64 id = m_state->nextListener++;
    m_state->listeners[id] = std::move(listener);
    std::weak_ptr<State> weak = m_state;
    m_state->scheduler.post([weak, id] {
        auto state = weak.lock();
        if (!state) {
            return;
        }
        const auto it = state->listeners.find(id);
        if (it != state->listeners.end()) {
            const AuthStateListener copy = it->second;
            copy(state->current);
        }
    });
    return std::make_shared<ListenerRegistration>([weak, id] {
        if (auto state = weak.lock()) {
            state->listeners.erase(id);
        }
    });
}

Task<AuthResult> LocalAuthClient::signIn(QString email, QString password) {
    const std::weak_ptr<State> weak = m_state;
    // The key derivation takes a noticeable moment by design: it runs on the worker.
    auto check = [accounts = m_state->accounts, email, password] {
        return accounts->signIn(email, password);
    };
    const Row row = co_await m_state->worker.run(check);
    auto state = stateAfterWait(weak);
    auto user = state->userFor(row);
    state->setCurrent(user);
    co_return AuthResult{user, false};
}

Task<AuthResult> LocalAuthClient::signIn(AuthCredential credential) {
    if (credential.providerId != QLatin1String("google.com")) {
        throw AuthClientError(AuthClientError::NoSuchProvider,
                              QStringLiteral("This sign-in method is not available."));
    }
    const auto identity = LocalIdentity::fromIdToken(credential.idToken);
    if (!identity) {
        throw AuthClientError(AuthClientError::InvalidCredential,
                              QStringLiteral("The Google credential is malformed."));
    }
    const std::weak_ptr<State> weak = m_state;
    auto signInWork = [accounts = m_state->accounts, identity = *identity, now = m_state->now()] {
        return accounts->signIn(identity, now);
    };
    const Accounts::GoogleSignIn result = co_await m_state->worker.run(signInWork);
    auto state = stateAfterWait(weak);
    auto user = state->userFor(result.row);
    state->setCurrent(user);
    co_return AuthResult{user, result.isNew};
}

Task<void> LocalAuthClient::sendPasswordReset(QString email) {
    auto send = [accounts = m_state->accounts, email, now = m_state->now()] {
        accounts->sendPasswordReset(email, now);
    };
    co_await m_state->worker.run(send);
}

void LocalAuthClient::signOut() {
    m_state->worker.runAndWait(
        [accounts = m_state->accounts] { accounts->storeSession(std::nullopt); });
    m_state->setCurrent(nullptr);
}

std::optional<QString> LocalAuthClient::googleClientId() const {
    return m_state->options.googleClientId;
}

Task<AuthUserPtr> LocalAuthClient::createUser(QString email, QString password,
                                              QString displayName) {
    if (!email.contains(QLatin1Char('@'))) {
        throw AuthClientError(AuthClientError::InvalidEmail,
                              QStringLiteral("The e-mail address is badly formatted."));
    }
    const std::weak_ptr<State> weak = m_state;
    auto create = [accounts = m_state->accounts, email, password, displayName,
                   now = m_state->now()] {
        return accounts->createUser(email, password, displayName, now);
    };
    const Row row = co_await m_state->worker.run(create);
    co_return stateAfterWait(weak)->userFor(row);
}

void LocalAuthClient::setDisabled(const QString& uid, bool disabled) {
    m_state->worker.runAndWait(
        [accounts = m_state->accounts, uid, disabled] { accounts->setDisabled(uid, disabled); });
}

Task<void> LocalAuthClient::setPassword(QString uid, QString password) {
    const std::weak_ptr<State> weak = m_state;
    auto update = [accounts = m_state->accounts, uid, password] {
        return accounts->setPassword(uid, password);
    };
    const Row row = co_await m_state->worker.run(update);
    stateAfterWait(weak)->userFor(row);
}

void LocalAuthClient::deleteUser(const QString& uid) {
    const bool wasCurrent = m_state->current && m_state->current->uid() == uid;
    m_state->worker.runAndWait(
        [accounts = m_state->accounts, uid, wasCurrent] { accounts->deleteUser(uid, wasCurrent); });
    if (wasCurrent) {
        m_state->setCurrent(nullptr);
    }
}

void LocalAuthClient::applyActionCode(const QString& code) {
    m_state->worker.runAndWait([accounts = m_state->accounts, code, now = m_state->now()] {
        accounts->applyActionCode(code, now);
    });
}

Task<void> LocalAuthClient::confirmPasswordReset(QString code, QString newPassword) {
    auto reset = [accounts = m_state->accounts, code, newPassword, now = m_state->now()] {
        accounts->confirmPasswordReset(code, newPassword, now);
    };
    co_await m_state->worker.run(reset);
}

QString LocalAuthClient::outboxDir() const {
    return m_state->options.outboxDir;
}

} // namespace penwick
