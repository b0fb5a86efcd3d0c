#pragma once

#include "platform/cloud/AuthClient.h"
#include "platform/cloud/LocalAuthClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace penwick {

class SqliteDatabase;
struct LocalIdentity;

// The accounts on disk and the mail outbox of the embedded authentication service. After
// construction it is used on the client's worker only; every failure leaves it as
// AuthClientError.
class LocalAuthClient::Accounts {
public:
    // An account as the client hands it on: who it is and how it signs in.
    struct Row {
        QString uid;
        std::optional<QString> email;
        std::optional<QString> displayName;
        bool emailVerified = false;
        bool disabled = false;
        QList<AuthProviderInfo> providers;
    };

    explicit Accounts(const Options& options);
    ~Accounts();

    // The kernel's generator: a token at sign-in need not wait for OpenSSL to be opened and
    // seeded. Throws AuthClientError when it fails.
    static QByteArray randomBytes(int count);

    // The account of the stored session, when it still exists and is not disabled.
    std::optional<Row> sessionRow();

    std::optional<Row> row(const QString& uid);

    // The account's row; throws when it was deleted or disabled at the service.
    Row activeRow(const QString& uid);

    // Checks the password (the slow part: a key derivation) and stores the session.
    Row signIn(const QString& email, const QString& password);

    struct GoogleSignIn {
        Row row;
        bool isNew = false;
    };

    GoogleSignIn signIn(const LocalIdentity& identity, const QDateTime& now);

    // Replaces the stored session; none signs out.
    void storeSession(const std::optional<QString>& uid);

    void sendPasswordReset(const QString& email, const QDateTime& now);

    void sendEmailVerification(const QString& uid, const QString& email, const QDateTime& now);

    // Checks the account's password again without touching the session. After
    // kMaxFailedChecks wrong passwords in a row the check is refused for kCheckLockoutSecs.
    void checkPassword(const QString& uid, const QString& email, const QString& password,
                       const QDateTime& now);

    // Mails a link to `newEmail` that makes it the account's address.
    void sendEmailChange(const QString& uid, const QString& newEmail, const QDateTime& now);

    void setDisplayName(const QString& uid, const QString& displayName);

    Row createUser(const QString& email, const QString& password, const QString& displayName,
                   const QDateTime& now);

    void setDisabled(const QString& uid, bool disabled);

    Row setPassword(const QString& uid, const QString& password);

    // Outstanding verify and reset codes go with the account, or they would still name its uid.
    void deleteUser(const QString& uid, bool endSession);

    // Returns the account the code belonged to.
    QString applyActionCode(const QString& code, const QDateTime& now);

    void confirmPasswordReset(const QString& code, const QString& newPassword,
                              const QDateTime& now);

private:
    std::optional<Row> loadRow(const char* where, const QString& key);

    QString issueCode(const QString& uid, const QString& kind, const QDateTime& now,
                      const QString& payload = {});

    struct Taken {
        QString uid;
        QString kind;
        QString payload;
    };

    // Uses up a code of one of `kinds`; throws when it is unknown, of another kind or expired.
    Taken takeCode(const QString& code, const QStringList& kinds, const QDateTime& now);

    void ensureAddressFree(const QString& uid, const QString& email);

    struct Failures {
        int count = 0;
        qint64 lockedUntil = 0;
    };

    void writeMail(const QString& to, const QString& subject, const QString& body,
                   const QDateTime& now);

    Options m_options;
    std::unique_ptr<SqliteDatabase> m_db;
    std::map<QString, Failures> m_failures;
};

} // namespace penwick
