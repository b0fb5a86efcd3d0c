#pragma once

#include "platform/cloud/LocalDocumentDatabase.h"

namespace penwick::test {

// The embedded database with switchable failures, as an offline or refusing server would give.
class FlakyDocumentDatabase final : public DocumentDatabase {
public:
    explicit FlakyDocumentDatabase(LocalDocumentDatabase& inner) : m_inner(inner) {}

    bool failReads = false;
    bool failCommits = false;
    int commits = 0;
    QList<DocumentWrite> lastCommit;

    Task<DocumentSnapshot> getDocument(QString path) override {
        if (failReads) {
            throw unavailable();
        }
        co_return co_await m_inner.getDocument(path);
    }
    Task<QList<DocumentSnapshot>> getCollection(QString path) override {
        if (failReads) {
            throw unavailable();
        }
        co_return co_await m_inner.getCollection(path);
    }
    Task<void> commit(QList<DocumentWrite> writes) override {
        ++commits;
        lastCommit = writes;
        if (failCommits) {
            throw DocumentDatabaseError(DocumentDatabaseError::Unavailable,
                                        QStringLiteral("refused"));
        }
        co_await m_inner.commit(writes);
    }
    Task<QString> addDocument(QString path, DocumentFields fields) override {
        ++commits;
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
    static DocumentDatabaseError unavailable() {
        return DocumentDatabaseError(DocumentDatabaseError::Unavailable, QStringLiteral("offline"));
    }
    LocalDocumentDatabase& m_inner;
};

} // namespace penwick::test
