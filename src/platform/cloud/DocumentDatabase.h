#pragma once

#include "foundation/Error.h"
#include "foundation/Task.h"
#include "platform/cloud/DocumentFields.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

// The database client's own failure. Callers of the gateway receive it unchanged.
class DocumentDatabaseError : public Error {
public:
    enum Code {
        InvalidArgument = 3, // a malformed path or value
        NotFound = 5,        // an update of a document that does not exist
        Unavailable = 14,    // the store cannot be reached
        Internal = 13,       // the store failed
    };
    DocumentDatabaseError(Code code, QString message);
    Code errorCode() const { return static_cast<Code>(code()); }
};

struct DocumentSnapshot {
    QString path; // full document path
    QString id;   // last path segment
    bool exists = false;
    DocumentFields data;
};

// One write of an atomic commit. Paths are full document paths ("tenants/ORG/members/UID").
struct DocumentWrite {
    enum class Kind { Set, Update, Delete };
    Kind kind = Kind::Set;
    QString path;
    DocumentFields fields;
    bool merge = false; // Set only: keep the fields not given

    static DocumentWrite set(QString path, DocumentFields fields, bool merge = false);
    static DocumentWrite update(QString path, DocumentFields fields);
    static DocumentWrite remove(QString path);
};

// A live snapshot listener. remove() stops delivery; destroying the handle alone does not.
class ListenerRegistration {
public:
    explicit ListenerRegistration(std::function<void()> remover);
    void remove();

private:
    std::function<void()> m_remover;
};

using DocumentListener =
    std::function<void(const std::optional<DocumentSnapshot>& snapshot, const Error* error)>;
using CollectionListener =
    std::function<void(const QList<DocumentSnapshot>& documents, const Error* error)>;

// The hosted document database as the app sees it. The embedded implementation keeps it on
// SQLite; a remote implementation can fill the same interface. Operations that touch the store are
// tasks so either kind fits; listeners fire after every commit that changes what they watch, and
// once with the present state soon after registration. A listener called with an error is
// stopped: that call is its last.
class DocumentDatabase {
public:
    virtual ~DocumentDatabase() = default;

    // A missing document comes back with exists = false.
    virtual Task<DocumentSnapshot> getDocument(QString path) = 0;
    // Every document of the collection, ordered by document id.
    virtual Task<QList<DocumentSnapshot>> getCollection(QString collectionPath) = 0;
    // Applies every write or none. An update of a missing document fails the whole commit.
    virtual Task<void> commit(QList<DocumentWrite> writes) = 0;
    // Adds a document under a new generated id; returns that id.
    virtual Task<QString> addDocument(QString collectionPath, DocumentFields fields) = 0;

    virtual std::shared_ptr<ListenerRegistration> listenToDocument(QString path,
                                                                   DocumentListener listener) = 0;
    virtual std::shared_ptr<ListenerRegistration>
    listenToCollection(QString collectionPath, CollectionListener listener) = 0;
};

namespace documentpath {
// Splits a path; throws DocumentDatabaseError(InvalidArgument) when a segment is empty, ".", ".."
// or the count does not fit (even for a document, odd for a collection).
QStringList documentSegments(const QString& path);
QStringList collectionSegments(const QString& path);
// Whether `id` may stand as one segment.
bool isValidSegment(const QString& id);
} // namespace documentpath

} // namespace penwick
