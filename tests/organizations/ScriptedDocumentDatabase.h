#pragma once

#include "foundation/Scheduler.h"
#include "platform/cloud/LocalDocumentDatabase.h"

#include <QSet>
#include <QStringList>

namespace penwick::test {

// The embedded database with failures and delays switched on by the test, as an offline or
// refusing server would give: reads of chosen paths fail, commits fail, added documents fail a
// chosen number of times, and each add may take scheduler time.
class ScriptedDocumentDatabase final : public DocumentDatabase {
public:
    ScriptedDocumentDatabase(LocalDocumentDatabase& inner, Scheduler& scheduler)
        : m_inner(inner), m_scheduler(scheduler) {}

    // Reads of documents or collections whose path starts with one of these fail.
    QStringList failReadsUnder;
    bool failCommits = false;
    // The next `failAdds` added documents fail; a negative count fails every one.
    int failAdds = 0;
    // An added document whose "metadata" holds {"n": value} for a value in this set fails once
    // (the value is taken out).
    QSet<QString> refuseOnce;
    // Each document read is answered this long after it was read, as over a slow link.
    Duration readDelay{};
    // Each add takes this long before it takes effect (or fails).
    Duration addDelay{};
    int commits = 0;
    int adds = 0;

    Task<DocumentSnapshot> getDocument(QString path) override {
        checkRead(path);
        DocumentSnapshot snapshot = co_await m_inner.getDocument(path);
        if (readDelay.count() > 0) {
            co_await m_scheduler.sleep(readDelay);
        }
        co_return snapshot;
    }
    Task<QList<DocumentSnapshot>> getCollection(QString path) override {
        checkRead(path);
        co_return co_await m_inner.getCollection(path);
    }
    Task<void> commit(QList<DocumentWrite> writes) override {
        ++commits;
        if (failCommits) {
            throw DocumentDatabaseError(DocumentDatabaseError::Unavailable,
                                        QStringLiteral("refused"));
        }
        co_await m_inner.commit(writes);
    }
    Task<QString> addDocument(QString path, DocumentFields fields) override {
        if (addDelay.count() > 0) {
            co_await m_scheduler.sleep(addDelay);
        }
        ++adds;
        const QString n =
            fields::string(fields::fromCbor(fields.value(QStringLiteral("metadata")).toMap()),
                           QStringLiteral("n"))
                .value_or(QString());
        if (refuseOnce.remove(n)) {
            throw DocumentDatabaseError(DocumentDatabaseError::Unavailable,
                                        QStringLiteral("offline"));
        }
        if (failAdds != 0) {
            if (failAdds > 0) {
                --failAdds;
            }
            throw DocumentDatabaseError(DocumentDatabaseError::Unavailable,
                                        QStringLiteral("offline"));
        }
        co_return co_await m_inner.addDocument(path, fields);
    }
    std::shared_ptr<ListenerRegistration> listenToDocument(QString path,
                                                           DocumentListener listener) override {
        return m_inner.listenToDocument(path, std::move(listener));
    }
    std::shared_ptr<ListenerRegistration> listenToCollection(QString path,
                                                             CollectionListener listener) override {
        return m_inner.listenToCollection(path, std::move(listener));
    }

private:
    void checkRead(const QString& path) const {
        for (const QString& prefix : failReadsUnder) {
            if (path.startsWith(prefix)) {
                throw DocumentDatabaseError(DocumentDatabaseError::Unavailable,
                                            QStringLiteral("offline"));
            }
        }
    }

    LocalDocumentDatabase& m_inner;
    Scheduler& m_scheduler;
};

} // namespace penwick::test
