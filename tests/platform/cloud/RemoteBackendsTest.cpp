// The remote backends against loopback fakes of the hosted services: value mapping, the faults
// of a network (expired tokens, throttling, server errors, cut connections, oversized answers,
// malformed answers), sessions kept in the keychain only, listeners, the settings and factory,
// and the browser's Google sign-in.
#include "FakeDocumentService.h"
#include "FakeIdentityService.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/cloud/BrowserGoogleSignInClient.h"
#include "platform/cloud/CloudBackendFactory.h"
#include "platform/cloud/DocumentValueJson.h"
#include "platform/cloud/RemoteAuthClient.h"
#include "platform/cloud/RemoteDocumentDatabase.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"

#include <QCborArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace penwick;
using namespace penwick::test;

namespace {

using Reply = LoopbackHttpServer::Reply;
using Request = LoopbackHttpServer::Request;

// Runs the event loop until the task ends and no request is on the wire. With `moveTime`, virtual
// time moves on in steps of a tenth of a second whenever no request is in flight, so back-off waits
// pass.
template <typename T>
std::shared_ptr<TaskOutcome<T>> drive(Task<T> task, VirtualScheduler& scheduler,
                                      const RemoteHttpClient& http, bool moveTime = false) {
    auto outcome = start(std::move(task));
    QElapsedTimer guard;
    guard.start();
    // Requests of others (listeners, keychain writes) finish too.
    while ((!outcome->finished || http.inFlight() > 0) && guard.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        scheduler.runPending();
        if (moveTime && http.inFlight() == 0 && !outcome->finished) {
            scheduler.advanceSeconds(0.1);
        }
    }
    EXPECT_TRUE(outcome->finished) << "the task did not finish";
    return outcome;
}

template <typename T> T valueOf(const std::shared_ptr<TaskOutcome<T>>& outcome) {
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return *outcome->value;
    }
}

template <typename T> std::optional<Error> errorOf(const std::shared_ptr<TaskOutcome<T>>& outcome) {
    return outcome->template errorAs<Error>();
}

class RemoteBackendsTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    LogCapture log;
    FakeIdentityService identity{scheduler};
    LocalDocumentDatabase store{QString(), scheduler, scheduler};
    FakeDocumentService service{store, identity};
    InMemoryKeychain keychain;
    std::shared_ptr<RemoteHttpClient> http = std::make_shared<RemoteHttpClient>(
        scheduler,
        [] {
            RemoteHttpClient::Options o;
            o.allowLoopbackHttp = true;
            return o;
        }(),
        [] { return 0.5; });
    RemoteAuthClient auth{[&] {
                              RemoteAuthClient::Options o;
                              o.accountsBase = identity.accountsBase();
                              o.tokensBase = identity.tokensBase();
                              o.apiKey = FakeIdentityService::kApiKey;
                              return o;
                          }(),
                          http, std::make_shared<KeychainAuthSessionStore>(keychain), scheduler,
                          scheduler};
    RemoteDocumentDatabase documents{[&] {
                                         RemoteDocumentDatabase::Options o;
                                         o.endpoint = service.endpoint();
                                         o.projectId = FakeDocumentService::kProject;
                                         return o;
                                     }(),
                                     http, scheduler, auth.tokenSource()};

    template <typename T> auto drive(Task<T> task, bool moveTime = false) {
        return ::drive(std::move(task), scheduler, *http, moveTime);
    }
    QString signUp(const QString& email = QStringLiteral("ada@example.com")) {
        return valueOf(
                   drive(auth.signUp(email, QStringLiteral("secret pw 1"), QStringLiteral("Ada"))))
            ->uid();
    }
    int documentRequests() const { return int(service.server.requests().size()); }
    // Answers the document service's requests from `replies` in turn, then lets them through.
    void scriptDocumentReplies(QList<Reply> replies) {
        auto queue = std::make_shared<QList<Reply>>(std::move(replies));
        service.intercept = [queue](const Request&) -> std::optional<Reply> {
            if (queue->isEmpty()) {
                return std::nullopt;
            }
            return queue->takeFirst();
        };
    }
    static Reply status(int code, const char* name) {
        return Reply::json(
            code,
            {{"error", QJsonObject{{"code", code}, {"message", "scripted"}, {"status", name}}}});
    }
};

// --- typed values -------------------------------------------------------------------------------

TEST(DocumentValueJsonTest, EveryKindMapsBothWaysWithoutChangingKind) {
    const QDateTime when(QDate(2026, 3, 1), QTime(12, 30, 5, 123), Qt::UTC);
    const DocumentFields original{
        {QStringLiteral("big"), FieldValue(qint64(9007199254740993))},
        {QStringLiteral("negative"), FieldValue(qint64(-42))},
        {QStringLiteral("ratio"), FieldValue(0.25)},
        {QStringLiteral("whole double"), FieldValue(2.0)},
        {QStringLiteral("flag"), FieldValue(true)},
        {QStringLiteral("text"), FieldValue(QStringLiteral("h\u00e9llo"))},
        {QStringLiteral("raw"), fields::bytes(QByteArray("\x00\xff\x10", 3))},
        {QStringLiteral("when"), fields::timestamp(when)},
        {QStringLiteral("nothing"), FieldValue(QCborValue::Null)},
        {QStringLiteral("list"), FieldValue(QCborArray{1, QStringLiteral("two"), 3.5})},
        {QStringLiteral("nested"), fields::map({{QStringLiteral("inner"), FieldValue(qint64(7))},
                                                {QStringLiteral("bytes"), fields::bytes("ab")}})},
    };
    const QJsonObject json = documentjson::encodeFields(original);
    EXPECT_EQ(json.value("big").toObject().value("integerValue").toString(),
              QStringLiteral("9007199254740993"))
        << "integers travel as decimal strings";
    EXPECT_EQ(json.value("raw").toObject().value("bytesValue").toString(), QStringLiteral("AP8Q"));
    EXPECT_EQ(json.value("when").toObject().value("timestampValue").toString(),
              QStringLiteral("2026-03-01T12:30:05.123Z"));
    // Through text, as it travels.
    const DocumentFields back =
        documentjson::decodeFields(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
    EXPECT_EQ(back, original);
    EXPECT_TRUE(back.value("whole double").isDouble());
    EXPECT_TRUE(back.value("big").isInteger());
    EXPECT_TRUE(back.value("raw").isByteArray());
}

TEST(DocumentValueJsonTest, ServiceValuesReadAsTheDocumentationWritesThem) {
    const auto value = [](const char* json) {
        return documentjson::decodeValue(QJsonDocument::fromJson(json).object());
    };
    EXPECT_EQ(value(R"({"timestampValue":"2026-01-05T09:00:00.123456Z"})").toDateTime(),
              QDateTime(QDate(2026, 1, 5), QTime(9, 0, 0, 123), Qt::UTC));
    EXPECT_EQ(value(R"({"timestampValue":"2026-01-05T10:00:00+01:00"})").toDateTime(),
              QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
    EXPECT_TRUE(std::isnan(value(R"({"doubleValue":"NaN"})").toDouble()));
    EXPECT_EQ(value(R"({"doubleValue":"-Infinity"})").toDouble(),
              -std::numeric_limits<double>::infinity());
    EXPECT_EQ(value(R"({"integerValue":"-9223372036854775808"})").toInteger(),
              std::numeric_limits<qint64>::min());
    EXPECT_TRUE(value(R"({"arrayValue":{}})").isArray()) << "an empty array has no values";
    EXPECT_TRUE(value(R"({"mapValue":{}})").isMap());
    for (const char* bad :
         {R"({"geoPointValue":{"latitude":1,"longitude":2}})",
          R"({"referenceValue":"projects/p/databases/d/documents/a/b"})",
          R"({"integerValue":"12x"})", R"({"integerValue":"99999999999999999999"})",
          R"({"bytesValue":"***"})", R"({"timestampValue":"yesterday"})",
          R"({"stringValue":"a","booleanValue":true})", R"({})"}) {
        EXPECT_THROW(value(bad), DocumentDatabaseError) << bad;
    }
    EXPECT_THROW(documentjson::encodeValue(FieldValue(QCborArray{fields::serverTimestamp()})),
                 DocumentDatabaseError);
    EXPECT_THROW(documentjson::encodeValue(FieldValue(QCborValue::Undefined)),
                 DocumentDatabaseError);
    EXPECT_EQ(documentjson::fieldPath(QStringLiteral("plain_name1")),
              QStringLiteral("plain_name1"));
    EXPECT_EQ(documentjson::fieldPath(QStringLiteral("a.b`c")), QStringLiteral("`a.b\\`c`"));
    EXPECT_EQ(documentjson::fieldName(QStringLiteral("`a.b\\`c`")), QStringLiteral("a.b`c"));
}

// --- the document database over HTTP
// --------------------------------------------------------------

TEST_F(RemoteBackendsTest, CommitsSetsMergesUpdatesTransformsAndDeletesAsTheStoreWould) {
    signUp();
    const DocumentFields every{{QStringLiteral("n"), FieldValue(qint64(1) << 60)},
                               {QStringLiteral("b"), fields::bytes(QByteArray(300, '\x01'))},
                               {QStringLiteral("odd key.with`marks"), FieldValue(true)}};
    valueOf(drive(documents.commit(
        {DocumentWrite::set(QStringLiteral("things/one"), every),
         DocumentWrite::set(QStringLiteral("things/two"), {{QStringLiteral("count"), 5}})})));
    EXPECT_EQ(store.readDocument(QStringLiteral("things/one")).data, every);

    valueOf(drive(documents.commit(
        {DocumentWrite::update(QStringLiteral("things/two"),
                               {{QStringLiteral("count"), fields::increment(3)},
                                {QStringLiteral("at"), fields::serverTimestamp()}}),
         DocumentWrite::set(QStringLiteral("things/one"), {{QStringLiteral("extra"), 1}}, true)})));
    const DocumentFields two = store.readDocument(QStringLiteral("things/two")).data;
    EXPECT_EQ(fields::integer(two, QStringLiteral("count")), 8);
    EXPECT_EQ(fields::date(two, QStringLiteral("at")), scheduler.currentDateTime());
    EXPECT_EQ(store.readDocument(QStringLiteral("things/one")).data.size(), 4) << "merged";

    // An update of a missing document fails the whole batch.
    const auto failed = drive(documents.commit(
        {DocumentWrite::set(QStringLiteral("things/three"), {{QStringLiteral("x"), 1}}),
         DocumentWrite::update(QStringLiteral("things/missing"), {{QStringLiteral("x"), 1}})}));
    ASSERT_TRUE(errorOf(failed));
    EXPECT_EQ(errorOf(failed)->code(), DocumentDatabaseError::NotFound);
    EXPECT_FALSE(store.readDocument(QStringLiteral("things/three")).exists);

    const QString id =
        valueOf(drive(documents.addDocument(QStringLiteral("things"), {{QStringLiteral("k"), 1}})));
    EXPECT_EQ(id.size(), 20);
    const auto listed = valueOf(drive(documents.getCollection(QStringLiteral("things"))));
    ASSERT_EQ(listed.size(), 3);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(),
                               [](const auto& a, const auto& b) { return a.id < b.id; }));
    valueOf(drive(documents.commit({DocumentWrite::remove(QStringLiteral("things/one"))})));
    EXPECT_FALSE(valueOf(drive(documents.getDocument(QStringLiteral("things/one")))).exists);
    EXPECT_TRUE(
        valueOf(drive(documents.getCollection(QStringLiteral("things/two/sub")))).isEmpty());

    // Ids are taken literally in the URL, whatever characters they hold.
    const QString odd = QStringLiteral("things/50%41 off?#\u00e9");
    valueOf(drive(documents.commit({DocumentWrite::set(odd, {{QStringLiteral("k"), 2}})})));
    EXPECT_TRUE(store.readDocument(odd).exists);
    const DocumentSnapshot read = valueOf(drive(documents.getDocument(odd)));
    EXPECT_TRUE(read.exists);
    EXPECT_EQ(fields::integer(read.data, QStringLiteral("k")), 2);
}

// The password re-check and the change-of-address mail over the service's REST calls.
TEST_F(RemoteBackendsTest, PasswordRecheckAndAddressChangeMailUseTheServiceCalls) {
    signUp();
    const AuthUserPtr user = auth.currentUser();
    ASSERT_NE(user, nullptr);
    const auto codeOf = [&](const QString& password) {
        const auto outcome =
            drive(user->reauthenticate(QStringLiteral("ada@example.com"), password));
        const auto error = errorOf(outcome);
        return error ? error->code() : 0;
    };
    EXPECT_EQ(codeOf(QStringLiteral("secret pw 1")), 0);
    EXPECT_EQ(codeOf(QStringLiteral("wrong")), int(AuthClientError::WrongPassword));
    EXPECT_EQ(auth.currentUser(), user);

    valueOf(drive(user->verifyBeforeUpdateEmail(QStringLiteral("ada.new@example.com"))));
    EXPECT_FALSE(identity
                     .lastOobCode(QStringLiteral("ada.new@example.com"),
                                  QStringLiteral("VERIFY_AND_CHANGE_EMAIL"))
                     .isEmpty());
}

TEST_F(RemoteBackendsTest, AnIdTokenTheServiceCallsExpiredIsRefreshedOnceAndTheRequestSentAgain) {
    signUp();
    const int refreshes = identity.refreshCount();
    identity.expireIdTokens(); // the service's clock says so before the client's does
    const auto read = drive(documents.getDocument(QStringLiteral("things/x")));
    EXPECT_FALSE(valueOf(read).exists);
    EXPECT_EQ(identity.refreshCount(), refreshes + 1);
    EXPECT_EQ(documentRequests(), 2);

    // A token refused again after the refresh is a failure, not a loop.
    service.intercept = [](const Request&) {
        return std::optional(status(401, "UNAUTHENTICATED"));
    };
    const auto refused = drive(documents.getDocument(QStringLiteral("things/x")));
    ASSERT_TRUE(errorOf(refused));
    EXPECT_EQ(errorOf(refused)->code(), 16);
    EXPECT_EQ(identity.refreshCount(), refreshes + 2);
    EXPECT_EQ(documentRequests(), 4);
}

TEST_F(RemoteBackendsTest, ManyRequestsAfterTheTokensHourShareOneRefresh) {
    signUp();
    const int refreshes = identity.refreshCount();
    scheduler.advanceSeconds(3600);
    auto a = start(documents.getDocument(QStringLiteral("things/a")));
    auto b = start(documents.getDocument(QStringLiteral("things/b")));
    auto c = drive(documents.getCollection(QStringLiteral("things")));
    drive(documents.getDocument(QStringLiteral("things/d")));
    EXPECT_TRUE(a->finished && b->finished && !a->error && !b->error && !c->error);
    EXPECT_EQ(identity.refreshCount(), refreshes + 1);
}

TEST_F(RemoteBackendsTest, ThrottlingIsRetriedAfterAJitteredWaitAndThenSucceeds) {
    signUp();
    scriptDocumentReplies({status(429, "RESOURCE_EXHAUSTED")});
    const auto before = scheduler.now();
    const auto read = drive(documents.getDocument(QStringLiteral("things/x")), true);
    EXPECT_FALSE(valueOf(read).exists);
    EXPECT_EQ(documentRequests(), 2);
    EXPECT_GE(scheduler.now() - before, seconds(http->backoffSeconds(1)));
    EXPECT_DOUBLE_EQ(http->backoffSeconds(1), 0.375) << "half the delay plus the jitter's half";
    EXPECT_TRUE(log.contains(QStringLiteral("answered 429; retrying")));

    // A longer wait the service asks for is honoured.
    Reply slowDown = status(429, "RESOURCE_EXHAUSTED");
    slowDown.headers.append({QByteArray("Retry-After"), QByteArray("4")});
    scriptDocumentReplies({slowDown});
    const auto later = scheduler.now();
    EXPECT_FALSE(valueOf(drive(documents.getDocument(QStringLiteral("things/x")), true)).exists);
    EXPECT_GE(scheduler.now() - later, seconds(4));
    EXPECT_EQ(documentRequests(), 4);
}

TEST_F(RemoteBackendsTest, ThreeServerErrorsInARowFailVisiblyAndClientErrorsAreNotRetried) {
    signUp();
    scriptDocumentReplies({status(500, "INTERNAL"), status(500, "INTERNAL"),
                           status(500, "INTERNAL"), status(500, "INTERNAL")});
    const auto failed = drive(documents.commit({DocumentWrite::set(QStringLiteral("things/x"),
                                                                   {{QStringLiteral("a"), 1}})}),
                              true);
    ASSERT_TRUE(errorOf(failed));
    EXPECT_EQ(documentRequests(), 3);
    EXPECT_TRUE(errorOf(failed)->userMessage().contains(QStringLiteral("HTTP 500")))
        << errorOf(failed)->userMessage().toStdString();
    EXPECT_FALSE(store.readDocument(QStringLiteral("things/x")).exists);

    service.server.clearRequests();
    scriptDocumentReplies({status(400, "INVALID_ARGUMENT")});
    const auto refused = drive(documents.getDocument(QStringLiteral("things/x")), true);
    ASSERT_TRUE(errorOf(refused));
    EXPECT_EQ(errorOf(refused)->code(), DocumentDatabaseError::InvalidArgument);
    EXPECT_EQ(documentRequests(), 1);
}

TEST_F(RemoteBackendsTest, AConnectionCutMidAnswerIsAVisibleFailureAndIsNotRetried) {
    signUp();
    store.commitWrites({DocumentWrite::set(QStringLiteral("things/x"),
                                           {{QStringLiteral("a"), QStringLiteral("long value")}})});
    service.intercept = [&](const Request& request) -> std::optional<Reply> {
        const QJsonObject document{
            {"name", "projects/test-project/databases/(default)/documents/things/x"},
            {"fields", QJsonObject{{"a", QJsonObject{{"stringValue", "long value"}}}}}};
        Reply reply = Reply::json(200, document);
        reply.cutAfter = reply.body.size() / 2;
        Q_UNUSED(request);
        return reply;
    };
    const auto read = drive(documents.getDocument(QStringLiteral("things/x")), true);
    ASSERT_TRUE(errorOf(read));
    EXPECT_EQ(errorOf(read)->code(), DocumentDatabaseError::Unavailable);
    EXPECT_TRUE(errorOf(read)->userMessage().contains(QStringLiteral("broke off")));
    EXPECT_EQ(documentRequests(), 1);
}

TEST_F(RemoteBackendsTest, ATenMegabyteAnswerIsRefused) {
    signUp();
    service.intercept = [](const Request&) -> std::optional<Reply> {
        return Reply{.status = 200, .body = "\"" + QByteArray(10 * 1024 * 1024, 'a') + "\""};
    };
    const auto read = drive(documents.getCollection(QStringLiteral("things")));
    ASSERT_TRUE(errorOf(read));
    EXPECT_TRUE(errorOf(read)->userMessage().contains(QStringLiteral("larger than 8 MB")))
        << errorOf(read)->userMessage().toStdString();
}

TEST_F(RemoteBackendsTest, MalformedAnswersAndUnknownValueKindsAreErrors) {
    signUp();
    scriptDocumentReplies(
        {Reply{.status = 200, .body = "{\"name\": "},
         Reply::json(
             200,
             {{"name", "projects/test-project/databases/(default)/documents/things/x"},
              {"fields", QJsonObject{{"where", QJsonObject{{"geoPointValue", QJsonObject{}}}}}}}),
         Reply::json(200, {{"name", "projects/other/databases/(default)/documents/things/x"}})});
    for (const char* expected :
         {"not valid JSON", "unknown kind \"geoPointValue\"", "another project"}) {
        const auto read = drive(documents.getDocument(QStringLiteral("things/x")));
        ASSERT_TRUE(errorOf(read)) << expected;
        EXPECT_EQ(errorOf(read)->code(), DocumentDatabaseError::Internal);
        EXPECT_TRUE(errorOf(read)->userMessage().contains(QLatin1String(expected)))
            << errorOf(read)->userMessage().toStdString();
    }
}

TEST_F(RemoteBackendsTest, AWriteWhileTheServiceIsUnreachableFailsSayingNothingWasSaved) {
    signUp();
    RemoteDocumentDatabase::Options options;
    options.endpoint = QUrl(QStringLiteral("http://127.0.0.1:1"));
    options.projectId = FakeDocumentService::kProject;
    RemoteDocumentDatabase offline(options, http, scheduler, auth.tokenSource());
    const auto failed = drive(offline.commit(
        {DocumentWrite::set(QStringLiteral("things/x"), {{QStringLiteral("a"), 1}})}));
    ASSERT_TRUE(errorOf(failed));
    EXPECT_EQ(errorOf(failed)->code(), DocumentDatabaseError::Unavailable);
    EXPECT_TRUE(errorOf(failed)->userMessage().contains(QStringLiteral("Nothing was saved")));
    EXPECT_FALSE(offline.isReachable());
}

TEST_F(RemoteBackendsTest, ListenersHearChangesOnlyAndStopWhenRemoved) {
    signUp();
    QList<std::optional<DocumentSnapshot>> heard;
    auto registration = documents.listenToDocument(
        QStringLiteral("things/x"),
        [&](const std::optional<DocumentSnapshot>& snapshot, const Error* error) {
            EXPECT_EQ(error, nullptr);
            heard << snapshot;
        });
    drive(documents.getDocument(QStringLiteral("things/warm")));
    ASSERT_EQ(heard.size(), 1);
    EXPECT_FALSE(heard[0]->exists);

    scheduler.advanceSeconds(10);
    drive(documents.getDocument(QStringLiteral("things/warm")));
    EXPECT_EQ(heard.size(), 1) << "nothing changed";

    store.commitWrites(
        {DocumentWrite::set(QStringLiteral("things/x"), {{QStringLiteral("a"), 1}})});
    scheduler.advanceSeconds(10);
    drive(documents.getDocument(QStringLiteral("things/warm")));
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(fields::integer(heard[1]->data, QStringLiteral("a")), 1);

    // A commit through this client is heard without waiting for the next poll.
    valueOf(drive(documents.commit(
        {DocumentWrite::set(QStringLiteral("things/x"), {{QStringLiteral("a"), 2}})})));
    drive(documents.getDocument(QStringLiteral("things/warm")));
    ASSERT_EQ(heard.size(), 3);

    registration->remove();
    store.commitWrites(
        {DocumentWrite::set(QStringLiteral("things/x"), {{QStringLiteral("a"), 3}})});
    scheduler.advanceSeconds(60);
    drive(documents.getDocument(QStringLiteral("things/warm")));
    EXPECT_EQ(heard.size(), 3);
}

// --- authentication
// -------------------------------------------------------------------------------

TEST_F(RemoteBackendsTest, TheServiceErrorsBecomeTheClientsCodes) {
    signUp();
    struct Case {
        QString email;
        QString password;
        int code;
    } cases[] = {
        {QStringLiteral("ada@example.com"), QStringLiteral("wrong"),
         AuthClientError::WrongPassword},
        {QStringLiteral("nobody@example.com"), QStringLiteral("x"), AuthClientError::UserNotFound},
    };
    for (const Case& c : cases) {
        const auto failed = drive(auth.signIn(c.email, c.password));
        ASSERT_TRUE(errorOf(failed));
        EXPECT_EQ(errorOf(failed)->code(), c.code) << c.email.toStdString();
    }
    const auto taken =
        drive(auth.signUp(QStringLiteral("ada@example.com"), QStringLiteral("other pw")));
    ASSERT_TRUE(errorOf(taken));
    EXPECT_EQ(errorOf(taken)->code(), 17007);
    EXPECT_TRUE(errorOf(taken)->userMessage().contains(QStringLiteral("already exists")));
}

TEST_F(RemoteBackendsTest, TheSessionLivesInTheKeychainAndARevokedOneSignsOut) {
    const QString uid = signUp();
    drive(documents.getDocument(QStringLiteral("things/warm"))); // lets the keychain write run
    const auto stored =
        keychain.item(KeychainAuthSessionStore::kService, KeychainAuthSessionStore::kAccount);
    ASSERT_TRUE(stored);
    EXPECT_EQ(QJsonDocument::fromJson(*stored).object().value("localId").toString(), uid);

    // A second client instance on the same keychain starts signed in, without the network.
    RemoteAuthClient restarted(
        {identity.accountsBase(), identity.tokensBase(), FakeIdentityService::kApiKey}, http,
        std::make_shared<KeychainAuthSessionStore>(keychain), scheduler, scheduler);
    QList<AuthUserPtr> states;
    auto registration =
        restarted.addStateDidChangeListener([&](const AuthUserPtr& user) { states << user; });
    drive(documents.getDocument(QStringLiteral("things/warm")));
    ASSERT_EQ(states.size(), 1);
    ASSERT_TRUE(states[0]);
    EXPECT_EQ(states[0]->uid(), uid);
    EXPECT_EQ(states[0]->displayName(), QStringLiteral("Ada"));

    identity.setDisabled(uid, true);
    const auto refused = drive(states[0]->getIdTokenResult(true));
    ASSERT_TRUE(errorOf(refused));
    EXPECT_EQ(errorOf(refused)->code(), AuthClientError::UserDisabled);
    drive(documents.getDocument(QStringLiteral("things/warm")));
    EXPECT_EQ(restarted.currentUser(), nullptr);
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states[1], nullptr);
    EXPECT_FALSE(
        keychain.item(KeychainAuthSessionStore::kService, KeychainAuthSessionStore::kAccount));
}

TEST_F(RemoteBackendsTest, NoPasswordTokenOrKeyReachesALogLineOrAUrl) {
    signUp();
    valueOf(drive(auth.signIn(QStringLiteral("ada@example.com"), QStringLiteral("secret pw 1"))));
    scheduler.advanceSeconds(3600);
    scriptDocumentReplies({status(503, "UNAVAILABLE")});
    drive(documents.getDocument(QStringLiteral("things/x")), true);
    drive(auth.sendPasswordReset(QStringLiteral("ada@example.com")));
    QStringList secrets{QStringLiteral("secret pw 1"),
                        QString::fromLatin1(FakeIdentityService::kApiKey)};
    for (const Request& request : identity.server.requests()) {
        EXPECT_FALSE(request.target.contains('?')) << request.target.toStdString();
        for (const QString& key : {QStringLiteral("idToken"), QStringLiteral("refreshToken")}) {
            const QString value =
                QJsonDocument::fromJson(request.body).object().value(key).toString();
            if (!value.isEmpty()) {
                secrets << value;
            }
        }
    }
    for (const Request& request : service.server.requests()) {
        EXPECT_FALSE(request.target.contains('?'));
        secrets << QString::fromUtf8(request.headers.value("authorization").mid(7));
    }
    ASSERT_GT(secrets.size(), 4);
    ASSERT_GT(log.lines().size(), 0);
    for (const QString& line : log.lines()) {
        for (const QString& secret : secrets) {
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        }
    }
}

// --- settings and the factory
// ---------------------------------------------------------------------

TEST(CloudSettingsTest, TheGroupReadsBackAndUnusableRemoteSettingsAreRefused) {
    UserDefaults defaults;
    EXPECT_FALSE(CloudSettings::read(defaults).remote) << "embedded is the default";
    CloudSettings team;
    team.remote = true;
    team.projectId = QStringLiteral("acme-writers");
    team.apiKey = QStringLiteral("AIza-team-key");
    team.googleClientId = QStringLiteral("123.apps.example");
    team.write(defaults);
    const CloudSettings read = CloudSettings::read(defaults);
    EXPECT_TRUE(read.remote);
    EXPECT_EQ(read.projectId, team.projectId);
    EXPECT_EQ(read.googleClientId, team.googleClientId);
    EXPECT_EQ(read.problem(), std::nullopt);

    const auto problemWith = [&](auto change) {
        CloudSettings settings = team;
        change(settings);
        return settings.problem();
    };
    EXPECT_TRUE(problemWith([](CloudSettings& s) { s.apiKey.clear(); }));
    EXPECT_TRUE(problemWith(
        [](CloudSettings& s) { s.authEmulatorHost = QStringLiteral("10.0.0.5:9099"); }));
    EXPECT_TRUE(problemWith(
        [](CloudSettings& s) { s.documentsEmulatorHost = QStringLiteral("example.com:8080"); }));
    EXPECT_TRUE(problemWith(
        [](CloudSettings& s) { s.documentsEmulatorHost = QStringLiteral("127.0.0.1"); }));
    EXPECT_TRUE(problemWith([](CloudSettings& s) {
        s.documentsEndpoint = QUrl(QStringLiteral("http://db.example.com"));
    }));
    EXPECT_FALSE(problemWith(
        [](CloudSettings& s) { s.authEmulatorHost = QStringLiteral("localhost:9099"); }));
    EXPECT_FALSE(problemWith(
        [](CloudSettings& s) { s.documentsEmulatorHost = QStringLiteral("[::1]:8080"); }));

    CloudSettings emulated = team;
    emulated.useEmulator(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(emulated.documentsEmulatorHost, QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(emulated.authEmulatorHost, QStringLiteral("127.0.0.1:9099"));
    EXPECT_EQ(emulated.problem(), std::nullopt);
    emulated.useEmulator(QStringLiteral("::1"));
    EXPECT_EQ(emulated.problem(), std::nullopt);
    emulated.useEmulator(QStringLiteral("emulators.example.com"));
    EXPECT_TRUE(emulated.problem()) << "an emulator off this computer is refused";
}

TEST(CloudBackendFactoryTest, ChoosesAndLogsTheBackendAndFallsBackFromUnusableSettings) {
    VirtualScheduler scheduler;
    LogCapture log;
    InMemoryKeychain keychain;
    QTemporaryDir dir;
    EmbeddedCloud::Paths paths{dir.filePath(QStringLiteral("documents.sqlite")), {}};
    paths.auth.databasePath = dir.filePath(QStringLiteral("auth.sqlite"));
    paths.auth.passwordIterations = 1000;

    CloudBackends embedded =
        CloudBackends::open(CloudSettings(), {scheduler, scheduler, keychain, {}, paths});
    EXPECT_FALSE(embedded.remote);
    EXPECT_TRUE(dynamic_cast<LocalAuthClient*>(embedded.auth.get()));
    EXPECT_TRUE(log.contains(QStringLiteral("Cloud backend: embedded")));

    CloudSettings team;
    team.remote = true;
    team.projectId = QStringLiteral("acme-writers");
    team.apiKey = QStringLiteral("AIza-team-key");
    team.documentsEmulatorHost = QStringLiteral("192.168.1.20:8080");
    CloudBackends refused = CloudBackends::open(team, {scheduler, scheduler, keychain, {}, paths});
    EXPECT_FALSE(refused.remote);
    ASSERT_TRUE(refused.problem);
    EXPECT_TRUE(refused.problem->contains(QStringLiteral("192.168.1.20:8080")));

    team.documentsEmulatorHost.clear();
    CloudBackends remote = CloudBackends::open(team, {scheduler, scheduler, keychain, {}, paths});
    EXPECT_TRUE(remote.remote);
    EXPECT_TRUE(remote.remoteAuth && remote.remoteDocuments);
    EXPECT_TRUE(dynamic_cast<BrowserGoogleSignInClient*>(remote.google.get()));
    EXPECT_FALSE(remote.http->options().allowLoopbackHttp) << "TLS only without an emulator";
    EXPECT_TRUE(
        log.contains(QStringLiteral("Cloud backend: remote, project acme-writers, accounts at "
                                    "https://identitytoolkit.googleapis.com/v1, documents at "
                                    "https://firestore.googleapis.com")));
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(team.apiKey));
    }
}

TEST(RemoteHttpClientTest, PlainHttpIsRefusedOffLoopbackAndWithoutTheEmulator) {
    VirtualScheduler scheduler;
    RemoteHttpClient::Options options;
    options.allowLoopbackHttp = true;
    RemoteHttpClient emulated(scheduler, options);
    RemoteHttpClient tlsOnly(scheduler, RemoteHttpClient::Options());
    const auto codeOf = [](RemoteHttpClient& client, const char* url) {
        RemoteHttpRequest request;
        request.url = QUrl(QString::fromLatin1(url));
        auto outcome = start(client.send(request));
        const auto error = outcome->errorAs<RemoteHttpError>();
        return error ? int(error->errorCode()) : 0;
    };
    EXPECT_EQ(codeOf(emulated, "http://example.com/v1/x"), RemoteHttpError::Refused);
    EXPECT_EQ(codeOf(emulated, "http://10.1.2.3:8080/v1/x"), RemoteHttpError::Refused);
    EXPECT_EQ(codeOf(tlsOnly, "http://127.0.0.1:8080/v1/x"), RemoteHttpError::Refused);
    EXPECT_EQ(codeOf(emulated, "ftp://127.0.0.1/x"), RemoteHttpError::Refused);
    EXPECT_EQ(RemoteHttpClient::loggable(QUrl(QStringLiteral("https://u:p@h.example/a/b?key=K#f"))),
              QStringLiteral("https://h.example/a/b"));
}

// --- Google sign-in in the browser
// ------------------------------------------------------------------

class BrowserGoogleSignInTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    LogCapture log;
    QNetworkAccessManager browser;
    QList<Request> tokenRequests;
    QString challenge;
    LoopbackHttpServer google{[this](const Request& request) {
        tokenRequests << request;
        const QUrlQuery form(QString::fromUtf8(request.body));
        const QByteArray verifier = form.queryItemValue("code_verifier").toLatin1();
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        if (form.queryItemValue("code") != "auth-code-1" || expected != challenge ||
            form.hasQueryItem("client_secret")) {
            return Reply::json(400, {{"error", "invalid_grant"}});
        }
        const auto part = [](const QJsonObject& o) {
            return QString::fromLatin1(
                QJsonDocument(o)
                    .toJson(QJsonDocument::Compact)
                    .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        return Reply::json(200, {{"access_token", "ya29.access"},
                                 {"expires_in", 3599},
                                 {"refresh_token", "1//refresh"},
                                 {"id_token", part({{"alg", "RS256"}}) + "." +
                                                  part({{"sub", "10769150350006150715113082367"},
                                                        {"email", "gail@example.com"},
                                                        {"name", "Gail"}}) +
                                                  ".sig"}});
    }};
    std::shared_ptr<RemoteHttpClient> http = std::make_shared<RemoteHttpClient>(scheduler, [] {
        RemoteHttpClient::Options o;
        o.allowLoopbackHttp = true;
        return o;
    }());
    QUrl opened;
    // What the browser does after the user agrees: follows the redirect with `state`.
    std::function<QString(const QUrl&)> stateToSend = [](const QUrl& consent) {
        return QUrlQuery(consent).queryItemValue("state");
    };

    BrowserGoogleSignInClient client() {
        BrowserGoogleSignInClient::Options options;
        options.authorizationEndpoint = QUrl(QStringLiteral("https://accounts.example/auth"));
        options.tokenEndpoint = QUrl(google.base() + QStringLiteral("/token"));
        options.clientId = QStringLiteral("123-desktop.apps.example");
        return BrowserGoogleSignInClient(options, http, scheduler, [this](const QUrl& url) {
            opened = url;
            const QUrlQuery query(url);
            challenge = query.queryItemValue("code_challenge");
            QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
            for (const QString& state : {QStringLiteral("forged"), stateToSend(url)}) {
                QUrlQuery back;
                back.addQueryItem("code", "auth-code-1");
                back.addQueryItem("state", state);
                redirect.setQuery(back);
                browser.get(QNetworkRequest(redirect));
            }
            return true;
        });
    }
};

TEST_F(BrowserGoogleSignInTest, ThePkceFlowOnLoopbackSignsInWithoutASecret) {
    BrowserGoogleSignInClient signIn = client();
    auto outcome = start(signIn.signIn());
    QElapsedTimer guard;
    guard.start();
    while (!outcome->finished && guard.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        scheduler.runPending();
    }
    ASSERT_TRUE(outcome->finished);
    ASSERT_FALSE(outcome->error) << outcome->errorAs<Error>()->userMessage().toStdString();
    EXPECT_EQ(outcome->value->userId, QStringLiteral("10769150350006150715113082367"));
    EXPECT_EQ(outcome->value->email, QStringLiteral("gail@example.com"));
    EXPECT_TRUE(outcome->value->idToken.has_value());
    const QUrlQuery consent(opened);
    EXPECT_EQ(consent.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
    EXPECT_EQ(consent.queryItemValue("client_id"), QStringLiteral("123-desktop.apps.example"));
    EXPECT_TRUE(QUrl(consent.queryItemValue("redirect_uri", QUrl::FullyDecoded)).host() ==
                QStringLiteral("127.0.0.1"));
    ASSERT_EQ(tokenRequests.size(), 1) << "the forged redirect was refused";
    EXPECT_FALSE(tokenRequests[0].body.contains("secret"));
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(consent.queryItemValue("state"))) << "no query in the log";
    }
}

TEST_F(BrowserGoogleSignInTest, OnlyAMatchingStateIsAcceptedAndAMissingClientIdIsAClearError) {
    stateToSend = [](const QUrl&) { return QStringLiteral("also forged"); };
    BrowserGoogleSignInClient signIn = client();
    auto outcome = start(signIn.signIn());
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_FALSE(outcome->finished) << "still waiting for the real redirect";
    scheduler.advanceSeconds(300);
    while (!outcome->finished && guard.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        scheduler.runPending();
    }
    ASSERT_TRUE(outcome->failedWith<GoogleSignInError>());
    EXPECT_EQ(outcome->errorAs<GoogleSignInError>()->errorCode(), GoogleSignInError::Canceled);
    EXPECT_TRUE(tokenRequests.isEmpty());

    BrowserGoogleSignInClient unset({}, http, scheduler, [](const QUrl&) { return true; });
    auto refused = start(unset.signIn());
    ASSERT_TRUE(refused->failedWith<GoogleSignInError>());
    EXPECT_TRUE(refused->errorAs<GoogleSignInError>()->userMessage().contains(
        QStringLiteral("no client id")));
}

} // namespace
