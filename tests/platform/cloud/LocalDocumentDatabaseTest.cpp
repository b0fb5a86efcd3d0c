#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/store/SqliteDatabase.h"

#include "SqlThreadProbe.h"
#include "foundation/VirtualScheduler.h"
#include "support/TaskTestUtil.h"

#include <QCborArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace penwick;

namespace {

class DocumentDatabaseTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    VirtualScheduler scheduler;
    QString path() const { return dir.filePath(QStringLiteral("docs.sqlite")); }
    std::unique_ptr<LocalDocumentDatabase> open() {
        return std::make_unique<LocalDocumentDatabase>(path(), scheduler, scheduler);
    }
};

TEST_F(DocumentDatabaseTest, EveryValueKindSurvivesAReopenWithItsKind) {
    const QByteArray bytes("\x00\x01\xff text-like", 14);
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
    QCborArray array{1, QStringLiteral("two"), QCborValue(QByteArray("3"))};
    {
        auto db = open();
        db->commitWrites({DocumentWrite::set(
            QStringLiteral("users/u1"),
            {{QStringLiteral("s"), QStringLiteral("text")},
             {QStringLiteral("i"), qint64(1) << 40},
             {QStringLiteral("d"), 2.5},
             {QStringLiteral("b"), true},
             {QStringLiteral("bytes"), fields::bytes(bytes)},
             {QStringLiteral("t"), fields::timestamp(when)},
             {QStringLiteral("m"), fields::map({{QStringLiteral("k"), QStringLiteral("v")}})},
             {QStringLiteral("a"), QCborValue(array)},
             {QStringLiteral("n"), QCborValue(QCborValue::Null)}})});
    }
    auto db = open();
    const auto doc = db->readDocument(QStringLiteral("users/u1"));
    ASSERT_TRUE(doc.exists);
    EXPECT_EQ(doc.id, QStringLiteral("u1"));
    EXPECT_EQ(fields::string(doc.data, QStringLiteral("s")), QStringLiteral("text"));
    EXPECT_EQ(fields::integer(doc.data, QStringLiteral("i")), qint64(1) << 40);
    EXPECT_TRUE(doc.data.value(QStringLiteral("d")).isDouble());
    EXPECT_TRUE(doc.data.value(QStringLiteral("b")).isTrue());
    ASSERT_TRUE(doc.data.value(QStringLiteral("bytes")).isByteArray());
    EXPECT_EQ(fields::data(doc.data, QStringLiteral("bytes")), bytes);
    EXPECT_FALSE(fields::string(doc.data, QStringLiteral("bytes")).has_value());
    EXPECT_EQ(fields::date(doc.data, QStringLiteral("t")), when);
    EXPECT_EQ(doc.data.value(QStringLiteral("m")).toMap().value(QStringLiteral("k")).toString(),
              QStringLiteral("v"));
    EXPECT_EQ(doc.data.value(QStringLiteral("a")).toArray(), array);
    EXPECT_TRUE(doc.data.value(QStringLiteral("n")).isNull());
}

TEST_F(DocumentDatabaseTest, MergeSetKeepsOtherFieldsAndPlainSetReplaces) {
    auto db = open();
    const QString doc = QStringLiteral("tenants/o/members/u");
    db->commitWrites(
        {DocumentWrite::set(doc, {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}})});
    db->commitWrites({DocumentWrite::set(doc, {{QStringLiteral("b"), 3}}, true)});
    auto data = db->readDocument(doc).data;
    EXPECT_EQ(fields::integer(data, QStringLiteral("a")), 1);
    EXPECT_EQ(fields::integer(data, QStringLiteral("b")), 3);
    db->commitWrites({DocumentWrite::set(doc, {{QStringLiteral("c"), 4}})});
    data = db->readDocument(doc).data;
    EXPECT_EQ(data.keys(), QStringList{QStringLiteral("c")});
}

TEST_F(DocumentDatabaseTest, TransformsResolveAtCommit) {
    auto db = open();
    const QString doc = QStringLiteral("tenants/o");
    db->commitWrites({DocumentWrite::set(doc, {{QStringLiteral("count"), 1}})});
    scheduler.advanceSeconds(10);
    db->commitWrites(
        {DocumentWrite::update(doc, {{QStringLiteral("count"), fields::increment(2)},
                                     {QStringLiteral("fresh"), fields::increment(5)},
                                     {QStringLiteral("at"), fields::serverTimestamp()}})});
    const auto data = db->readDocument(doc).data;
    EXPECT_EQ(fields::integer(data, QStringLiteral("count")), 3);
    EXPECT_EQ(fields::integer(data, QStringLiteral("fresh")), 5);
    EXPECT_EQ(fields::date(data, QStringLiteral("at")), scheduler.currentDateTime().toUTC());
}

TEST_F(DocumentDatabaseTest, ABatchWithAFailingWriteWritesNothing) {
    auto db = open();
    db->commitWrites({DocumentWrite::set(QStringLiteral("a/1"), {{QStringLiteral("v"), 1}})});
    const QList<DocumentWrite> batch{
        DocumentWrite::set(QStringLiteral("a/1"), {{QStringLiteral("v"), 2}}),
        DocumentWrite::set(QStringLiteral("a/2"), {{QStringLiteral("v"), 2}}),
        DocumentWrite::remove(QStringLiteral("a/1")),
        DocumentWrite::update(QStringLiteral("a/missing"), {{QStringLiteral("v"), 3}})};
    try {
        db->commitWrites(batch);
        FAIL() << "an update of a missing document must fail the batch";
    } catch (const DocumentDatabaseError& error) {
        EXPECT_EQ(error.errorCode(), DocumentDatabaseError::NotFound);
    }
    EXPECT_EQ(fields::integer(db->readDocument(QStringLiteral("a/1")).data, QStringLiteral("v")),
              1);
    EXPECT_FALSE(db->readDocument(QStringLiteral("a/2")).exists);
}

TEST_F(DocumentDatabaseTest, WritesInOneBatchSeeEachOtherInOrder) {
    auto db = open();
    db->commitWrites({DocumentWrite::set(QStringLiteral("t/o"), {{QStringLiteral("n"), 1}}),
                      DocumentWrite::update(QStringLiteral("t/o"),
                                            {{QStringLiteral("n"), fields::increment(1)}}),
                      DocumentWrite::remove(QStringLiteral("t/gone")),
                      DocumentWrite::set(QStringLiteral("t/o/sub/x"), {{QStringLiteral("k"), 1}})});
    EXPECT_EQ(fields::integer(db->readDocument(QStringLiteral("t/o")).data, QStringLiteral("n")),
              2);
    // A subcollection is not part of its parent collection.
    EXPECT_EQ(db->readCollection(QStringLiteral("t")).size(), 1);
    EXPECT_EQ(db->readCollection(QStringLiteral("t/o/sub")).size(), 1);
}

TEST_F(DocumentDatabaseTest, MalformedPathsAreRefused) {
    auto db = open();
    for (const QString& bad :
         {QString(), QStringLiteral("users"), QStringLiteral("users/"), QStringLiteral("users/."),
          QStringLiteral("users/.."), QStringLiteral("users//x/y"), QStringLiteral("users/a/b")}) {
        EXPECT_THROW(db->readDocument(bad), DocumentDatabaseError) << bad.toStdString();
        EXPECT_THROW(db->commitWrites({DocumentWrite::set(bad, {})}), DocumentDatabaseError)
            << bad.toStdString();
    }
    EXPECT_THROW(db->readCollection(QStringLiteral("users/a")), DocumentDatabaseError);
}

TEST_F(DocumentDatabaseTest, ListenersFireAfterEachCommitOnTheSchedulerUntilRemoved) {
    auto db = open();
    QList<std::optional<qint64>> seen;
    auto registration =
        db->listenToDocument(QStringLiteral("k/r"), [&](const std::optional<DocumentSnapshot>& snap,
                                                        const Error* error) {
            ASSERT_EQ(error, nullptr);
            seen.append(snap ? fields::integer(snap->data, QStringLiteral("v")) : std::nullopt);
        });
    int collectionCalls = 0;
    qsizetype lastCount = -1;
    auto collection = db->listenToCollection(
        QStringLiteral("k"), [&](const QList<DocumentSnapshot>& docs, const Error*) {
            ++collectionCalls;
            lastCount = docs.size();
        });
    EXPECT_TRUE(seen.isEmpty()) << "never from inside the registration";
    scheduler.runPending();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_FALSE(seen[0].has_value()) << "the first event tells that the document is absent";

    db->commitWrites({DocumentWrite::set(QStringLiteral("k/r"), {{QStringLiteral("v"), 7}})});
    EXPECT_EQ(seen.size(), 1) << "not from inside the commit";
    scheduler.runPending();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1], 7);
    EXPECT_EQ(collectionCalls, 2);
    EXPECT_EQ(lastCount, 1);

    db->commitWrites({DocumentWrite::set(QStringLiteral("other/x"), {})});
    scheduler.runPending();
    EXPECT_EQ(seen.size(), 2) << "unrelated commits stay silent";

    registration->remove();
    db->commitWrites({DocumentWrite::set(QStringLiteral("k/r"), {{QStringLiteral("v"), 8}})});
    scheduler.runPending();
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(collectionCalls, 3);
}

// A listener told of an error hears nothing more, as with the hosted database: it has to listen
// again. Listeners that never failed go on.
TEST_F(DocumentDatabaseTest, AListenerHearsNothingAfterItsError) {
    auto db = open();
    SqliteDatabase other(path());
    other.exec(QStringLiteral("ALTER TABLE documents RENAME TO documents_away"));
    int documentCalls = 0;
    int documentErrors = 0;
    auto document = db->listenToDocument(
        QStringLiteral("k/r"), [&](const std::optional<DocumentSnapshot>&, const Error* error) {
            ++documentCalls;
            documentErrors += error ? 1 : 0;
        });
    int collectionCalls = 0;
    int collectionErrors = 0;
    auto collection = db->listenToCollection(
        QStringLiteral("k"), [&](const QList<DocumentSnapshot>&, const Error* error) {
            ++collectionCalls;
            collectionErrors += error ? 1 : 0;
        });
    scheduler.runPending();
    ASSERT_EQ(documentErrors, 1);
    ASSERT_EQ(collectionErrors, 1);

    other.exec(QStringLiteral("ALTER TABLE documents_away RENAME TO documents"));
    int healthyCalls = 0;
    auto healthy = db->listenToDocument(
        QStringLiteral("k/r"), [&](const std::optional<DocumentSnapshot>&, const Error* error) {
            EXPECT_EQ(error, nullptr);
            ++healthyCalls;
        });
    scheduler.runPending();
    db->commitWrites({DocumentWrite::set(QStringLiteral("k/r"), {{QStringLiteral("v"), 1}})});
    db->commitWrites({DocumentWrite::set(QStringLiteral("k/s"), {{QStringLiteral("v"), 2}})});
    scheduler.runPending();
    EXPECT_EQ(documentCalls, 1);
    EXPECT_EQ(collectionCalls, 1);
    EXPECT_EQ(healthyCalls, 2);
    document->remove(); // removing a stopped registration is harmless
}

// The file is read and written by the database's worker: what the event loop awaits, and what
// listeners hear, never runs SQL on the caller's thread.
TEST_F(DocumentDatabaseTest, FileWorkRunsOnTheWorkerNotTheCallersThread) {
    scheduler.setRunsWorkersInline(false);
    test::SqlThreadProbe probe;
    auto db = open();
    probe.clear(); // opening the file happens on the caller's thread, before any work
    QList<qint64> heard;
    auto listener = db->listenToDocument(
        QStringLiteral("k/r"), [&](const std::optional<DocumentSnapshot>& snap, const Error*) {
            heard << (snap ? fields::integer(snap->data, QStringLiteral("v")).value_or(-1) : 0);
        });
    const auto finish = [this](auto task) {
        auto outcome = test::start(std::move(task));
        EXPECT_FALSE(outcome->finished) << "the work waits for the worker";
        EXPECT_TRUE(scheduler.runPendingUntil([&] { return outcome->finished; }));
        return outcome;
    };
    ASSERT_TRUE(scheduler.runPendingUntil([&] { return heard.size() == 1; }));
    QList<DocumentWrite> writes{
        DocumentWrite::set(QStringLiteral("k/r"), {{QStringLiteral("v"), 7}}),
        DocumentWrite::set(QStringLiteral("k/s"), {{QStringLiteral("v"), 8}})};
    finish(db->commit(writes));
    const auto document = finish(db->getDocument(QStringLiteral("k/r")));
    ASSERT_TRUE(document->value && document->value->exists);
    const auto collection = finish(db->getCollection(QStringLiteral("k")));
    ASSERT_TRUE(collection->value);
    EXPECT_EQ(collection->value->size(), 2);
    const auto added = finish(db->addDocument(QStringLiteral("k"), {{QStringLiteral("v"), 9}}));
    ASSERT_TRUE(added->value);
    EXPECT_TRUE(scheduler.runPendingUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (QList<qint64>{0, 7}));

    EXPECT_TRUE(probe.all().filter(QStringLiteral("INSERT INTO documents")).size() > 0);
    EXPECT_TRUE(probe.all().filter(QStringLiteral("WHERE parent = ?")).size() > 0);
    EXPECT_EQ(probe.ranOn(std::this_thread::get_id()), QStringList());
    listener->remove();
}

// Work handed over before the database goes is finished, and its answer still reaches the
// awaiting caller; listeners hear nothing from a database that is gone.
TEST_F(DocumentDatabaseTest, ADatabaseDestroyedMidWorkFinishesItAndTellsNoListener) {
    scheduler.setRunsWorkersInline(false);
    auto db = open();
    int heard = 0;
    auto listener =
        db->listenToDocument(QStringLiteral("k/r"), [&](const std::optional<DocumentSnapshot>&,
                                                        const Error*) { ++heard; });
    QList<DocumentWrite> writes{
        DocumentWrite::set(QStringLiteral("k/r"), {{QStringLiteral("v"), 1}})};
    auto commit = test::start(db->commit(writes));
    db.reset();
    ASSERT_TRUE(scheduler.runPendingUntil([&] { return commit->finished; }));
    EXPECT_FALSE(commit->error);
    scheduler.runPending();
    EXPECT_EQ(heard, 0);
    listener->remove();
    EXPECT_TRUE(open()->readDocument(QStringLiteral("k/r")).exists);
}

TEST_F(DocumentDatabaseTest, AddedDocumentsGetDistinctGeneratedIds) {
    auto db = open();
    auto first =
        test::start(db->addDocument(QStringLiteral("t/o/auditLog"), {{QStringLiteral("a"), 1}}));
    auto second =
        test::start(db->addDocument(QStringLiteral("t/o/auditLog"), {{QStringLiteral("a"), 2}}));
    ASSERT_TRUE(first->value && second->value);
    EXPECT_EQ(first->value->size(), 20);
    EXPECT_NE(*first->value, *second->value);
    EXPECT_EQ(db->readCollection(QStringLiteral("t/o/auditLog")).size(), 2);
}

} // namespace
