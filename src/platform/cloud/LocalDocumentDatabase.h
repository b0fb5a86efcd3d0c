#pragma once

#include "foundation/Clock.h"
#include "foundation/Scheduler.h"
#include "platform/cloud/DocumentDatabase.h"

#include <memory>

namespace penwick {

// The embedded document database: documents, collections and subcollections in one SQLite file
// (or in memory when the path is empty). Each document is one row holding its fields as CBOR, so
// every value keeps its kind. Commits are transactions; listeners are told on `scheduler` after
// each commit that touched what they watch, never from inside the commit.
// Used on the thread of `scheduler`; the file is read and written on a worker of its own, in the
// order the calls were made.
class LocalDocumentDatabase final : public DocumentDatabase {
public:
    // The file on disk.
    class Store;

    LocalDocumentDatabase(const QString& filePath, Scheduler& scheduler, Clock& clock);
    // Over a file opened beforehand (openFile, on any thread).
    LocalDocumentDatabase(std::shared_ptr<Store> opened, Scheduler& scheduler, Clock& clock);
    ~LocalDocumentDatabase() override;

    // Where the app keeps it: $XDG_DATA_HOME/Penwick/cloud/documents.sqlite.
    static QString defaultFilePath();

    Task<DocumentSnapshot> getDocument(QString path) override;
    Task<QList<DocumentSnapshot>> getCollection(QString collectionPath) override;
    Task<void> commit(QList<DocumentWrite> writes) override;
    Task<QString> addDocument(QString collectionPath, DocumentFields fields) override;

    std::shared_ptr<ListenerRegistration> listenToDocument(QString path,
                                                           DocumentListener listener) override;
    std::shared_ptr<ListenerRegistration> listenToCollection(QString collectionPath,
                                                             CollectionListener listener) override;

    // Synchronous forms for tools and tests: they wait for the worker, so never call them on
    // the event loop.
    DocumentSnapshot readDocument(const QString& path);
    QList<DocumentSnapshot> readCollection(const QString& collectionPath);
    void commitWrites(const QList<DocumentWrite>& writes);

    // The file of `filePath` opened and brought to the current layout, on whichever thread
    // calls it; throws as the constructor does when it cannot be.
    static std::shared_ptr<Store> openFile(const QString& filePath);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace penwick
