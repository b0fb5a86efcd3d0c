// The audit log and its retry queue file.
#include "OrganizationsFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace penwick;
using namespace penwick::test;

namespace {

class AuditLogServiceTest : public OrganizationsTest {
protected:
    QString queueFile() const { return audit.queueFilePath(); }

    QJsonArray fileEntries() const {
        QFile file(queueFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "no queue file";
        return QJsonDocument::fromJson(file.readAll()).array();
    }
    void writeFile(const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(queueFile()).absolutePath());
        QFile file(queueFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void write(const QString& n) {
        run(audit.writeEntry(QStringLiteral("org-1"), QStringLiteral("test.action"),
                             QStringLiteral("user-1"), {{QStringLiteral("n"), n}}));
    }
    // How many audit documents carry each "n", in order of their values.
    QMap<QString, int> sentCounts() {
        QMap<QString, int> counts;
        for (const auto& doc : auditDocuments(QStringLiteral("org-1"))) {
            const auto details =
                fields::fromCbor(doc.data.value(QStringLiteral("metadata")).toMap());
            counts[fields::string(details, QStringLiteral("n")).value_or(QString())] += 1;
        }
        return counts;
    }
    QStringList queuedNumbers() const {
        QStringList out;
        for (const auto& entry : audit.pendingEntries()) {
            out << entry.metadata.value(QStringLiteral("n"));
        }
        return out;
    }
};

TEST_F(AuditLogServiceTest, AWrittenEntryBecomesOneDocumentAndNothingIsQueued) {
    run(audit.writeEntry(QStringLiteral("org-1"), QStringLiteral("org.created"),
                         QStringLiteral("user-1"),
                         {{QStringLiteral("orgName"), QStringLiteral("Acme")}}));
    const auto docs = auditDocuments(QStringLiteral("org-1"));
    ASSERT_EQ(docs.size(), 1);
    const DocumentFields& data = docs[0].data;
    EXPECT_EQ(QStringList(data.keys()),
              (QStringList{"action", "actorId", "clientTimestamp", "metadata", "timestamp"}));
    EXPECT_EQ(fields::string(data, QStringLiteral("action")), QStringLiteral("org.created"));
    EXPECT_EQ(fields::date(data, QStringLiteral("clientTimestamp")), scheduler.currentDateTime());
    EXPECT_TRUE(fields::date(data, QStringLiteral("timestamp")).has_value()) << "server time";
    EXPECT_EQ(fields::fromCbor(data.value(QStringLiteral("metadata")).toMap()),
              (DocumentFields{{QStringLiteral("orgName"), QStringLiteral("Acme")}}));
    EXPECT_TRUE(audit.pendingEntries().isEmpty());
    EXPECT_FALSE(QFile::exists(queueFile())) << "no change of the queue, no file";
}

TEST_F(AuditLogServiceTest, AFailedWriteIsQueuedOnDiskAndRetriedAfterTheNextSuccess) {
    documents.failAdds = 1;
    write(QStringLiteral("1"));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Audit write failed — queuing for retry {action=test.action, orgId=org-1, retryCount=0}")));
    ASSERT_EQ(audit.pendingEntries().size(), 1);
    const PendingAuditEntry queued = audit.pendingEntries().front();
    const QJsonArray onDisk = fileEntries();
    ASSERT_EQ(onDisk.size(), 1);
    const QJsonObject entry = onDisk[0].toObject();
    EXPECT_EQ(QStringList(entry.keys()), (QStringList{"action", "actorId", "clientTimestamp", "id",
                                                      "metadata", "orgId", "retryCount"}));
    EXPECT_EQ(entry[QStringLiteral("id")].toString(),
              queued.id.toString(QUuid::WithoutBraces).toUpper());
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_DOUBLE_EQ(entry[QStringLiteral("clientTimestamp")].toDouble(),
                     reference.msecsTo(scheduler.currentDateTime()) / 1000.0);
    EXPECT_EQ(entry[QStringLiteral("retryCount")].toInt(), 0);

    // A second failure queues behind it and starts no flush.
    documents.failAdds = 1;
    scheduler.advanceSeconds(1.5);
    write(QStringLiteral("2"));
    EXPECT_EQ(queuedNumbers(), (QStringList{"1", "2"}));
    EXPECT_FALSE(log.contains(QStringLiteral("Flushing")));

    write(QStringLiteral("3"));
    EXPECT_TRUE(log.contains(QStringLiteral("Flushing 2 pending audit entries")));
    EXPECT_TRUE(log.contains(QStringLiteral("All pending audit entries flushed successfully")));
    EXPECT_EQ(sentCounts(), (QMap<QString, int>{{"1", 1}, {"2", 1}, {"3", 1}}));
    EXPECT_TRUE(audit.pendingEntries().isEmpty());
    EXPECT_TRUE(fileEntries().isEmpty());
    for (const auto& doc : auditDocuments(QStringLiteral("org-1"))) {
        EXPECT_LT(*fields::date(doc.data, QStringLiteral("clientTimestamp")),
                  scheduler.currentDateTime().addSecs(1))
            << "a retried entry keeps the time it was made";
    }
}

TEST_F(AuditLogServiceTest, AnEntryIsSentAtMostSixTimes) {
    writeFile(R"([{"id":"0A7F3C2E-1111-4222-8333-444455556666","orgId":"org-1","action":"old",
                  "actorId":"user-1","metadata":{"n":"old"},"clientTimestamp":788000000.25,
                  "retryCount":5},
                 {"id":"0A7F3C2E-1111-4222-8333-444455557777","orgId":"org-1","action":"tired",
                  "actorId":"user-1","metadata":{"n":"tired"},"clientTimestamp":788000000.5,
                  "retryCount":4}])");
    run(audit.loadPendingEntries());
    EXPECT_TRUE(log.contains(QStringLiteral("Loaded 2 pending audit entries from disk")));
    ASSERT_EQ(audit.pendingEntries().size(), 2);
    EXPECT_EQ(audit.pendingEntries()[0].clientTimestamp,
              QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(788000000250));

    documents.refuseOnce = {QStringLiteral("tired")};
    write(QStringLiteral("new"));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Dropping audit entry after 5 retries {action=old, actorId=user-1, orgId=org-1}")));
    EXPECT_TRUE(log.contains(QStringLiteral("1 audit entries still pending after flush")));
    EXPECT_EQ(sentCounts(), (QMap<QString, int>{{"new", 1}}));
    ASSERT_EQ(audit.pendingEntries().size(), 1);
    EXPECT_EQ(audit.pendingEntries()[0].retryCount, 5);
    const QJsonArray onDisk = fileEntries();
    ASSERT_EQ(onDisk.size(), 1);
    EXPECT_EQ(onDisk[0].toObject()[QStringLiteral("action")].toString(), QStringLiteral("tired"));

    write(QStringLiteral("newer"));
    EXPECT_EQ(log.count(QStringLiteral("Dropping audit entry after 5 retries")), 2);
    EXPECT_TRUE(audit.pendingEntries().isEmpty());
    EXPECT_EQ(sentCounts().value(QStringLiteral("tired")), 0);
}

TEST_F(AuditLogServiceTest, AnEntryWithoutItsRequiredFieldsIsACallerBug) {
    for (const auto& [org, action, actor] :
         {std::tuple{"", "a", "u"}, std::tuple{"o", "", "u"}, std::tuple{"o", "a", ""}}) {
        run(audit.writeEntry(QString::fromLatin1(org), QString::fromLatin1(action),
                             QString::fromLatin1(actor), {}));
    }
    EXPECT_EQ(
        log.count(QStringLiteral("Skipping audit entry with empty required fields — caller bug")),
        3);
    EXPECT_EQ(documents.adds, 0);
    EXPECT_FALSE(QFile::exists(queueFile()));
}

TEST_F(AuditLogServiceTest, TheSameEntryIsQueuedOnce) {
    PendingAuditEntry entry;
    entry.id = QUuid::createUuid();
    entry.orgId = QStringLiteral("o");
    entry.action = QStringLiteral("a");
    entry.actorId = QStringLiteral("u");
    entry.clientTimestamp = scheduler.currentDateTime();
    run(audit.enqueueFailedEntry(entry));
    run(audit.enqueueFailedEntry(entry));
    EXPECT_EQ(audit.pendingEntries().size(), 1);
    EXPECT_EQ(fileEntries().size(), 1);
}

TEST_F(AuditLogServiceTest, QueueFilesThatCannotBeUsedLeaveTheQueueAsItWas) {
    run(audit.loadPendingEntries()); // no file
    writeFile("[]");
    run(audit.loadPendingEntries());
    EXPECT_TRUE(log.lines(QStringLiteral("audit")).isEmpty());

    const char* broken[] = {
        R"([{"id":"0A7F3C2E-1111-4222-8333-444455556666","orgId":"o","action":"a",
             "actorId":"u","metadata":{},"retryCount":0}])", // no time
        R"([{"id":"not-a-uuid","orgId":"o","action":"a","actorId":"u","metadata":{},
             "clientTimestamp":1,"retryCount":0}])",
        R"([{"id":"0A7F3C2E-1111-4222-8333-444455556666","orgId":"o","action":"a",
             "actorId":"u","metadata":{"k":1},"clientTimestamp":1,"retryCount":0}])",
        "{not json",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        log.clear();
        writeFile(text);
        run(audit.loadPendingEntries());
        EXPECT_TRUE(log.contains(QStringLiteral("Failed to load pending audit queue")));
        EXPECT_TRUE(audit.pendingEntries().isEmpty());
    }
}

TEST_F(AuditLogServiceTest, EntriesKeepTheirTargetsOnlyWhenTheyHaveOne) {
    PendingAuditEntry entry;
    entry.id = QUuid::createUuid();
    entry.orgId = QStringLiteral("o");
    entry.action = QStringLiteral("a");
    entry.actorId = QStringLiteral("u");
    entry.clientTimestamp = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0, 125), Qt::UTC);
    EXPECT_FALSE(entry.toJson().contains(QStringLiteral("targetId")));
    EXPECT_FALSE(entry.firestoreData().contains(QStringLiteral("targetType")));
    entry.targetId = QStringLiteral("t-1");
    entry.targetType = QStringLiteral("template");
    entry.retryCount = 3;
    EXPECT_EQ(fields::string(entry.firestoreData(), QStringLiteral("targetType")),
              QStringLiteral("template"));
    const auto decoded = PendingAuditEntry::decodeQueue(PendingAuditEntry::encodeQueue({entry}));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, QList<PendingAuditEntry>{entry});
}

// A flush waits on the database once per entry; meanwhile other writes go on.
TEST_F(AuditLogServiceTest, OverlappingFlushesSendEachEntryOnceAndKeepNewcomers) {
    documents.failAdds = 2;
    write(QStringLiteral("e1"));
    write(QStringLiteral("e2"));
    ASSERT_EQ(queuedNumbers(), (QStringList{"e1", "e2"}));

    documents.addDelay = seconds(1);
    documents.refuseOnce = {QStringLiteral("w2")};
    // At 1.0 the first write succeeds and its flush sends e1 (until 2.0) and e2 (until 3.0).
    const auto write1 = start(audit.writeEntry(QStringLiteral("org-1"), QStringLiteral("a"),
                                               QStringLiteral("user-1"), {{"n", "w1"}}));
    scheduler.advanceSeconds(0.5);
    // Succeeds at 1.5 and asks for a flush while the first one is still sending.
    const auto write3 = start(audit.writeEntry(QStringLiteral("org-1"), QStringLiteral("a"),
                                               QStringLiteral("user-1"), {{"n", "w3"}}));
    scheduler.advanceSeconds(0.7);
    // Fails at 2.2, in the middle of the first flush.
    const auto write2 = start(audit.writeEntry(QStringLiteral("org-1"), QStringLiteral("a"),
                                               QStringLiteral("user-1"), {{"n", "w2"}}));
    scheduler.advanceSeconds(1.9); // 3.1: the first flush has ended, the second sends w2
    EXPECT_TRUE(write2->finished);
    EXPECT_EQ(queuedNumbers(), QStringList{"w2"}) << "the first flush dropped a newcomer";
    EXPECT_EQ(fileEntries().size(), 1);

    scheduler.advanceSeconds(10);
    ASSERT_TRUE(write1->finished && write3->finished);
    EXPECT_EQ(sentCounts(),
              (QMap<QString, int>{{"e1", 1}, {"e2", 1}, {"w1", 1}, {"w2", 1}, {"w3", 1}}));
    EXPECT_TRUE(audit.pendingEntries().isEmpty());
    EXPECT_TRUE(fileEntries().isEmpty());
}

} // namespace
