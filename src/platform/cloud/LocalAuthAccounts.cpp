#include "platform/cloud/LocalAuthAccounts.h"

#include "platform/cloud/LocalDatabaseFile.h"
#include "platform/cloud/LocalIdentity.h"
#include "platform/crypto/OpenSslApi.h"
#include "platform/log/SystemLog.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>

#include <sys/random.h>

namespace penwick {

namespace {

constexpr int kSchemaVersion = 2;
// Wrong passwords in a row after which a password check is refused for a while.
constexpr int kMaxFailedChecks = 5;
constexpr qint64 kCheckLockoutSecs = 300;
constexpr qint64 kActionCodeLifetimeSecs = 3600;

QByteArray hashPassword(const QString& password, const QByteArray& salt, int iterations) {
    QByteArray utf8 = password.toUtf8();
    QByteArray out(32, Qt::Uninitialized);
    const int ok = openSsl().PKCS5_PBKDF2_HMAC(
        utf8.constData(), int(utf8.size()),
        reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
        openSsl().EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char*>(out.data()));
    openSsl().OPENSSL_cleanse(utf8.data(), size_t(utf8.size()));
    if (ok != 1) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The password could not be checked."));
    }
    return out;
}

bool passwordMatches(const QString& password, const QByteArray& stored, const QByteArray& salt,
                     int iterations) {
    if (stored.isEmpty() || iterations <= 0) {
        return false;
    }
    QByteArray candidate = hashPassword(password, salt, iterations);
    const bool match = candidate.size() == stored.size() &&
                       openSsl().CRYPTO_memcmp(candidate.constData(), stored.constData(),
                                               size_t(stored.size())) == 0;
    openSsl().OPENSSL_cleanse(candidate.data(), size_t(candidate.size()));
    return match;
}

AuthClientError internal(const StoreError& error) {
    return AuthClientError(
        AuthClientError::InternalError,
        QStringLiteral("The local account store failed: %1").arg(error.detail()));
}

using Row = LocalAuthClient::Accounts::Row;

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

QString newUid() {
    return QString::fromLatin1(LocalAuthClient::Accounts::randomBytes(21)
                                   .toBase64(QByteArray::Base64UrlEncoding)
                                   .left(28));
}

// Runs `work`, reporting a failure of the store as the service's internal error.
template <typename F> auto guarded(F work) -> decltype(work()) {
    try {
        return work();
    } catch (const StoreError& error) {
        throw internal(error);
    }
}

} // namespace

QByteArray LocalAuthClient::Accounts::randomBytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    for (qsizetype filled = 0; filled < out.size();) {
        const ssize_t got = ::getrandom(out.data() + filled, std::size_t(out.size() - filled), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            throw AuthClientError(AuthClientError::InternalError,
                                  QStringLiteral("The random source failed."));
        }
        filled += got;
    }
    return out;
}

LocalAuthClient::Accounts::Accounts(const Options& options) : m_options(options) {
    guarded([&] {
        m_db = openLocalDatabase(options.databasePath);
        const qint64 version = m_db->scalarInt(QStringLiteral("PRAGMA user_version"));
        if (version < 1) {
            m_db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS users ("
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
            m_db->exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS session (id INTEGER PRIMARY KEY CHECK "
                               "(id = 1), uid TEXT NOT NULL)"));
            m_db->exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS action_codes (code TEXT PRIMARY KEY NOT NULL,"
                " uid TEXT NOT NULL, kind TEXT NOT NULL, expires INTEGER NOT NULL)"));
        }
        if (version < 2) {
            // What a code carries besides its account: the new address of an e-mail change.
            m_db->exec(QStringLiteral("ALTER TABLE action_codes ADD COLUMN payload TEXT"));
            m_db->exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
        }
    });
}

LocalAuthClient::Accounts::~Accounts() = default;

std::optional<Row> LocalAuthClient::Accounts::sessionRow() {
    return guarded([&]() -> std::optional<Row> {
        QString uid;
        {
            SqliteStatement session =
                m_db->prepare(QStringLiteral("SELECT uid FROM session WHERE id = 1"));
            if (!session.step()) {
                return std::nullopt;
            }
            uid = session.columnText(0);
        }
        auto row = loadRow("uid = ?", uid);
        if (!row || row->uid != uid || row->disabled) {
            return std::nullopt;
        }
        return row;
    });
}

std::optional<Row> LocalAuthClient::Accounts::row(const QString& uid) {
    return guarded([&] { return loadRow("uid = ?", uid); });
}

Row LocalAuthClient::Accounts::activeRow(const QString& uid) {
    const auto found = row(uid);
    if (!found) {
        throw AuthClientError(AuthClientError::UserNotFound,
                              QStringLiteral("There is no user record for this account."));
    }
    if (found->disabled) {
        throw AuthClientError(AuthClientError::UserDisabled,
                              QStringLiteral("This account has been disabled."));
    }
    return *found;
}

Row LocalAuthClient::Accounts::signIn(const QString& email, const QString& password) {
    return guarded([&] {
        QString uid;
        QByteArray stored;
        QByteArray salt;
        int iterations = 0;
        bool disabled = false;
        {
            SqliteStatement statement = m_db->prepare(
                QStringLiteral("SELECT uid, password_hash, password_salt, "
                               "password_iterations, disabled FROM users WHERE email = ?"));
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
        if (!passwordMatches(password, stored, salt, iterations)) {
            throw AuthClientError(AuthClientError::WrongPassword,
                                  QStringLiteral("The password is invalid."));
        }
        if (disabled) {
            throw AuthClientError(AuthClientError::UserDisabled,
                                  QStringLiteral("This account has been disabled."));
        }
        storeSession(uid);
        return *loadRow("uid = ?", uid);
    });
}

LocalAuthClient::Accounts::GoogleSignIn
LocalAuthClient::Accounts::signIn(const LocalIdentity& identity, const QDateTime& now) {
    return guarded([&] {
        if (const auto row = loadRow("google_subject = ?", identity.subject)) {
            if (row->disabled) {
                throw AuthClientError(AuthClientError::UserDisabled,
                                      QStringLiteral("This account has been disabled."));
            }
            storeSession(row->uid);
            return GoogleSignIn{*row, false};
        }
        if (const auto existing = loadRow("email = ?", identity.email)) {
            const QString provider = existing->providers.isEmpty()
                                         ? QStringLiteral("password")
                                         : existing->providers.first().providerId;
            throw AuthClientError(
                AuthClientError::AccountExistsWithDifferentCredential,
                QStringLiteral("An account already exists with the same e-mail address."),
                {{AuthClientError::kEmailKey, identity.email},
                 {AuthClientError::kProviderIdKey, provider}});
        }
        const QString uid = newUid();
        const QList<AuthProviderInfo> providers{
            {QStringLiteral("google.com"), identity.subject, identity.email}};
        {
            SqliteStatement insert = m_db->prepare(
                QStringLiteral("INSERT INTO users(uid, email, display_name, email_verified, "
                               "providers, google_subject, created_at) VALUES(?,?,?,1,?,?,?)"));
            insert.bindText(1, uid);
            insert.bindText(2, identity.email);
            insert.bindText(3, identity.displayName);
            insert.bindText(4, encodeProviders(providers));
            insert.bindText(5, identity.subject);
            insert.bindInt(6, now.toSecsSinceEpoch());
            insert.run();
        }
        storeSession(uid);
        return GoogleSignIn{*loadRow("uid = ?", uid), true};
    });
}

void LocalAuthClient::Accounts::storeSession(const std::optional<QString>& uid) {
    guarded([&] {
        SqliteWriteTransaction transaction(*m_db);
        m_db->exec(QStringLiteral("DELETE FROM session"));
        if (uid) {
            SqliteStatement insert =
                m_db->prepare(QStringLiteral("INSERT INTO session(id, uid) VALUES(1, ?)"));
            insert.bindText(1, *uid);
            insert.run();
        }
        transaction.commit();
    });
}

void LocalAuthClient::Accounts::sendPasswordReset(const QString& email, const QDateTime& now) {
    guarded([&] {
        const auto row = loadRow("email = ?", email);
        if (!row) {
            throw AuthClientError(AuthClientError::UserNotFound,
                                  QStringLiteral("There is no user record for this e-mail."));
        }
        const QString code = issueCode(row->uid, QStringLiteral("resetPassword"), now);
        writeMail(*row->email, QStringLiteral("Reset your Penwick password"),
                  QStringLiteral("Follow this link to choose a new password:\n"
                                 "penwick://auth/action?mode=resetPassword&oobCode=%1")
                      .arg(code),
                  now);
    });
}

void LocalAuthClient::Accounts::sendEmailVerification(const QString& uid, const QString& email,
                                                      const QDateTime& now) {
    guarded([&] {
        const QString code = issueCode(uid, QStringLiteral("verifyEmail"), now);
        writeMail(email, QStringLiteral("Verify your e-mail for Penwick"),
                  QStringLiteral("Follow this link to verify your e-mail address:\n"
                                 "penwick://auth/action?mode=verifyEmail&oobCode=%1")
                      .arg(code),
                  now);
    });
}

void LocalAuthClient::Accounts::checkPassword(const QString& uid, const QString& email,
                                              const QString& password, const QDateTime& now) {
    guarded([&] {
        const Row row = activeRow(uid);
        if (row.email.value_or(QString()).compare(email, Qt::CaseInsensitive) != 0) {
            throw AuthClientError(AuthClientError::UserMismatch,
                                  QStringLiteral("The e-mail address is not this account's."));
        }
        Failures& failures = m_failures[uid];
        const qint64 at = now.toSecsSinceEpoch();
        if (failures.lockedUntil > at) {
            throw AuthClientError(AuthClientError::TooManyRequests,
                                  QStringLiteral("Too many attempts. Try again later."));
        }
        SqliteStatement statement = m_db->prepare(
            QStringLiteral("SELECT password_hash, password_salt, password_iterations FROM "
                           "users WHERE uid = ?"));
        statement.bindText(1, uid);
        if (!statement.step()) {
            throw AuthClientError(AuthClientError::UserNotFound,
                                  QStringLiteral("There is no user record for this account."));
        }
        if (!passwordMatches(password, statement.columnBlob(0), statement.columnBlob(1),
                             int(statement.columnInt(2)))) {
            if (++failures.count >= kMaxFailedChecks) {
                failures = Failures{0, at + kCheckLockoutSecs};
            }
            throw AuthClientError(AuthClientError::WrongPassword,
                                  QStringLiteral("The password is invalid."));
        }
        m_failures.erase(uid);
    });
}

void LocalAuthClient::Accounts::sendEmailChange(const QString& uid, const QString& newEmail,
                                                const QDateTime& now) {
    guarded([&] {
        activeRow(uid);
        ensureAddressFree(uid, newEmail);
        const QString code = issueCode(uid, QStringLiteral("verifyAndChangeEmail"), now, newEmail);
        writeMail(newEmail, QStringLiteral("Confirm your new e-mail for Penwick"),
                  QStringLiteral("Follow this link to make this address the one you use "
                                 "with Penwick:\n"
                                 "penwick://auth/action?mode=verifyAndChangeEmail&oobCode=%1")
                      .arg(code),
                  now);
    });
}

void LocalAuthClient::Accounts::setDisplayName(const QString& uid, const QString& displayName) {
    guarded([&] {
        SqliteStatement update =
            m_db->prepare(QStringLiteral("UPDATE users SET display_name = ? WHERE uid = ?"));
        update.bindText(1, displayName);
        update.bindText(2, uid);
        update.run();
    });
}

Row LocalAuthClient::Accounts::createUser(const QString& email, const QString& password,
                                          const QString& displayName, const QDateTime& now) {
    return guarded([&] {
        const QByteArray salt = randomBytes(16);
        const int iterations = m_options.passwordIterations;
        const QString uid = newUid();
        const QList<AuthProviderInfo> providers{{QStringLiteral("password"), email, email}};
        {
            SqliteStatement insert = m_db->prepare(QStringLiteral(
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
            insert.bindInt(8, now.toSecsSinceEpoch());
            insert.run();
        }
        return *loadRow("uid = ?", uid);
    });
}

void LocalAuthClient::Accounts::setDisabled(const QString& uid, bool disabled) {
    guarded([&] {
        SqliteStatement update =
            m_db->prepare(QStringLiteral("UPDATE users SET disabled = ? WHERE uid = ?"));
        update.bindInt(1, disabled ? 1 : 0);
        update.bindText(2, uid);
        update.run();
    });
}

Row LocalAuthClient::Accounts::setPassword(const QString& uid, const QString& password) {
    return guarded([&] {
        const auto row = loadRow("uid = ?", uid);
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
        const int iterations = m_options.passwordIterations;
        {
            SqliteStatement update = m_db->prepare(
                QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ?, "
                               "password_iterations = ?, providers = ? WHERE uid = ?"));
            update.bindBlob(1, hashPassword(password, salt, iterations));
            update.bindBlob(2, salt);
            update.bindInt(3, iterations);
            update.bindText(4, encodeProviders(providers));
            update.bindText(5, uid);
            update.run();
        }
        return *loadRow("uid = ?", uid);
    });
}

void LocalAuthClient::Accounts::deleteUser(const QString& uid, bool endSession) {
    guarded([&] {
        SqliteWriteTransaction transaction(*m_db);
        for (const char* sql :
             {"DELETE FROM action_codes WHERE uid = ?", "DELETE FROM users WHERE uid = ?"}) {
            SqliteStatement erase = m_db->prepare(QLatin1String(sql));
            erase.bindText(1, uid);
            erase.run();
        }
        if (endSession) {
            m_db->exec(QStringLiteral("DELETE FROM session"));
        }
        transaction.commit();
    });
}

QString LocalAuthClient::Accounts::applyActionCode(const QString& code, const QDateTime& now) {
    return guarded([&] {
        SqliteWriteTransaction transaction(*m_db);
        const Taken taken = takeCode(
            code, {QStringLiteral("verifyEmail"), QStringLiteral("verifyAndChangeEmail")}, now);
        if (taken.kind == QLatin1String("verifyEmail")) {
            SqliteStatement update =
                m_db->prepare(QStringLiteral("UPDATE users SET email_verified = 1 WHERE uid = ?"));
            update.bindText(1, taken.uid);
            update.run();
        } else {
            const auto row = loadRow("uid = ?", taken.uid);
            if (!row) {
                throw AuthClientError(AuthClientError::UserNotFound,
                                      QStringLiteral("There is no user record for this "
                                                     "account."));
            }
            // The address may have been taken since the mail went out.
            ensureAddressFree(taken.uid, taken.payload);
            QList<AuthProviderInfo> providers = row->providers;
            for (auto& provider : providers) {
                if (provider.providerId == QLatin1String("password")) {
                    provider.uid = taken.payload;
                    provider.email = taken.payload;
                }
            }
            SqliteStatement update = m_db->prepare(
                QStringLiteral("UPDATE users SET email = ?, email_verified = 1, providers = ? "
                               "WHERE uid = ?"));
            update.bindText(1, taken.payload);
            update.bindText(2, encodeProviders(providers));
            update.bindText(3, taken.uid);
            update.run();
        }
        transaction.commit();
        return taken.uid;
    });
}

void LocalAuthClient::Accounts::confirmPasswordReset(const QString& code,
                                                     const QString& newPassword,
                                                     const QDateTime& now) {
    guarded([&] {
        SqliteWriteTransaction transaction(*m_db);
        const QString uid = takeCode(code, {QStringLiteral("resetPassword")}, now).uid;
        const QByteArray salt = randomBytes(16);
        const int iterations = m_options.passwordIterations;
        SqliteStatement update =
            m_db->prepare(QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ?, "
                                         "password_iterations = ? WHERE uid = ?"));
        update.bindBlob(1, hashPassword(newPassword, salt, iterations));
        update.bindBlob(2, salt);
        update.bindInt(3, iterations);
        update.bindText(4, uid);
        update.run();
        transaction.commit();
    });
}

std::optional<Row> LocalAuthClient::Accounts::loadRow(const char* where, const QString& key) {
    SqliteStatement statement =
        m_db->prepare(QStringLiteral("SELECT uid, email, display_name, email_verified, "
                                     "disabled, providers FROM users WHERE ") +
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

QString LocalAuthClient::Accounts::issueCode(const QString& uid, const QString& kind,
                                             const QDateTime& now, const QString& payload) {
    const QString code = QString::fromLatin1(
        randomBytes(24).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    SqliteStatement insert = m_db->prepare(QStringLiteral(
        "INSERT INTO action_codes(code, uid, kind, expires, payload) VALUES(?,?,?,?,?)"));
    insert.bindText(1, code);
    insert.bindText(2, uid);
    insert.bindText(3, kind);
    insert.bindInt(4, now.toSecsSinceEpoch() + kActionCodeLifetimeSecs);
    if (!payload.isEmpty()) {
        insert.bindText(5, payload);
    }
    insert.run();
    return code;
}

LocalAuthClient::Accounts::Taken LocalAuthClient::Accounts::takeCode(const QString& code,
                                                                     const QStringList& kinds,
                                                                     const QDateTime& now) {
    Taken taken;
    {
        SqliteStatement select = m_db->prepare(
            QStringLiteral("SELECT uid, kind, expires, payload FROM action_codes WHERE code = ?"));
        select.bindText(1, code);
        if (!select.step() || !kinds.contains(select.columnText(1)) ||
            select.columnInt(2) < now.toSecsSinceEpoch()) {
            throw AuthClientError(AuthClientError::InvalidActionCode,
                                  QStringLiteral("The link is invalid or has expired."));
        }
        taken.uid = select.columnText(0);
        taken.kind = select.columnText(1);
        if (!select.isNull(3)) {
            taken.payload = select.columnText(3);
        }
    }
    SqliteStatement erase =
        m_db->prepare(QStringLiteral("DELETE FROM action_codes WHERE code = ?"));
    erase.bindText(1, code);
    erase.run();
    return taken;
}

void LocalAuthClient::Accounts::ensureAddressFree(const QString& uid, const QString& email) {
    if (!email.contains(QLatin1Char('@'))) {
        throw AuthClientError(AuthClientError::InvalidEmail,
                              QStringLiteral("The e-mail address is badly formatted."));
    }
    const auto holder = loadRow("email = ?", email);
    if (holder && holder->uid != uid) {
        throw AuthClientError(AuthClientError::EmailAlreadyInUse,
                              QStringLiteral("Another account already uses this e-mail "
                                             "address."));
    }
}

void LocalAuthClient::Accounts::writeMail(const QString& to, const QString& subject,
                                          const QString& body, const QDateTime& now) {
    QDir dir(m_options.outboxDir);
    if (!dir.mkpath(QStringLiteral("."))) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The mail outbox cannot be created."));
    }
    QFile::setPermissions(dir.absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString name =
        now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('-') +
        QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + QStringLiteral(".eml");
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw AuthClientError(AuthClientError::InternalError,
                              QStringLiteral("The mail could not be written to the outbox."));
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString text = QStringLiteral("To: %1\nSubject: %2\nDate: %3\n\n%4\n")
                             .arg(to, subject, now.toUTC().toString(Qt::RFC2822Date), body);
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

} // namespace penwick
