#pragma once

#include "foundation/Scheduler.h"
#include "platform/cloud/DocumentDatabase.h"
#include "platform/cloud/RemoteHttpClient.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

// The hosted document database over its REST API: documents are read with GET, collections with
// runQuery (ordered by document id), every write goes through commit (sets, merges, updates with
// an update mask and an "exists" precondition, deletes, server timestamps and increments as field
// transforms), so a batch is applied whole or not at all. Each request carries the signed-in
// user's ID token as a bearer token; a 401 asks the token source for a fresh token once and sends
// the request once more.
//
// Writes made while the service cannot be reached fail at once with Unavailable and a sentence
// saying nothing was saved: nothing is queued behind the user's back.
//
// Listeners poll: once at registration, then every `pollSeconds`, and at once after each commit
// made through this client. A listener hears only changes. While the service cannot be reached a
// listener waits longer between polls (doubling up to `maxPollSeconds`) and is not told; any other
// failure is its last call.
class RemoteDocumentDatabase final : public DocumentDatabase {
public:
    struct Options {
        // Scheme, host and port of the service, e.g. https://firestore.googleapis.com.
        QUrl endpoint;
        QString projectId;
        QString databaseId = QStringLiteral("(default)");
        double pollSeconds = 10;
        double maxPollSeconds = 120;
    };
    // The current ID token, or nothing when nobody is signed in; `forceRefresh` asks for a new one.
    using TokenSource = std::function<Task<std::optional<QString>>(bool forceRefresh)>;

    RemoteDocumentDatabase(Options options, std::shared_ptr<RemoteHttpClient> http,
                           Scheduler& scheduler, TokenSource tokens);
    ~RemoteDocumentDatabase() override;

    Task<DocumentSnapshot> getDocument(QString path) override;
    Task<QList<DocumentSnapshot>> getCollection(QString collectionPath) override;
    Task<void> commit(QList<DocumentWrite> writes) override;
    Task<QString> addDocument(QString collectionPath, DocumentFields fields) override;

    std::shared_ptr<ListenerRegistration> listenToDocument(QString path,
                                                           DocumentListener listener) override;
    std::shared_ptr<ListenerRegistration> listenToCollection(QString collectionPath,
                                                             CollectionListener listener) override;

    // Whether the last request reached the service (true until one did not).
    bool isReachable() const;
    // Called on the scheduler's thread each time isReachable() changes.
    void setReachabilityHandler(std::function<void(bool reachable)> handler);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace penwick
