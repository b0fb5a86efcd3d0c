#include "platform/cloud/LocalAuthClient.h"

#include "platform/cloud/LocalDatabaseFile.h"
#include "platform/cloud/LocalIdentity.h"
#include "platform/log/SystemLog.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoreError.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringList>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <map>

namespace penwick {

namespace {

constexpr int kSchemaVersion = 1;
constexpr qint64 kActionCodeLifetimeSecs = 3600;
constexpr qint64 kIdTokenLifetimeSecs = 3600;

QByteArray randomBytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The random source failed."));
    }
    return out;
}

QByteArray hashPassword(const QString& password, const QByteArray& salt, int iterations) {
    QByteArray utf8 = password.toUtf8();
    QByteArray out(32, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                                     reinterpret_cast<unsigned char*>(out.data()));
    OPENSSL_cleanse(utf8.data(), size_t(utf8.size()));
    if (ok != 1) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The password could not be checked."));
    }
    return out;
}

AuthClientError internal(const StoreError& error) {
    return AuthClientError(
        AuthClientError::InternalError,
        QStringLiteral("The local account store failed: %1").arg(error.detail()));
}

} // namespace

class LocalAuthUser;

struct LocalAuthClient::State {
    State(const Options& o, Scheduler& s, Clock& c)
        : options(o), database(openLocalDatabase(o.databasePath)), db(*database), scheduler(s),
          clock(c) {}

    struct Row {
        QString uid;
        std::optional<QString> email;
        std::optional<QString> displayName;
        bool emailVerified = false;
        bool disabled = false;
        QList<AuthProviderInfo> providers;
    };

    Options options;
    std::unique_ptr<SqliteDatabase> database;
    SqliteDatabase& db;
    Scheduler& scheduler;
    Clock& clock;
    std::map<QString, std::shared_ptr<LocalAuthUser>> users;
    AuthUserPtr current;
    std::map<quint64, AuthStateListener> listeners;
    quint64 nextListener = 1;
    std::weak_ptr<State> self;

    std::optional<Row> loadRow(const char* where, const QString& key);
    // The account's row; throws when it was deleted or disabled at the service.
    Row activeRow(const QString& uid);
    std::shared_ptr<LocalAuthUser> userFor(const Row& row);
    std::shared_ptr<LocalAuthUser> userById(const QString& uid);
    void setCurrent(const AuthUserPtr& user);
    void notifyAll();
    QString issueCode(const QString& uid, const QString& kind);
    void writeMail(const QString& to, const QString& subject, const QString& body);
};

class LocalAuthUser final : public AuthUser {
public:
    LocalAuthUser(std::weak_ptr<LocalAuthClient::State> state, LocalAuthClient::State::Row row)
        : m_state(std::move(state)), m_row(std::move(row)) {}

    QString uid() const override { return m_row.uid; }
    std::optional<QString> email() const override { return m_row.email; }
    std::optional<QString> displayName() const override { return m_row.displayName; }
    bool isEmailVerified() const override { return m_row.emailVerified; }
    QList<AuthProviderInfo> providerData() const override { return m_row.providers; }

    Task<IdTokenResult> getIdTokenResult(bool forceRefresh) override;
    Task<void> reload() override;
    Task<void> sendEmailVerification() override;

    void refresh(LocalAuthClient::State::Row row) { m_row = std::move(row); }

private:
    std::shared_ptr<LocalAuthClient::State> lockState() const;

    std::weak_ptr<LocalAuthClient::State> m_state;
    LocalAuthClient::State::Row m_row;
    std::optional<IdTokenResult> m_token;
};

namespace {

QString encodeProviders(const QList<AuthProviderInfo>& providers) {
    QStringList out;
    for (const auto& p : providers) {
        out << QStringList{p.providerId, p.uid, p.email}.join(QChar(0x1f));
    }
    return out.join(QChar(0x1e));
}

QList<AuthProviderInfo> decodeProviders(const QString& text) {
    QList<AuthProviderInfo> out;
    for (const QString& entry : text.split(QChar(0x1e), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QChar(0x1f));
        if (parts.size() == 3) {
            out.append({parts[0], parts[1], parts[2]});
        }
    }
    return out;
}

} // namespace

std::optional<LocalAuthClient::State::Row> LocalAuthClient::State::loadRow(const char* where,
                                                                           const QString& key) {
    SqliteStatement statement =
        db.prepare(QStringLiteral("SELECT uid, email, display_name, email_verified, disabled, "
                                  "providers FROM users WHERE ") +
                   QLatin1String(where));
    statement.bindText(1, key);
    if (!statement.step()) {
        return std::nullopt;
    }
    Row row;
    row.uid = statement.columnText(0);
    if (!statement.isNull(1)) {
        row.email = statement.columnText(1);
    }
    if (!statement.isNull(2)) {
        row.displayName = statement.columnText(2);
    }
    row.emailVerified = statement.columnInt(3) != 0;
    row.disabled = statement.columnInt(4) != 0;
    row.providers = decodeProviders(statement.columnText(5));
    return row;
}

LocalAuthClient::State::Row LocalAuthClient::State::activeRow(const QString& uid) {
    const auto row = loadRow("uid = ?", uid);
    if (!row) {
        throw AuthClientError(AuthClientError::UserNotFound,
                              QStringLiteral("There is no user record for this account."));
    }
    if (row->disabled) {
        throw AuthClientError(AuthClientError::UserDisabled,
                              QStringLiteral("This account has been disabled."));
    }
    return *row;
}

std::shared_ptr<LocalAuthUser> LocalAuthClient::State::userFor(const Row& row) {
    auto& slot = users[row.uid];
    if (!slot) {
        slot = std::make_shared<LocalAuthUser>(self, row);
    } else {
        slot->refresh(row);
    }
    return slot;
}

std::shared_ptr<LocalAuthUser> LocalAuthClient::State::userById(const QString& uid) {
    const auto row = loadRow("uid = ?", uid);
    return row ? userFor(*row) : nullptr;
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
    SqliteWriteTransaction transaction(db);
    db.exec(QStringLiteral("DELETE FROM session"));
    if (user) {
        SqliteStatement insert =
            db.prepare(QStringLiteral("INSERT INTO session(id, uid) VALUES(1, ?)"));
        insert.bindText(1, user->uid());
        insert.run();
    }
    transaction.commit();
    const bool changed = current != user;
    current = user;
    if (changed) {
        notifyAll();
    }
}

QString LocalAuthClient::State::issueCode(const QString& uid, const QString& kind) {
    const QString code = QString::fromLatin1(
        randomBytes(24).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    SqliteStatement insert = db.prepare(
        QStringLiteral("INSERT INTO action_codes(code, uid, kind, expires) VALUES(?,?,?,?)"));
    insert.bindText(1, code);
    insert.bindText(2, uid);
    insert.bindText(3, kind);
    insert.bindInt(4, clock.currentDateTime().toSecsSinceEpoch() + kActionCodeLifetimeSecs);
    insert.run();
    return code;
}

void LocalAuthClient::State::writeMail(const QString& to, const QString& subject,
                                       const QString& body) {
    QDir dir(options.outboxDir);
    if (!dir.mkpath(QStringLiteral("."))) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The mail outbox cannot be created."));
    }
    QFile::setPermissions(dir.absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString name =
        clock.currentDateTime().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
        QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) +
        QStringLiteral(".eml");
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The mail could not be written to the outbox."));
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString text =
        QStringLiteral("To: %1\nSubject: %2\nDate: %3\n\n%4\n")
            .arg(to, subject, clock.currentDateTime().toUTC().toString(Qt::RFC2822Date), body);
    if (file.write(text.toUtf8()) != text.toUtf8().size() || !file.flush()) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The mail could not be written to the outbox."));
    }
    // No mail server here: say where the mail went. The recipient is private, the file is not.
    SystemLogger(QStringLiteral("com.vantu.penwick"), QStringLiteral("auth"))
        .writeWithPrivateDetail(
            LogType::info,
            QStringLiteral("Local mail \"%1\" written to %2 for").arg(subject, file.fileName()),
            to);
}

std::shared_ptr<LocalAuthClient::State> LocalAuthUser::lockState() const {
    auto state = m_state.lock();
    if (!state) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The authentication service has stopped."));
    }
    return state;
}

Task<IdTokenResult> LocalAuthUser::getIdTokenResult(bool forceRefresh) {
    auto state = lockState();
    const QDateTime now = state->clock.currentDateTime().toUTC();
    if (forceRefresh || !m_token || m_token->expirationDate <= now) {
        m_row = state->activeRow(m_row.uid);
        IdTokenResult token;
        token.token = QString::fromLatin1(randomBytes(32).toHex());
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
    auto state = lockState();
    m_row = state->activeRow(m_row.uid);
    co_return;
}

Task<void> LocalAuthUser::sendEmailVerification() {
    auto state = lockState();
    if (!m_row.email || m_row.email->isEmpty()) {
        throw AuthClientError(AuthClientError::InvalidEmail,
                              QStringLiteral("This account has no e-mail address."));
    }
    try {
        const QString code = state->issueCode(m_row.uid, QStringLiteral("verifyEmail"));
        state->writeMail(*m_row.email, QStringLiteral("Verify your e-mail for Penwick"),
                         QStringLiteral("Follow this link to verify your e-mail address:\n"
                                        "penwick://auth/action?mode=verifyEmail&oobCode=%1")
                             .arg(code));
    } catch (const StoreError& error) {
        throw internal(error);
    }
    co_return;
}

LocalAuthClient::LocalAuthClient(Options options, Scheduler& scheduler, Clock& clock) {
    try {
        m_state = std::make_shared<State>(options, scheduler, clock);
        m_state->self = m_state;
        auto& db = m_state->db;
        if (db.scalarInt(QStringLiteral("PRAGMA user_version")) < kSchemaVersion) {
            db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS users ("
                                   " uid TEXT PRIMARY KEY NOT NULL,"
                                   " email TEXT UNIQUE COLLATE NOCASE,"
                                   " display_name TEXT,"
                                   " email_verified INTEGER NOT NULL DEFAULT 0,"
                                   " disabled INTEGER NOT NULL DEFAULT 0,"
                                   " password_hash BLOB, password_salt BLOB,"
                                   " password_iterations INTEGER,"
                                   " providers TEXT NOT NULL DEFAULT '',"
                                   " google_subject TEXT UNIQUE,"
                                   " created_at INTEGER NOT NULL)"));
            db.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS session (id INTEGER PRIMARY KEY CHECK "
                               "(id = 1), uid TEXT NOT NULL)"));
            db.exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS action_codes (code TEXT PRIMARY KEY NOT NULL,"
                " uid TEXT NOT NULL, kind TEXT NOT NULL, expires INTEGER NOT NULL)"));
            db.exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
        }
        const QString sessionUid = [&db] {
            SqliteStatement session =
                db.prepare(QStringLiteral("SELECT uid FROM session WHERE id = 1"));
            return session.step() ? session.columnText(0) : QString();
        }();
        if (!sessionUid.isEmpty()) {
            const auto user = m_state->userById(sessionUid);
            if (user && user->uid() == sessionUid) {
                const auto row = m_state->loadRow("uid = ?", user->uid());
                if (row && !row->disabled) {
                    m_state->current = user;
                }
            }
        }
    } catch (const StoreError& error) {
        throw internal(error);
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
    try {
        QString uid;
        QByteArray stored;
        QByteArray salt;
        int iterations = 0;
        bool disabled = false;
        {
            SqliteStatement statement = m_state->db.prepare(
                QStringLiteral("SELECT uid, password_hash, password_salt, password_iterations, "
                               "disabled FROM users WHERE email = ?"));
            statement.bindText(1, email);
            if (!statement.step()) {
                throw AuthClientError(AuthClientError::UserNotFound,
                                      QStringLiteral("There is no user record for this e-mail."));
            }
            uid = statement.columnText(0);
            stored = statement.columnBlob(1);
            salt = statement.columnBlob(2);
            iterations = int(statement.columnInt(3));
            disabled = statement.columnInt(4) != 0;
        }
        if (stored.isEmpty() || iterations <= 0) {
            throw AuthClientError(AuthClientError::WrongPassword,
                                  QStringLiteral("This account has no password."));
        }
        // Deriving the hash takes a noticeable moment by design; keep it off the UI thread.
        auto state = m_state;
        QByteArray candidate;
        if (state->options.hashOffThread) {
            // Named, not a temporary: g++ 12 mishandles temporaries inside a co_await expression.
            auto derive = [password, salt, iterations]() -> QByteArray {
                try {
                    return hashPassword(password, salt, iterations);
                } catch (const AuthClientError&) {
                    return {};
                }
            };
            QFuture<QByteArray> future = QtConcurrent::run(derive);
            candidate = co_await future;
            if (candidate.isEmpty()) {
                throw AuthClientError(AuthClientError::InternalError,
                                      QStringLiteral("The password could not be checked."));
            }
        } else {
            candidate = hashPassword(password, salt, iterations);
        }
        const bool match =
            candidate.size() == stored.size() &&
            CRYPTO_memcmp(candidate.constData(), stored.constData(), size_t(stored.size())) == 0;
        OPENSSL_cleanse(candidate.data(), size_t(candidate.size()));
        if (!match) {
            throw AuthClientError(AuthClientError::WrongPassword,
                                  QStringLiteral("The password is invalid."));
        }
        if (disabled) {
            throw AuthClientError(AuthClientError::UserDisabled,
                                  QStringLiteral("This account has been disabled."));
        }
        auto user = state->userById(uid);
        state->setCurrent(user);
        co_return AuthResult{user, false};
    } catch (const StoreError& error) {
        throw internal(error);
    }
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
    try {
        auto& db = m_state->db;
        if (const auto row = m_state->loadRow("google_subject = ?", identity->subject)) {
            if (row->disabled) {
                throw AuthClientError(AuthClientError::UserDisabled,
                                      QStringLiteral("This account has been disabled."));
            }
            auto user = m_state->userFor(*row);
            m_state->setCurrent(user);
            co_return AuthResult{user, false};
        }
        if (const auto existing = m_state->loadRow("email = ?", identity->email)) {
            const QString provider = existing->providers.isEmpty()
                                         ? QStringLiteral("password")
                                         : existing->providers.first().providerId;
            throw AuthClientError(
                AuthClientError::AccountExistsWithDifferentCredential,
                QStringLiteral("An account already exists with the same e-mail address."),
                {{AuthClientError::kEmailKey, identity->email},
                 {AuthClientError::kProviderIdKey, provider}});
        }
        const QString uid =
            QString::fromLatin1(randomBytes(21).toBase64(QByteArray::Base64UrlEncoding).left(28));
        const QList<AuthProviderInfo> providers{
            {QStringLiteral("google.com"), identity->subject, identity->email}};
        {
            SqliteStatement insert = db.prepare(
                QStringLiteral("INSERT INTO users(uid, email, display_name, email_verified, "
                               "providers, google_subject, created_at) VALUES(?,?,?,1,?,?,?)"));
            insert.bindText(1, uid);
            insert.bindText(2, identity->email);
            insert.bindText(3, identity->displayName);
            insert.bindText(4, encodeProviders(providers));
            insert.bindText(5, identity->subject);
            insert.bindInt(6, m_state->clock.currentDateTime().toSecsSinceEpoch());
            insert.run();
        }
        auto user = m_state->userById(uid);
        m_state->setCurrent(user);
        co_return AuthResult{user, true};
    } catch (const StoreError& error) {
        throw internal(error);
    }
}

Task<void> LocalAuthClient::sendPasswordReset(QString email) {
    try {
        const auto row = m_state->loadRow("email = ?", email);
        if (!row) {
            throw AuthClientError(AuthClientError::UserNotFound,
                                  QStringLiteral("There is no user record for this e-mail."));
        }
        const QString code = m_state->issueCode(row->uid, QStringLiteral("resetPassword"));
        m_state->writeMail(*row->email, QStringLiteral("Reset your Penwick password"),
                           QStringLiteral("Follow this link to choose a new password:\n"
                                          "penwick://auth/action?mode=resetPassword&oobCode=%1")
                               .arg(code));
    } catch (const StoreError& error) {
        throw internal(error);
    }
    co_return;
}

void LocalAuthClient::signOut() {
    try {
        m_state->setCurrent(nullptr);
    } catch (const StoreError& error) {
        throw internal(error);
    }
}

std::optional<QString> LocalAuthClient::googleClientId() const {
    return m_state->options.googleClientId;
}

AuthUserPtr LocalAuthClient::createUser(const QString& email, const QString& password,
                                        const QString& displayName) {
    if (!email.contains(QLatin1Char('@'))) {
        throw AuthClientError(AuthClientError::InvalidEmail,
                              QStringLiteral("The e-mail address is badly formatted."));
    }
    try {
        const QByteArray salt = randomBytes(16);
        const int iterations = m_state->options.passwordIterations;
        const QString uid =
            QString::fromLatin1(randomBytes(21).toBase64(QByteArray::Base64UrlEncoding).left(28));
        const QList<AuthProviderInfo> providers{{QStringLiteral("password"), email, email}};
        {
            SqliteStatement insert = m_state->db.prepare(QStringLiteral(
                "INSERT INTO users(uid, email, display_name, password_hash, password_salt, "
                "password_iterations, providers, created_at) VALUES(?,?,?,?,?,?,?,?)"));
            insert.bindText(1, uid);
            insert.bindText(2, email);
            if (!displayName.isEmpty()) {
                insert.bindText(3, displayName);
            }
            insert.bindBlob(4, hashPassword(password, salt, iterations));
            insert.bindBlob(5, salt);
            insert.bindInt(6, iterations);
            insert.bindText(7, encodeProviders(providers));
            insert.bindInt(8, m_state->clock.currentDateTime().toSecsSinceEpoch());
            insert.run();
        }
        return m_state->userById(uid);
    } catch (const StoreError& error) {
        throw internal(error);
    }
}

void LocalAuthClient::setDisabled(const QString& uid, bool disabled) {
    try {
        SqliteStatement update =
            m_state->db.prepare(QStringLiteral("UPDATE users SET disabled = ? WHERE uid = ?"));
        update.bindInt(1, disabled ? 1 : 0);
        update.bindText(2, uid);
        update.run();
    } catch (const StoreError& error) {
        throw internal(error);
    }
}

void LocalAuthClient::setPassword(const QString& uid, const QString& password) {
    try {
        const auto row = m_state->loadRow("uid = ?", uid);
        if (!row) {
            throw AuthClientError(AuthClientError::UserNotFound,
                                  QStringLiteral("There is no user record for this account."));
        }
        QList<AuthProviderInfo> providers = row->providers;
        const bool linked = std::any_of(providers.cbegin(), providers.cend(), [](const auto& p) {
            return p.providerId == QLatin1String("password");
        });
        if (!linked) {
            const QString email = row->email.value_or(QString());
            providers.append({QStringLiteral("password"), email, email});
        }
        const QByteArray salt = randomBytes(16);
        const int iterations = m_state->options.passwordIterations;
        {
            SqliteStatement update = m_state->db.prepare(
                QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ?, "
                               "password_iterations = ?, providers = ? WHERE uid = ?"));
            update.bindBlob(1, hashPassword(password, salt, iterations));
            update.bindBlob(2, salt);
            update.bindInt(3, iterations);
            update.bindText(4, encodeProviders(providers));
            update.bindText(5, uid);
            update.run();
        }
        m_state->userById(uid);
    } catch (const StoreError& error) {
        throw internal(error);
    }
}

void LocalAuthClient::deleteUser(const QString& uid) {
    try {
        // Outstanding verify and reset codes go with the account, or they would still name its
        // uid.
        SqliteWriteTransaction transaction(m_state->db);
        for (const char* sql :
             {"DELETE FROM action_codes WHERE uid = ?", "DELETE FROM users WHERE uid = ?"}) {
            SqliteStatement erase = m_state->db.prepare(QLatin1String(sql));
            erase.bindText(1, uid);
            erase.run();
        }
        transaction.commit();
        if (m_state->current && m_state->current->uid() == uid) {
            m_state->setCurrent(nullptr);
        }
    } catch (const StoreError& error) {
        throw internal(error);
    }
}

namespace {
QString takeCode(SqliteDatabase& db, const QString& code, const QString& kind, qint64 now) {
    QString uid;
    {
        SqliteStatement select = db.prepare(
            QStringLiteral("SELECT uid, kind, expires FROM action_codes WHERE code = ?"));
        select.bindText(1, code);
        if (!select.step() || select.columnText(1) != kind || select.columnInt(2) < now) {
            throw AuthClientError(AuthClientError::InvalidActionCode,
                                  QStringLiteral("The link is invalid or has expired."));
        }
        uid = select.columnText(0);
    }
    SqliteStatement erase = db.prepare(QStringLiteral("DELETE FROM action_codes WHERE code = ?"));
    erase.bindText(1, code);
    erase.run();
    return uid;
}
} // namespace

void LocalAuthClient::applyActionCode(const QString& code) {
    try {
        SqliteWriteTransaction transaction(m_state->db);
        const QString uid = takeCode(m_state->db, code, QStringLiteral("verifyEmail"),
                                     m_state->clock.currentDateTime().toSecsSinceEpoch());
        SqliteStatement update = m_state->db.prepare(
            QStringLiteral("UPDATE users SET email_verified = 1 WHERE uid = ?"));
        update.bindText(1, uid);
        update.run();
        transaction.commit();
    } catch (const StoreError& error) {
        throw internal(error);
    }
}

void LocalAuthClient::confirmPasswordReset(const QString& code, const QString& newPassword) {
    try {
        SqliteWriteTransaction transaction(m_state->db);
        const QString uid = takeCode(m_state->db, code, QStringLiteral("resetPassword"),
                                     m_state->clock.currentDateTime().toSecsSinceEpoch());
        const QByteArray salt = randomBytes(16);
        const int iterations = m_state->options.passwordIterations;
        SqliteStatement update = m_state->db.prepare(
            QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ?, "
                           "password_iterations = ? WHERE uid = ?"));
        update.bindBlob(1, hashPassword(newPassword, salt, iterations));
        update.bindBlob(2, salt);
        update.bindInt(3, iterations);
        update.bindText(4, uid);
        update.run();
        transaction.commit();
    } catch (const StoreError& error) {
        throw internal(error);
    }
}

QString LocalAuthClient::outboxDir() const {
    return m_state->options.outboxDir;
}

} // namespace penwick
