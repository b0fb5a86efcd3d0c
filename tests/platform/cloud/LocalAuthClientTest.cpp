#include "platform/cloud/LocalAuthClient.h"
#include "platform/cloud/EmbeddedCloud.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/cloud/LocalGoogleSignInClient.h"
#include "platform/cloud/LocalIdentity.h"

#include "SqlThreadProbe.h"
#include "foundation/VirtualScheduler.h"
#include "platform/store/SqliteDatabase.h"
#include "support/TaskTestUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

class LocalAuthTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    VirtualScheduler scheduler;

    LocalAuthClient::Options options() const {
        LocalAuthClient::Options o;
        o.databasePath = dir.filePath(QStringLiteral("auth.sqlite"));
        o.outboxDir = dir.filePath(QStringLiteral("outbox"));
        o.passwordIterations = 1000;
        return o;
    }
    std::unique_ptr<LocalAuthClient> open() {
        return std::make_unique<LocalAuthClient>(options(), scheduler, scheduler);
    }
    QStringList outbox() const {
        return QDir(dir.filePath(QStringLiteral("outbox"))).entryList(QDir::Files, QDir::Name);
    }
    QString lastMail() const {
        QFile file(QDir(dir.filePath(QStringLiteral("outbox"))).filePath(outbox().constLast()));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }
    static QString codeIn(const QString& mail) {
        return QRegularExpression(QStringLiteral("oobCode=([A-Za-z0-9_-]+)"))
            .match(mail)
            .captured(1);
    }
    template <typename T> static T run(Task<T> task) {
        auto outcome = test::start(std::move(task));
        EXPECT_TRUE(outcome->finished);
        if (outcome->error) {
            std::rethrow_exception(outcome->error);
        }
        if constexpr (!std::is_void_v<T>) {
            return *outcome->value;
        }
    }
};

TEST_F(LocalAuthTest, PasswordSignInChecksThePasswordAndReportsTheService_sCodes) {
    auto auth = open();
    run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("right horse")));
    struct Case {
        QString email;
        QString password;
        int code;
    };
    for (const Case& c : {Case{QStringLiteral("ann@example.com"), QStringLiteral("wrong"),
                               AuthClientError::WrongPassword},
                          Case{QStringLiteral("bob@example.com"), QStringLiteral("x"),
                               AuthClientError::UserNotFound}}) {
        try {
            run(auth->signIn(c.email, c.password));
            ADD_FAILURE() << "signed in with " << c.email.toStdString();
        } catch (const AuthClientError& error) {
            EXPECT_EQ(error.code(), c.code);
        }
    }
    EXPECT_EQ(auth->currentUser(), nullptr);
    const AuthResult result =
        run(auth->signIn(QStringLiteral("ANN@example.com"), QStringLiteral("right horse")));
    EXPECT_EQ(auth->currentUser(), result.user);
    EXPECT_FALSE(result.user->isEmailVerified());
    EXPECT_EQ(result.user->providerData().value(0).providerId, QStringLiteral("password"));
}

// The account file, the outbox and the password key derivations are worked on by the client's
// worker: what the event loop awaits never runs on it.
TEST_F(LocalAuthTest, AccountWorkRunsOnTheWorkerNotTheCallersThread) {
    scheduler.setRunsWorkersInline(false);
    test::SqlThreadProbe probe;
    auto auth = open();
    probe.clear(); // opening the file happens on the caller's thread, before any work
    const auto finish = [this](auto task) {
        auto outcome = test::start(std::move(task));
        EXPECT_FALSE(outcome->finished) << "the work waits for the worker";
        EXPECT_TRUE(scheduler.runPendingUntil([&] { return outcome->finished; }));
        return outcome;
    };
    const auto created =
        finish(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    ASSERT_TRUE(created->value && *created->value);
    for (const auto& [password, succeeds] :
         {std::pair{QStringLiteral("no"), false}, std::pair{QStringLiteral("pw"), true}}) {
        const auto signedIn = finish(auth->signIn(QStringLiteral("ann@example.com"), password));
        EXPECT_EQ(signedIn->failedWith<AuthClientError>(), !succeeds);
    }
    EXPECT_EQ(auth->currentUser(), *created->value);
    finish(auth->setPassword((*created->value)->uid(), QStringLiteral("new")));
    finish(auth->sendPasswordReset(QStringLiteral("ann@example.com")));
    const auto reset =
        finish(auth->confirmPasswordReset(codeIn(lastMail()), QStringLiteral("newer")));
    EXPECT_FALSE(reset->error);
    finish(auth->currentUser()->reload());

    const QStringList statements = probe.all();
    for (const char* kind : {"INSERT INTO users", "disabled FROM users WHERE email",
                             "UPDATE users SET password_hash", "INSERT INTO action_codes"}) {
        EXPECT_TRUE(statements.filter(QLatin1String(kind)).size() > 0) << kind;
    }
    EXPECT_EQ(probe.ranOn(std::this_thread::get_id()), QStringList());
}

TEST_F(LocalAuthTest, TheSessionSurvivesARestartUntilSignOut) {
    QString uid;
    {
        auto auth = open();
        run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
        uid =
            run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw"))).user->uid();
    }
    {
        auto auth = open();
        ASSERT_NE(auth->currentUser(), nullptr);
        EXPECT_EQ(auth->currentUser()->uid(), uid);
        auth->signOut();
    }
    EXPECT_EQ(open()->currentUser(), nullptr);
}

TEST_F(LocalAuthTest, StoreFilesHoldingSecretsAreReadableByTheOwnerOnly) {
    const QString documents = dir.filePath(QStringLiteral("nested/documents.sqlite"));
    // A file left readable by others, as an earlier version would have made it.
    const QString authPath = options().databasePath;
    QFile loose(authPath);
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.close();
    ASSERT_TRUE(QFile::setPermissions(authPath, QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
    auto auth = open();
    run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    LocalDocumentDatabase store(documents, scheduler, scheduler);
    run(store.commit({DocumentWrite::set(QStringLiteral("users/u"), {{QStringLiteral("a"), 1}})}));
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther;
    for (const QString& path : {authPath, authPath + QStringLiteral("-wal"), documents,
                                documents + QStringLiteral("-wal")}) {
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        const auto permissions = QFile::permissions(path);
        EXPECT_EQ(permissions & others, QFileDevice::Permissions()) << path.toStdString();
        EXPECT_EQ(permissions & ownerOnly, ownerOnly) << path.toStdString();
    }
    EXPECT_EQ(QFile::permissions(dir.filePath(QStringLiteral("nested"))) & others,
              QFileDevice::Permissions());
}

TEST_F(LocalAuthTest, TheStateListenerHearsThePresentUserFirstThenEveryChange) {
    auto auth = open();
    run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    QList<QString> heard;
    auto registration = auth->addStateDidChangeListener([&](const AuthUserPtr& user) {
        heard.append(user ? user->uid() : QStringLiteral("none"));
    });
    EXPECT_TRUE(heard.isEmpty());
    scheduler.runPending();
    EXPECT_EQ(heard, QList<QString>{QStringLiteral("none")});
    const auto user =
        run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw"))).user;
    auth->signOut();
    scheduler.runPending();
    ASSERT_EQ(heard.size(), 3);
    registration->remove();
    run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    scheduler.runPending();
    EXPECT_EQ(heard.size(), 3);
}

TEST_F(LocalAuthTest, VerificationMailGoesToTheOutboxAndItsLinkVerifiesOnce) {
    auto auth = open();
    run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    const auto user =
        run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw"))).user;
    run(user->sendEmailVerification());
    ASSERT_EQ(outbox().size(), 1);
    const QString mail = lastMail();
    EXPECT_TRUE(mail.startsWith(QStringLiteral("To: ann@example.com\n")));
    const QFileInfo info(QDir(dir.filePath(QStringLiteral("outbox"))).filePath(outbox().first()));
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    const QString code = codeIn(mail);
    auth->applyActionCode(code);
    EXPECT_FALSE(user->isEmailVerified()) << "the user object changes on reload";
    run(user->reload());
    EXPECT_TRUE(user->isEmailVerified());
    EXPECT_THROW(auth->applyActionCode(code), AuthClientError);
}

// A change of address is mailed to the new address and happens only when its link is followed.
TEST_F(LocalAuthTest, EmailChangeMailsTheNewAddressAndItsLinkChangesTheAccount) {
    auto auth = open();
    run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    run(auth->createUser(QStringLiteral("bob@example.com"), QStringLiteral("pw")));
    const auto user =
        run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw"))).user;
    try {
        run(user->verifyBeforeUpdateEmail(QStringLiteral("BOB@example.com")));
        ADD_FAILURE() << "another account's address was accepted";
    } catch (const AuthClientError& error) {
        EXPECT_EQ(error.code(), AuthClientError::EmailAlreadyInUse);
    }
    EXPECT_TRUE(outbox().isEmpty());

    run(user->verifyBeforeUpdateEmail(QStringLiteral("ann.new@example.com")));
    ASSERT_EQ(outbox().size(), 1);
    const QString mail = lastMail();
    EXPECT_TRUE(mail.startsWith(QStringLiteral("To: ann.new@example.com\n")));
    EXPECT_EQ(user->email(), QStringLiteral("ann@example.com"))
        << "nothing changes before the link";

    auth->applyActionCode(codeIn(mail));
    run(user->reload());
    EXPECT_EQ(user->email(), QStringLiteral("ann.new@example.com"));
    EXPECT_TRUE(user->isEmailVerified());
    EXPECT_THROW(auth->applyActionCode(codeIn(mail)), AuthClientError) << "single use";
    auth->signOut();
    EXPECT_THROW(run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw"))),
                 AuthClientError);
    const auto again =
        run(auth->signIn(QStringLiteral("ann.new@example.com"), QStringLiteral("pw"))).user;
    EXPECT_EQ(again->uid(), user->uid());
    ASSERT_FALSE(again->providerData().isEmpty());
    EXPECT_EQ(again->providerData().first().email, QStringLiteral("ann.new@example.com"));
}

// The re-check tells a wrong password from throttling, and a lockout ends with its time.
TEST_F(LocalAuthTest, PasswordRecheckTellsWrongPasswordFromThrottling) {
    auto auth = open();
    run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    const auto user =
        run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw"))).user;
    const auto codeOf = [&](const QString& email, const QString& password) {
        try {
            run(user->reauthenticate(email, password));
            return 0;
        } catch (const AuthClientError& error) {
            return error.code();
        }
    };
    EXPECT_EQ(codeOf(QStringLiteral("ann@example.com"), QStringLiteral("pw")), 0);
    EXPECT_EQ(codeOf(QStringLiteral("eve@example.com"), QStringLiteral("pw")),
              AuthClientError::UserMismatch);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(codeOf(QStringLiteral("ann@example.com"), QStringLiteral("no")),
                  AuthClientError::WrongPassword);
    }
    EXPECT_EQ(codeOf(QStringLiteral("ann@example.com"), QStringLiteral("pw")), 0)
        << "a success starts the count again";
    for (int i = 0; i < 5; ++i) {
        codeOf(QStringLiteral("ann@example.com"), QStringLiteral("no"));
    }
    EXPECT_EQ(codeOf(QStringLiteral("ann@example.com"), QStringLiteral("pw")),
              AuthClientError::TooManyRequests);
    scheduler.advanceSeconds(301);
    EXPECT_EQ(codeOf(QStringLiteral("ann@example.com"), QStringLiteral("pw")), 0);
    EXPECT_EQ(auth->currentUser(), user) << "a re-check never changes who is signed in";
}

// An account file of the first layout takes e-mail changes once opened.
TEST_F(LocalAuthTest, AnOlderAccountFileIsUpgraded) {
    {
        SqliteDatabase db(options().databasePath);
        db.exec(QStringLiteral(
            "CREATE TABLE users (uid TEXT PRIMARY KEY NOT NULL, email TEXT UNIQUE COLLATE NOCASE,"
            " display_name TEXT, email_verified INTEGER NOT NULL DEFAULT 0, disabled INTEGER NOT"
            " NULL DEFAULT 0, password_hash BLOB, password_salt BLOB, password_iterations"
            " INTEGER, providers TEXT NOT NULL DEFAULT '', google_subject TEXT UNIQUE,"
            " created_at INTEGER NOT NULL)"));
        db.exec(QStringLiteral("CREATE TABLE session (id INTEGER PRIMARY KEY CHECK (id = 1),"
                               " uid TEXT NOT NULL)"));
        db.exec(QStringLiteral("CREATE TABLE action_codes (code TEXT PRIMARY KEY NOT NULL, uid"
                               " TEXT NOT NULL, kind TEXT NOT NULL, expires INTEGER NOT NULL)"));
        db.exec(QStringLiteral("PRAGMA user_version=1"));
    }
    auto auth = open();
    run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    const auto user =
        run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw"))).user;
    run(user->verifyBeforeUpdateEmail(QStringLiteral("ann2@example.com")));
    auth->applyActionCode(codeIn(lastMail()));
    run(user->reload());
    EXPECT_EQ(user->email(), QStringLiteral("ann2@example.com"));
}

TEST_F(LocalAuthTest, PasswordResetMailSetsANewPasswordAndExpires) {
    auto auth = open();
    run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("old")));
    EXPECT_THROW(run(auth->sendPasswordReset(QStringLiteral("nobody@example.com"))),
                 AuthClientError);
    EXPECT_TRUE(outbox().isEmpty());

    run(auth->sendPasswordReset(QStringLiteral("ann@example.com")));
    run(auth->confirmPasswordReset(codeIn(lastMail()), QStringLiteral("new")));
    EXPECT_THROW(run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("old"))),
                 AuthClientError);
    run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("new")));

    run(auth->sendPasswordReset(QStringLiteral("ann@example.com")));
    scheduler.advanceSeconds(3601);
    EXPECT_THROW(run(auth->confirmPasswordReset(codeIn(lastMail()), QStringLiteral("late"))),
                 AuthClientError);
}

TEST_F(LocalAuthTest, DeletingAUserVoidsItsOutstandingVerifyAndResetCodes) {
    auto auth = open();
    const auto ann = run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    const auto user =
        run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw"))).user;
    run(user->sendEmailVerification());
    const QString verifyCode = codeIn(lastMail());
    scheduler.advanceSeconds(1); // outbox names sort by the time they were written
    run(auth->sendPasswordReset(QStringLiteral("ann@example.com")));
    const QString resetCode = codeIn(lastMail());
    ASSERT_NE(verifyCode, resetCode);

    auth->deleteUser(ann->uid());
    EXPECT_THROW(auth->applyActionCode(verifyCode), AuthClientError);
    EXPECT_THROW(run(auth->confirmPasswordReset(resetCode, QStringLiteral("new"))),
                 AuthClientError);

    SqliteDatabase db(options().databasePath);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT count(*) FROM action_codes")), 0);
}

TEST_F(LocalAuthTest, AdminCallsReportAStoreFailureAsAnInternalError) {
    auto auth = open();
    const auto ann = run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    {
        SqliteDatabase other(options().databasePath);
        other.exec(QStringLiteral("DROP TABLE users"));
    }
    const QList<std::function<void()>> calls{
        [&] { auth->setDisabled(ann->uid(), true); },
        [&] { auth->deleteUser(ann->uid()); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "the broken store went unnoticed";
        } catch (const AuthClientError& error) {
            EXPECT_EQ(error.code(), AuthClientError::InternalError);
        } catch (...) {
            ADD_FAILURE() << "a raw store error escaped";
        }
    }
}

TEST_F(LocalAuthTest, GoogleCredentialCreatesOnceThenSignsInAndCollidesWithAPasswordAccount) {
    auto auth = open();
    LocalIdentity identity{QStringLiteral("sub-1"), QStringLiteral("gail@example.com"),
                           QStringLiteral("Gail")};
    const auto credential = AuthCredential::google(identity.toIdToken(), QStringLiteral("at"));
    const AuthResult first = run(auth->signIn(credential));
    EXPECT_EQ(first.isNewUser, true);
    EXPECT_TRUE(first.user->isEmailVerified());
    EXPECT_EQ(first.user->displayName(), QStringLiteral("Gail"));
    const AuthResult second = run(auth->signIn(credential));
    EXPECT_EQ(second.isNewUser, false);
    EXPECT_EQ(second.user, first.user) << "one user object per account";

    run(auth->createUser(QStringLiteral("pat@example.com"), QStringLiteral("pw")));
    LocalIdentity pat{QStringLiteral("sub-2"), QStringLiteral("pat@example.com"), QString()};
    try {
        run(auth->signIn(AuthCredential::google(pat.toIdToken(), QStringLiteral("at"))));
        FAIL();
    } catch (const AuthClientError& error) {
        EXPECT_EQ(error.code(), AuthClientError::AccountExistsWithDifferentCredential);
        EXPECT_EQ(error.userInfo().value(AuthClientError::kEmailKey).toString(),
                  QStringLiteral("pat@example.com"));
        EXPECT_EQ(error.userInfo().value(AuthClientError::kProviderIdKey).toString(),
                  QStringLiteral("password"));
    }
    EXPECT_THROW(run(auth->signIn(AuthCredential::google(QStringLiteral("forged"), {}))),
                 AuthClientError);
}

TEST_F(LocalAuthTest, ForcedTokenRefreshFailsForADisabledAccount) {
    auto auth = open();
    const auto created =
        run(auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
    const auto user =
        run(auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw"))).user;
    const IdTokenResult token = run(user->getIdTokenResult(true));
    EXPECT_EQ(token.claims.value(QStringLiteral("email_verified")).toBool(), false);
    EXPECT_NE(run(user->getIdTokenResult(true)).token, token.token);
    auth->setDisabled(created->uid(), true);
    EXPECT_THROW(run(user->getIdTokenResult(true)), AuthClientError);
}

class MemoryTokenStore final : public GoogleTokenStore {
public:
    std::optional<QByteArray> stored;
    bool failSave = false;
    Task<void> save(QByteArray session) override {
        if (failSave) {
            throw Error(QStringLiteral("test"), 1, QStringLiteral("disk full"));
        }
        stored = session;
        co_return;
    }
    bool failRead = false;
    Task<std::optional<QByteArray>> read() override {
        if (failRead) {
            throw Error(QStringLiteral("test"), 2, QStringLiteral("locked"));
        }
        co_return stored;
    }
    Task<void> remove() override {
        stored.reset();
        co_return;
    }
};

Task<std::optional<LocalIdentity>> choose(std::optional<LocalIdentity> identity) {
    co_return identity;
}

TEST_F(LocalAuthTest, LocalGoogleClientKeepsItsSessionInTheTokenStore) {
    const LocalIdentity gail{QStringLiteral("sub-1"), QStringLiteral("gail@example.com"),
                             QStringLiteral("Gail")};
    auto store = std::make_shared<MemoryTokenStore>();
    LocalGoogleSignInClient client([&] { return choose(gail); });
    client.setTokenStore(store);
    EXPECT_THROW(run(client.signIn()), GoogleSignInError) << "no client id configured";
    client.setClientId(QStringLiteral("penwick-local"));
    const GoogleUser user = run(client.signIn());
    ASSERT_TRUE(user.idToken.has_value());
    EXPECT_EQ(LocalIdentity::fromIdToken(*user.idToken)->email, gail.email);
    ASSERT_TRUE(store->stored.has_value());

    LocalGoogleSignInClient restored({});
    restored.setTokenStore(store);
    run(restored.restorePreviousSignIn());
    EXPECT_EQ(restored.currentUser()->email, gail.email);

    run(restored.signOut());
    EXPECT_FALSE(store->stored.has_value());
    EXPECT_FALSE(restored.currentUser().has_value());
    try {
        run(restored.restorePreviousSignIn());
        FAIL();
    } catch (const GoogleSignInError& error) {
        EXPECT_EQ(error.errorCode(), GoogleSignInError::HasNoAuthInKeychain);
    }

    store->stored = QByteArray("session");
    store->failRead = true;
    try {
        run(restored.restorePreviousSignIn());
        FAIL();
    } catch (const GoogleSignInError& error) {
        EXPECT_EQ(error.errorCode(), GoogleSignInError::Keychain)
            << "a locked store is not an absent one";
    }
    store->failRead = false;
    store->stored.reset();

    client.setChooser([] { return choose(std::nullopt); });
    try {
        run(client.signIn());
        FAIL();
    } catch (const GoogleSignInError& error) {
        EXPECT_EQ(error.errorCode(), GoogleSignInError::Canceled);
    }

    client.setChooser([&] { return choose(gail); });
    store->failSave = true;
    try {
        run(client.signIn());
        FAIL();
    } catch (const GoogleSignInError& error) {
        EXPECT_EQ(error.errorCode(), GoogleSignInError::Keychain);
        EXPECT_TRUE(client.currentUser().has_value()) << "the tokens stay in memory";
    }
}

TEST_F(LocalAuthTest, EmbeddedCloudFallsBackToMemoryWhenItsFilesCannotBeOpened) {
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EmbeddedCloud::Paths paths;
    paths.documents = dir.filePath(QStringLiteral("file/docs.sqlite")); // a folder that is a file
    paths.auth = options();
    EmbeddedCloud cloud = EmbeddedCloud::open(scheduler, scheduler, {}, paths);
    EXPECT_TRUE(cloud.keptInMemory);
    // Why, in words that fit the cause: here a file in the folder's way.
    EXPECT_TRUE(cloud.keptInMemoryCause.startsWith(
        QStringLiteral("A file stands where the folder %1 should be").arg(blocker.fileName())))
        << cloud.keptInMemoryCause.toStdString();
    cloud.documents->commitWrites({DocumentWrite::set(QStringLiteral("a/b"), {})});
    EXPECT_TRUE(cloud.documents->readDocument(QStringLiteral("a/b")).exists);
    cloud.google->setClientId(QStringLiteral("penwick-local"));
    EXPECT_EQ(run(cloud.google->signIn()).email, LocalIdentity::fromSystemAccount().email);

    paths.documents = dir.filePath(QStringLiteral("docs.sqlite"));
    EXPECT_FALSE(EmbeddedCloud::open(scheduler, scheduler, {}, paths).keptInMemory);

    // A damaged file is called damaged, not a folder that cannot be written to.
    QFile garbled(dir.filePath(QStringLiteral("garbled.sqlite")));
    ASSERT_TRUE(garbled.open(QIODevice::WriteOnly));
    garbled.write(QByteArray(8192, 'x'));
    garbled.close();
    paths.documents = garbled.fileName();
    const EmbeddedCloud damaged = EmbeddedCloud::open(scheduler, scheduler, {}, paths);
    EXPECT_TRUE(damaged.keptInMemory);
    EXPECT_TRUE(damaged.keptInMemoryCause.contains(QStringLiteral("are damaged")))
        << damaged.keptInMemoryCause.toStdString();
}

// As the program opens them: on a thread of their own while it makes other things, then taken
// over here. What is stored reads back as from files opened here, and files that cannot be
// opened fall back to memory the same way, the accounts' file not made after the documents'
// failed.
TEST_F(LocalAuthTest, EmbeddedCloudFilesOpenedAheadAreTheFilesOpenedHere) {
    EmbeddedCloud::Paths paths;
    paths.documents = dir.filePath(QStringLiteral("docs.sqlite"));
    paths.auth = options();
    {
        EmbeddedCloud cloud = EmbeddedCloud::open(scheduler, scheduler, {}, paths);
        run(cloud.auth->createUser(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
        run(cloud.auth->signIn(QStringLiteral("ann@example.com"), QStringLiteral("pw")));
        cloud.documents->commitWrites({DocumentWrite::set(QStringLiteral("a/b"), {})});
    }
    EmbeddedCloud::Ahead ahead(paths);
    EmbeddedCloud cloud = EmbeddedCloud::open(scheduler, scheduler, {}, ahead);
    EXPECT_FALSE(cloud.keptInMemory);
    ASSERT_NE(cloud.auth->currentUser(), nullptr);
    EXPECT_EQ(cloud.auth->currentUser()->email(),
              std::optional<QString>(QStringLiteral("ann@example.com")));
    EXPECT_TRUE(cloud.documents->readDocument(QStringLiteral("a/b")).exists);

    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    paths.documents = dir.filePath(QStringLiteral("file/docs.sqlite")); // a folder that is a file
    paths.auth.databasePath = dir.filePath(QStringLiteral("other-auth.sqlite"));
    EmbeddedCloud::Ahead blocked(paths);
    EmbeddedCloud fallback = EmbeddedCloud::open(scheduler, scheduler, {}, blocked);
    EXPECT_TRUE(fallback.keptInMemory);
    EXPECT_EQ(fallback.auth->currentUser(), nullptr);
    fallback.documents->commitWrites({DocumentWrite::set(QStringLiteral("a/b"), {})});
    EXPECT_TRUE(fallback.documents->readDocument(QStringLiteral("a/b")).exists);
    EXPECT_FALSE(QFile::exists(paths.auth.databasePath));
}

} // namespace
