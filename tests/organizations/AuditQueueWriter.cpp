// A process that writes audit entries without end, three at a time, over a database that refuses
// many of them, so its retry queue is flushed and rewritten all the time; the crash test kills it
// at a random moment of a flush. It prints "accepted N" just before the database takes entry N, and
// "written N" once the write of entry N has returned (the entry taken or queued on disk).
//
//   audit_queue_writer <queue file> <seed>

#include "accounts/FirestoreService.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "organizations/AuditLogService.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/log/SystemLog.h"

#include <QCoreApplication>
#include <QHash>

#include <chrono>
#include <cstdio>
#include <random>

using namespace penwick;

namespace {

void say(const char* what, int n) {
    std::printf("%s %d\n", what, n);
    std::fflush(stdout);
}

// Refuses two new entries in three and a third of the retries, but never an entry more than
// three times, so none reaches the retry limit and every entry must end up sent or queued.
class RefusingDatabase final : public DocumentDatabase {
public:
    RefusingDatabase(LocalDocumentDatabase& inner, Scheduler& scheduler, unsigned seed)
        : m_inner(inner), m_scheduler(scheduler), m_random(seed) {}

    Task<QString> addDocument(QString path, DocumentFields fields) override {
        co_await m_scheduler.sleep(std::chrono::microseconds(300));
        const int n =
            fields::string(fields::fromCbor(fields.value(QStringLiteral("metadata")).toMap()),
                           QStringLiteral("n"))
                ->toInt();
        int& refusals = m_refusals[n];
        const bool first = m_seen.contains(n) == false;
        m_seen.insert(n, true);
        const bool refuse = refusals < 3 && (first ? n % 3 != 0 : m_random() % 3 == 0);
        if (refuse) {
            ++refusals;
            throw DocumentDatabaseError(DocumentDatabaseError::Unavailable,
                                        QStringLiteral("refused"));
        }
        say("accepted", n);
        co_return co_await m_inner.addDocument(path, fields);
    }
    Task<DocumentSnapshot> getDocument(QString path) override { return m_inner.getDocument(path); }
    Task<QList<DocumentSnapshot>> getCollection(QString path) override {
        return m_inner.getCollection(path);
    }
    Task<void> commit(QList<DocumentWrite> writes) override { return m_inner.commit(writes); }
    std::shared_ptr<ListenerRegistration> listenToDocument(QString path,
                                                           DocumentListener listener) override {
        return m_inner.listenToDocument(path, std::move(listener));
    }
    std::shared_ptr<ListenerRegistration> listenToCollection(QString path,
                                                             CollectionListener listener) override {
        return m_inner.listenToCollection(path, std::move(listener));
    }

private:
    LocalDocumentDatabase& m_inner;
    Scheduler& m_scheduler;
    std::mt19937 m_random;
    QHash<int, int> m_refusals;
    QHash<int, bool> m_seen;
};

// One of several writers at once, so new entries are queued while a flush is under way.
Task<void> writeForever(AuditLogService& audit, int first) {
    for (int n = first;; ++n) {
        const QMap<QString, QString> details{{QStringLiteral("n"), QString::number(n)}};
        co_await audit.writeEntry(QStringLiteral("org-1"), QStringLiteral("test.action"),
                                  QStringLiteral("user-1"), details);
        say("written", n);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: audit_queue_writer <queue file> <seed>\n");
        return 2;
    }
    SystemLog::shared().setEchoEnabled(false);
    Scheduler& scheduler = QtScheduler::main();
    LocalDocumentDatabase database(QString(), scheduler, SystemClock::instance());
    RefusingDatabase refusing(database, scheduler, unsigned(std::atoi(argv[2])));
    FirestoreService firestore(refusing);
    AuditLogService audit(firestore, scheduler, SystemClock::instance(),
                          QString::fromLocal8Bit(argv[1]));
    for (int writer = 0; writer < 3; ++writer) {
        spawn([&audit, writer] { return writeForever(audit, writer * 1000000); });
    }
    return app.exec();
}
