#include "platform/cloud/RemoteAuthClient.h"

#include "platform/keychain/Keychain.h"
#include "platform/log/SystemLog.h"

#include <QJsonArray>
#include <QJsonObject>

#include <coroutine>
#include <deque>
#include <map>
#include <vector>

namespace penwick {

namespace {

SystemLogger logger() {
    return SystemLogger(QStringLiteral("com.vantu.penwick"), QStringLiteral("auth"));
}

struct Profile {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    bool emailVerified = false;
    QList<AuthProviderInfo> providers;
};

std::optional<QString> optionalText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

AuthClientError serviceError(const QString& reason) {
    using E = AuthClientError;
    const QString code = reason.section(QLatin1Char(' '), 0, 0).trimmed();
    struct Entry {
        int code;
        const char* sentence;
    };
    static const std::map<QString, Entry> table{
        {QStringLiteral("EMAIL_NOT_FOUND"),
         {E::UserNotFound, "There is no account for this e-mail address."}},
        {QStringLiteral("USER_NOT_FOUND"), {E::UserNotFound, "This account no longer exists."}},
        {QStringLiteral("INVALID_PASSWORD"), {E::WrongPassword, "The password is wrong."}},
        {QStringLiteral("INVALID_LOGIN_CREDENTIALS"),
         {E::WrongPassword, "The e-mail address or the password is wrong."}},
        {QStringLiteral("USER_DISABLED"), {E::UserDisabled, "This account has been disabled."}},
        {QStringLiteral("INVALID_EMAIL"),
         {E::InvalidEmail, "The e-mail address is badly formatted."}},
        {QStringLiteral("MISSING_EMAIL"), {E::InvalidEmail, "An e-mail address is needed."}},
        {QStringLiteral("EMAIL_EXISTS"),
         {17007, "An account with this e-mail address already exists."}},
        {QStringLiteral("WEAK_PASSWORD"), {17026, "The password is too weak."}},
        {QStringLiteral("MISSING_PASSWORD"), {E::WrongPassword, "A password is needed."}},
        {QStringLiteral("INVALID_IDP_RESPONSE"),
         {E::InvalidCredential, "The sign-in credential is malformed or has expired."}},
        {QStringLiteral("INVALID_ID_TOKEN"),
         {17021, "Your session has ended. Please sign in again."}},
        {QStringLiteral("TOKEN_EXPIRED"), {17021, "Your session has ended. Please sign in again."}},
        {QStringLiteral("INVALID_REFRESH_TOKEN"),
         {17021, "Your session has ended. Please sign in again."}},
        {QStringLiteral("OPERATION_NOT_ALLOWED"),
         {E::NoSuchProvider, "This sign-in method is not enabled for the team's project."}},
        {QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"),
         {17010, "Too many attempts. Try again later."}},
        {QStringLiteral("INVALID_OOB_CODE"),
         {E::InvalidActionCode, "The link is invalid or has expired."}},
        {QStringLiteral("EXPIRED_OOB_CODE"),
         {E::InvalidActionCode, "The link is invalid or has expired."}},
    };
    const auto it = table.find(code);
    if (it == table.end()) {
        return AuthClientError(
            E::InternalError,
            QStringLiteral("The sign-in service refused the request (%1).")
                .arg(code.isEmpty() ? QStringLiteral("no reason given") : code.left(60)));
    }
    return AuthClientError(static_cast<E::Code>(it->second.code),
                           QString::fromUtf8(it->second.sentence));
}

// True for the refusals after which the stored session is worth nothing.
bool endsSession(const AuthClientError& error) {
    return error.code() == 17021 || error.code() == AuthClientError::UserDisabled ||
           error.code() == AuthClientError::UserNotFound;
}

QJsonObject bodyOf(const RemoteHttpAnswer& answer) {
    try {
        const QJsonDocument json = answer.json();
        if (!json.isObject()) {
            throw RemoteHttpError(RemoteHttpError::Malformed, QString());
        }
        return json.object();
    } catch (const RemoteHttpError&) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The sign-in service sent an answer that cannot be "
                                             "read."));
    }
}

Profile profileFromLookup(const QJsonObject& user) {
    Profile profile;
    profile.uid = user.value(QStringLiteral("localId")).toString();
    profile.email = optionalText(user, QStringLiteral("email"));
    profile.displayName = optionalText(user, QStringLiteral("displayName"));
    profile.emailVerified = user.value(QStringLiteral("emailVerified")).toBool();
    for (const QJsonValue& value : user.value(QStringLiteral("providerUserInfo")).toArray()) {
        const QJsonObject info = value.toObject();
        AuthProviderInfo provider;
        provider.providerId = info.value(QStringLiteral("providerId")).toString();
        provider.uid = info.value(QStringLiteral("rawId")).toString();
        if (provider.uid.isEmpty()) {
            provider.uid = info.value(QStringLiteral("federatedId")).toString();
        }
        provider.email = info.value(QStringLiteral("email")).toString();
        profile.providers.append(provider);
    }
    return profile;
}

QVariantMap claimsOf(const QString& idToken) {
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return {};
    }
    const auto payload = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!payload) {
        return {};
    }
    return QJsonDocument::fromJson(payload.decoded).object().toVariantMap();
}

// Coroutines waiting for a refresh another caller started.
struct Waiters {
    std::vector<std::coroutine_handle<>> handles;
};
struct WaitForRefresh {
    Waiters& waiters;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { waiters.handles.push_back(handle); }
    void await_resume() const noexcept {}
};

} // namespace

class RemoteAuthUser;

struct RemoteAuthClient::State {
    Options options;
    std::shared_ptr<RemoteHttpClient> http;
    std::shared_ptr<AuthSessionStore> sessions;
    Scheduler& scheduler;
    Clock& clock;
    std::map<QString, std::shared_ptr<RemoteAuthUser>> users;
    std::shared_ptr<RemoteAuthUser> current;
    std::map<quint64, AuthStateListener> listeners;
    quint64 nextListener = 1;
    bool restored = false;
    std::weak_ptr<State> self;
    // Writes to the session store, run one after another in the order they were asked for.
    std::deque<std::function<Task<void>()>> storeWrites;
    bool writingStore = false;

    State(Options o, std::shared_ptr<RemoteHttpClient> h, std::shared_ptr<AuthSessionStore> s,
          Scheduler& sc, Clock& c)
        : options(std::move(o)), http(std::move(h)), sessions(std::move(s)), scheduler(sc),
          clock(c) {}

    Task<QJsonObject> call(QString method, QJsonObject body);
    void tell(quint64 id);
    void notifyAll() {
        for (const auto& entry : listeners) {
            tell(entry.first);
        }
    }
    void setCurrent(std::shared_ptr<RemoteAuthUser> user);
    std::shared_ptr<RemoteAuthUser> adopt(const Profile& profile, const QJsonObject& tokens);
    void keepSession();
    void forgetSession();
    void queueStoreWrite(std::function<Task<void>()> write);
};

class RemoteAuthUser final : public AuthUser, public std::enable_shared_from_this<RemoteAuthUser> {
public:
    RemoteAuthUser(std::weak_ptr<RemoteAuthClient::State> state, Profile profile)
        : m_state(std::move(state)), m_profile(std::move(profile)) {}

    QString uid() const override { return m_profile.uid; }
    std::optional<QString> email() const override { return m_profile.email; }
    std::optional<QString> displayName() const override { return m_profile.displayName; }
    bool isEmailVerified() const override { return m_profile.emailVerified; }
    QList<AuthProviderInfo> providerData() const override { return m_profile.providers; }

    Task<IdTokenResult> getIdTokenResult(bool forceRefresh) override;
    Task<void> reload() override;
    Task<void> sendEmailVerification() override;
    Task<void> updateDisplayName(QString name) override;
    Task<void> reauthenticate(QString email, QString password) override;
    Task<void> verifyBeforeUpdateEmail(QString newEmail) override;

    void setProfile(Profile profile) { m_profile = std::move(profile); }
    const Profile& profile() const { return m_profile; }
    void setTokens(const QString& idToken, const QString& refreshToken, qint64 expiresIn,
                   const QDateTime& now) {
        m_idToken = idToken;
        if (!refreshToken.isEmpty()) {
            m_refreshToken = refreshToken;
        }
        m_expires = now.addSecs(expiresIn > 0 ? expiresIn : 3600);
    }
    const QString& refreshToken() const { return m_refreshToken; }
    void setRefreshToken(QString token) { m_refreshToken = std::move(token); }

private:
    std::shared_ptr<RemoteAuthClient::State> state() const {
        auto state = m_state.lock();
        if (!state) {
            throw AuthClientError(AuthClientError::InternalError,
                                  QStringLiteral("The authentication service has stopped."));
        }
        return state;
    }
    Task<void> refresh();

    std::weak_ptr<RemoteAuthClient::State> m_state;
    Profile m_profile;
    QString m_idToken;
    QString m_refreshToken;
    QDateTime m_expires;
    bool m_refreshing = false;
    Waiters m_waiters;
};

Task<QJsonObject> RemoteAuthClient::State::call(QString method, QJsonObject body) {
    RemoteHttpRequest request;
    request.url = options.accountsBase;
    request.url.setPath(request.url.path() + QStringLiteral("/accounts:") + method);
    request.headers.append({QByteArrayLiteral("X-Goog-Api-Key"), options.apiKey});
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    RemoteHttpAnswer answer;
    auto keep = http;
    try {
        answer = co_await keep->send(request);
    } catch (const RemoteHttpError& error) {
        throw AuthClientError(AuthClientError::NetworkError, error.userMessage());
    }
    const QJsonObject json = bodyOf(answer);
    if (!answer.ok()) {
        throw serviceError(json.value(QStringLiteral("error"))
                               .toObject()
                               .value(QStringLiteral("message"))
                               .toString());
    }
    co_return json;
}

void RemoteAuthClient::State::tell(quint64 id) {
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

void RemoteAuthClient::State::setCurrent(std::shared_ptr<RemoteAuthUser> user) {
    const bool changed = current != user;
    current = std::move(user);
    if (changed && restored) {
        notifyAll();
    }
}

std::shared_ptr<RemoteAuthUser> RemoteAuthClient::State::adopt(const Profile& profile,
                                                               const QJsonObject& tokens) {
    auto& slot = users[profile.uid];
    if (!slot) {
        slot = std::make_shared<RemoteAuthUser>(self, profile);
    } else {
        slot->setProfile(profile);
    }
    slot->setTokens(tokens.value(QStringLiteral("idToken")).toString(),
                    tokens.value(QStringLiteral("refreshToken")).toString(),
                    tokens.value(QStringLiteral("expiresIn")).toString().toLongLong(),
                    clock.currentDateTime());
    return slot;
}

void RemoteAuthClient::State::queueStoreWrite(std::function<Task<void>()> write) {
    storeWrites.push_back(std::move(write));
    if (writingStore) {
        return;
    }
    writingStore = true;
    auto state = self.lock();
    spawn([state]() -> Task<void> {
        while (!state->storeWrites.empty()) {
            auto next = std::move(state->storeWrites.front());
            state->storeWrites.pop_front();
            try {
                co_await next();
            } catch (const Error& error) {
                logger().write(LogType::error,
                               QStringLiteral("The sign-in session could not be kept in the "
                                              "keychain: ") +
                                   error.userMessage());
            }
        }
        state->writingStore = false;
    });
}

void RemoteAuthClient::State::keepSession() {
    if (!current || !sessions) {
        return;
    }
    const Profile& profile = current->profile();
    QJsonArray providers;
    for (const AuthProviderInfo& info : profile.providers) {
        providers.append(QJsonObject{{QStringLiteral("providerId"), info.providerId},
                                     {QStringLiteral("rawId"), info.uid},
                                     {QStringLiteral("email"), info.email}});
    }
    QJsonObject session{{QStringLiteral("localId"), profile.uid},
                        {QStringLiteral("refreshToken"), current->refreshToken()},
                        {QStringLiteral("emailVerified"), profile.emailVerified},
                        {QStringLiteral("providerUserInfo"), providers}};
    if (profile.email) {
        session.insert(QStringLiteral("email"), *profile.email);
    }
    if (profile.displayName) {
        session.insert(QStringLiteral("displayName"), *profile.displayName);
    }
    const QByteArray data = QJsonDocument(session).toJson(QJsonDocument::Compact);
    auto store = sessions;
    queueStoreWrite([store, data]() { return store->save(data); });
}

void RemoteAuthClient::State::forgetSession() {
    if (!sessions) {
        return;
    }
    auto store = sessions;
    queueStoreWrite([store]() { return store->remove(); });
}

Task<void> RemoteAuthUser::refresh() {
    auto state = this->state();
    RemoteHttpRequest request;
    request.url = state->options.tokensBase;
    request.url.setPath(request.url.path() + QStringLiteral("/token"));
    request.headers.append({QByteArrayLiteral("X-Goog-Api-Key"), state->options.apiKey});
    request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    request.body = QByteArrayLiteral("grant_type=refresh_token&refresh_token=") +
                   QUrl::toPercentEncoding(m_refreshToken);
    auto http = state->http;
    RemoteHttpAnswer answer;
    try {
        answer = co_await http->send(request);
    } catch (const RemoteHttpError& error) {
        throw AuthClientError(AuthClientError::NetworkError, error.userMessage());
    }
    const QJsonObject json = bodyOf(answer);
    state = this->state();
    if (!answer.ok()) {
        const AuthClientError error = serviceError(json.value(QStringLiteral("error"))
                                                       .toObject()
                                                       .value(QStringLiteral("message"))
                                                       .toString());
        if (endsSession(error) && state->current.get() == this) {
            logger().write(LogType::notice,
                           QStringLiteral("The sign-in service ended the session; signing out"));
            state->forgetSession();
            state->setCurrent(nullptr);
        }
        throw error;
    }
    const QString oldRefresh = m_refreshToken;
    setTokens(json.value(QStringLiteral("id_token")).toString(),
              json.value(QStringLiteral("refresh_token")).toString(),
              json.value(QStringLiteral("expires_in")).toString().toLongLong(),
              state->clock.currentDateTime());
    if (m_idToken.isEmpty()) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The sign-in service sent no token."));
    }
    if (m_refreshToken != oldRefresh && state->current.get() == this) {
        state->keepSession();
    }
}

Task<IdTokenResult> RemoteAuthUser::getIdTokenResult(bool forceRefresh) {
    const auto keepAlive = shared_from_this();
    auto state = this->state();
    const QDateTime now = state->clock.currentDateTime();
    const bool fresh =
        !m_idToken.isEmpty() && now.secsTo(m_expires) > state->options.refreshMarginSeconds;
    state.reset();
    if (forceRefresh || !fresh) {
        if (m_refreshing) {
            WaitForRefresh wait{m_waiters};
            co_await wait;
            if (m_idToken.isEmpty()) {
                throw AuthClientError(AuthClientError::NetworkError,
                                      QStringLiteral("The session could not be refreshed."));
            }
        } else {
            m_refreshing = true;
            std::exception_ptr failure;
            try {
                co_await refresh();
            } catch (...) {
                failure = std::current_exception();
            }
            m_refreshing = false;
            if (failure) {
                m_idToken.clear();
            }
            auto waiting = std::exchange(m_waiters.handles, {});
            if (auto alive = m_state.lock()) {
                for (auto handle : waiting) {
                    alive->scheduler.post([handle] { handle.resume(); });
                }
            }
            if (failure) {
                std::rethrow_exception(failure);
            }
        }
    }
    co_return IdTokenResult{m_idToken, m_expires, claimsOf(m_idToken)};
}

Task<void> RemoteAuthUser::reload() {
    const auto keepAlive = shared_from_this();
    const IdTokenResult token = co_await getIdTokenResult(false);
    auto state = this->state();
    const QJsonObject body1{{QStringLiteral("idToken"), token.token}};
    const QJsonObject json = co_await state->call(QStringLiteral("lookup"), body1);
    const QJsonArray users = json.value(QStringLiteral("users")).toArray();
    if (users.isEmpty()) {
        throw serviceError(QStringLiteral("USER_NOT_FOUND"));
    }
    const Profile profile = profileFromLookup(users.first().toObject());
    if (profile.uid != m_profile.uid) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The sign-in service sent another account."));
    }
    m_profile = profile;
    if (state->current.get() == this) {
        state->keepSession();
    }
}

Task<void> RemoteAuthUser::sendEmailVerification() {
    const auto keepAlive = shared_from_this();
    const IdTokenResult token = co_await getIdTokenResult(false);
    auto state = this->state();
    const QJsonObject body2 =
        QJsonObject{{QStringLiteral("requestType"), QStringLiteral("VERIFY_EMAIL")},
                    {QStringLiteral("idToken"), token.token}};
    co_await state->call(QStringLiteral("sendOobCode"), body2);
}

Task<void> RemoteAuthUser::updateDisplayName(QString name) {
    const auto keepAlive = shared_from_this();
    const IdTokenResult token = co_await getIdTokenResult(false);
    auto state = this->state();
    const QJsonObject body{{QStringLiteral("idToken"), token.token},
                           {QStringLiteral("displayName"), name},
                           {QStringLiteral("returnSecureToken"), false}};
    co_await state->call(QStringLiteral("update"), body);
    m_profile.displayName = name;
    if (state->current.get() == this) {
        state->keepSession();
    }
}

Task<void> RemoteAuthUser::reauthenticate(QString email, QString password) {
    const auto keepAlive = shared_from_this();
    auto state = this->state();
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject tokens = co_await state->call(QStringLiteral("signInWithPassword"), body);
    if (tokens.value(QStringLiteral("localId")).toString() != m_profile.uid) {
        throw AuthClientError(AuthClientError::UserMismatch,
                              QStringLiteral("The e-mail address is not this account's."));
    }
}

Task<void> RemoteAuthUser::verifyBeforeUpdateEmail(QString newEmail) {
    const auto keepAlive = shared_from_this();
    const IdTokenResult token = co_await getIdTokenResult(false);
    auto state = this->state();
    const QJsonObject body{
        {QStringLiteral("requestType"), QStringLiteral("VERIFY_AND_CHANGE_EMAIL")},
        {QStringLiteral("idToken"), token.token},
        {QStringLiteral("newEmail"), newEmail}};
    co_await state->call(QStringLiteral("sendOobCode"), body);
}

namespace {

// Reads the account behind fresh tokens and makes it the signed-in user, kept in the keychain.
Task<std::shared_ptr<RemoteAuthUser>> finishSignIn(std::shared_ptr<RemoteAuthClient::State> state,
                                                   QJsonObject tokens) {
    const QJsonObject body3 =
        QJsonObject{{QStringLiteral("idToken"), tokens.value(QStringLiteral("idToken"))}};
    const QJsonObject looked = co_await state->call(QStringLiteral("lookup"), body3);
    const QJsonArray users = looked.value(QStringLiteral("users")).toArray();
    if (users.isEmpty()) {
        throw serviceError(QStringLiteral("USER_NOT_FOUND"));
    }
    auto user = state->adopt(profileFromLookup(users.first().toObject()), tokens);
    state->setCurrent(user);
    state->keepSession();
    co_return user;
}

Task<void> restore(std::shared_ptr<RemoteAuthClient::State> state) {
    std::optional<QByteArray> stored;
    if (state->sessions) {
        try {
            auto store = state->sessions;
            stored = co_await store->read();
        } catch (const Error& error) {
            logger().write(LogType::error,
                           QStringLiteral("The sign-in session could not be read from the "
                                          "keychain: ") +
                               error.userMessage());
        }
    }
    if (stored) {
        const QJsonObject session = QJsonDocument::fromJson(*stored).object();
        const QString refreshToken = session.value(QStringLiteral("refreshToken")).toString();
        Profile profile = profileFromLookup(session);
        if (!profile.uid.isEmpty() && !refreshToken.isEmpty() && !state->current) {
            auto user = std::make_shared<RemoteAuthUser>(state->self, profile);
            user->setRefreshToken(refreshToken);
            state->users[profile.uid] = user;
            state->current = user;
            logger().write(LogType::info, QStringLiteral("Sign-in session restored"));
        }
    }
    state->restored = true;
    state->notifyAll();
}

} // namespace

KeychainAuthSessionStore::KeychainAuthSessionStore(Keychain& keychain) : m_keychain(keychain) {}

Task<std::optional<QByteArray>> KeychainAuthSessionStore::read() {
    const KeychainReadResult result = co_await m_keychain.read(kService, kAccount);
    if (result.status == keychainstatus::kItemNotFound) {
        co_return std::nullopt;
    }
    if (!result.ok()) {
        throw Error(QStringLiteral("penwick.keychain"), result.status,
                    QStringLiteral("Your sign-in could not be read from the keyring. ") +
                        keychainstatus::advice(result.status));
    }
    co_return result.data;
}

Task<void> KeychainAuthSessionStore::save(QByteArray session) {
    KeychainResult result = co_await m_keychain.update(kService, kAccount, session);
    if (result.status == keychainstatus::kItemNotFound) {
        result = co_await m_keychain.add(kService, kAccount, session);
    }
    if (!result.ok()) {
        throw Error(QStringLiteral("penwick.keychain"), result.status,
                    QStringLiteral("Your sign-in could not be kept in the keyring. ") +
                        keychainstatus::advice(result.status));
    }
}

Task<void> KeychainAuthSessionStore::remove() {
    const KeychainResult result = co_await m_keychain.remove(kService, kAccount);
    if (!result.ok() && result.status != keychainstatus::kItemNotFound) {
        throw Error(QStringLiteral("penwick.keychain"), result.status,
                    QStringLiteral("Your sign-in could not be removed from the keyring. ") +
                        keychainstatus::advice(result.status));
    }
}

RemoteAuthClient::RemoteAuthClient(Options options, std::shared_ptr<RemoteHttpClient> http,
                                   std::shared_ptr<AuthSessionStore> sessions, Scheduler& scheduler,
                                   Clock& clock)
    : m_state(std::make_shared<State>(std::move(options), std::move(http), std::move(sessions),
                                      scheduler, clock)) {
    m_state->self = m_state;
    auto state = m_state;
    spawn([state]() { return restore(state); });
}

RemoteAuthClient::~RemoteAuthClient() {
    m_state->listeners.clear();
}

AuthUserPtr RemoteAuthClient::currentUser() const {
    return m_state->current;
}

bool RemoteAuthClient::isRestored() const {
    return m_state->restored;
}

std::shared_ptr<ListenerRegistration>
RemoteAuthClient::addStateDidChangeListener(AuthStateListener listener) {
    const quint64 id = m_state->nextListener++;
    m_state->listeners[id] = std::move(listener);
    if (m_state->restored) {
        m_state->tell(id);
    }
    std::weak_ptr<State> weak = m_state;
    return std::make_shared<ListenerRegistration>([weak, id] {
        if (auto state = weak.lock()) {
            state->listeners.erase(id);
        }
    });
}

Task<AuthResult> RemoteAuthClient::signIn(QString email, QString password) {
    auto state = m_state;
    const QJsonObject body4{{QStringLiteral("email"), email},
                            {QStringLiteral("password"), password},
                            {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject tokens = co_await state->call(QStringLiteral("signInWithPassword"), body4);
    auto user = co_await finishSignIn(state, tokens);
    co_return AuthResult{user, false};
}

Task<AuthResult> RemoteAuthClient::signIn(AuthCredential credential) {
    auto state = m_state;
    if (credential.providerId != QLatin1String("google.com")) {
        throw AuthClientError(AuthClientError::NoSuchProvider,
                              QStringLiteral("This sign-in method is not available."));
    }
    QByteArray postBody = "providerId=google.com";
    if (!credential.idToken.isEmpty()) {
        postBody += "&id_token=" + QUrl::toPercentEncoding(credential.idToken);
    }
    if (!credential.accessToken.isEmpty()) {
        postBody += "&access_token=" + QUrl::toPercentEncoding(credential.accessToken);
    }
    const QJsonObject body5 =
        QJsonObject{{QStringLiteral("postBody"), QString::fromLatin1(postBody)},
                    {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
                    {QStringLiteral("returnIdpCredential"), true},
                    {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject tokens = co_await state->call(QStringLiteral("signInWithIdp"), body5);
    if (tokens.value(QStringLiteral("needConfirmation")).toBool() ||
        tokens.value(QStringLiteral("idToken")).toString().isEmpty()) {
        const QString email = tokens.value(QStringLiteral("email")).toString();
        throw AuthClientError(AuthClientError::AccountExistsWithDifferentCredential,
                              QStringLiteral("An account already exists with this e-mail "
                                             "address; sign in with its password first."),
                              {{AuthClientError::kEmailKey, email},
                               {AuthClientError::kProviderIdKey, QStringLiteral("google.com")}});
    }
    auto user = co_await finishSignIn(state, tokens);
    const QJsonValue isNew = tokens.value(QStringLiteral("isNewUser"));
    co_return AuthResult{user, isNew.isBool() ? std::optional<bool>(isNew.toBool())
                                              : std::optional<bool>(false)};
}

Task<AuthUserPtr> RemoteAuthClient::signUp(QString email, QString password, QString displayName) {
    auto state = m_state;
    const QJsonObject body6 = QJsonObject{{QStringLiteral("email"), email},
                                          {QStringLiteral("password"), password},
                                          {QStringLiteral("returnSecureToken"), true}};
    QJsonObject tokens = co_await state->call(QStringLiteral("signUp"), body6);
    if (!displayName.isEmpty()) {
        const QJsonObject body7 =
            QJsonObject{{QStringLiteral("idToken"), tokens.value(QStringLiteral("idToken"))},
                        {QStringLiteral("displayName"), displayName},
                        {QStringLiteral("returnSecureToken"), false}};
        co_await state->call(QStringLiteral("update"), body7);
    }
    auto user = co_await finishSignIn(state, tokens);
    co_return user;
}

Task<void> RemoteAuthClient::sendPasswordReset(QString email) {
    auto state = m_state;
    const QJsonObject body8 =
        QJsonObject{{QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")},
                    {QStringLiteral("email"), email}};
    co_await state->call(QStringLiteral("sendOobCode"), body8);
}

void RemoteAuthClient::signOut() {
    m_state->forgetSession();
    m_state->setCurrent(nullptr);
}

std::optional<QString> RemoteAuthClient::googleClientId() const {
    return m_state->options.googleClientId;
}

RemoteDocumentDatabase::TokenSource RemoteAuthClient::tokenSource() const {
    std::weak_ptr<State> weak = m_state;
    return [weak](bool forceRefresh) -> Task<std::optional<QString>> {
        auto state = weak.lock();
        if (!state || !state->current) {
            co_return std::nullopt;
        }
        std::shared_ptr<RemoteAuthUser> user = state->current;
        state.reset();
        const IdTokenResult token = co_await user->getIdTokenResult(forceRefresh);
        co_return token.token;
    };
}

} // namespace penwick
