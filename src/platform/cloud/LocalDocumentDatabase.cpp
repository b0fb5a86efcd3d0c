#include "platform/cloud/LocalDocumentDatabase.h"

#include "foundation/SerialWorker.h"
#include "platform/cloud/LocalDatabaseFile.h"
#include "platform/store/SqliteDatabase.h"
#include "platform/store/StoreError.h"

#include <QCborArray>
#include <QCborMap>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

#include <map>
#include <optional>

namespace penwick {

namespace {

constexpr int kSchemaVersion = 1;

QString parentOf(const QString& documentPath) {
    return documentPath.section(QLatin1Char('/'), 0, -2);
}

QString lastSegment(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

QByteArray encode(const DocumentFields& fields) {
    return QCborValue(fields::toCbor(fields)).toCbor();
}

DocumentFields decode(const QByteArray& blob) {
    return fields::fromCbor(QCborValue::fromCbor(blob).toMap());
}

void checkStorable(const FieldValue& value, const QString& path, bool topLevel) {
    if (fields::isTransform(value)) {
        if (!topLevel) {
            throw DocumentDatabaseError(
                DocumentDatabaseError::InvalidArgument,
                QStringLiteral("Field transforms are allowed only at the top of \"%1\"").arg(path));
        }
        return;
    }
    if (value.isTag() || value.isSimpleType() || value.isUndefined() || value.isInvalid()) {
        if (!value.isDateTime() && !value.isNull() && !value.isBool()) {
            throw DocumentDatabaseError(DocumentDatabaseError::InvalidArgument,
                                        QStringLiteral("Unsupported value in \"%1\"").arg(path));
        }
    }
    if (value.isMap()) {
        const QCborMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!it.key().isString()) {
                throw DocumentDatabaseError(
                    DocumentDatabaseError::InvalidArgument,
                    QStringLiteral("Map keys must be text in \"%1\"").arg(path));
            }
            checkStorable(it.value(), path, false);
        }
    } else if (value.isArray()) {
        for (const QCborValue& item : value.toArray()) {
            checkStorable(item, path, false);
        }
    }
}

DocumentDatabaseError wrap(const StoreError& error) {
    return DocumentDatabaseError(
        DocumentDatabaseError::Internal,
        QStringLiteral("The local database failed: %1").arg(error.detail()));
}

QString newDocumentId() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 20; ++i) {
        id.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]));
    }
    return id;
}

void checkWrites(const QList<DocumentWrite>& writes) {
    for (const DocumentWrite& write : writes) {
        documentpath::documentSegments(write.path);
        for (auto it = write.fields.cbegin(); it != write.fields.cend(); ++it) {
            if (it.key().isEmpty()) {
                throw DocumentDatabaseError(
                    DocumentDatabaseError::InvalidArgument,
                    QStringLiteral("Empty field name in \"%1\"").arg(write.path));
            }
            checkStorable(it.value(), write.path, true);
        }
    }
}

} // namespace

// The documents on disk. After construction it is used on the database's worker only.
class LocalDocumentDatabase::Store {
public:
    explicit Store(const QString& path) {
        try {
            m_db = openLocalDatabase(path);
            if (m_db->scalarInt(QStringLiteral("PRAGMA user_version")) < kSchemaVersion) {
                m_db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS documents ("
                                          " path TEXT PRIMARY KEY NOT NULL,"
                                          " parent TEXT NOT NULL,"
                                          " id TEXT NOT NULL,"
                                          " data BLOB NOT NULL)"));
                m_db->exec(QStringLiteral(
                    "CREATE INDEX IF NOT EXISTS documents_parent ON documents(parent, id)"));
                m_db->exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
            }
        } catch (const StoreError& error) {
            throw DocumentDatabaseError(
                DocumentDatabaseError::Unavailable,
                QStringLiteral("The local database cannot be opened: %1").arg(error.detail()));
        }
    }

    DocumentSnapshot snapshot(const QString& path) {
        try {
            DocumentSnapshot out;
            out.path = path;
            out.id = lastSegment(path);
            if (auto data = load(path)) {
                out.exists = true;
                out.data = std::move(*data);
            }
            return out;
        } catch (const StoreError& error) {
            throw wrap(error);
        }
    }

    QList<DocumentSnapshot> collection(const QString& path) {
        try {
            QList<DocumentSnapshot> out;
            SqliteStatement statement = m_db->prepare(
                QStringLiteral("SELECT path, data FROM documents WHERE parent = ? ORDER BY id"));
            statement.bindText(1, path);
            while (statement.step()) {
                DocumentSnapshot snap;
                snap.path = statement.columnText(0);
                snap.id = lastSegment(snap.path);
                snap.exists = true;
                snap.data = decode(statement.columnBlob(1));
                out.append(std::move(snap));
            }
            return out;
        } catch (const StoreError& error) {
            throw wrap(error);
        }
    }

    // Applies every write or none; returns the paths of the documents it touched.
    QStringList commit(const QList<DocumentWrite>& writes, const QDateTime& commitTime) {
        try {
            return commitOrThrow(writes, commitTime);
        } catch (const StoreError& error) {
            throw wrap(error);
        }
    }

private:
    std::optional<DocumentFields> load(const QString& path) {
        SqliteStatement statement =
            m_db->prepare(QStringLiteral("SELECT data FROM documents WHERE path = ?"));
        statement.bindText(1, path);
        if (!statement.step()) {
            return std::nullopt;
        }
        return decode(statement.columnBlob(0));
    }

    QStringList commitOrThrow(const QList<DocumentWrite>& writes, const QDateTime& commitTime) {
        // The state of every touched document as this commit sees it, in order.
        std::map<QString, std::optional<DocumentFields>> pending;
        auto current = [&](const QString& path) -> std::optional<DocumentFields>& {
            auto it = pending.find(path);
            if (it == pending.end()) {
                it = pending.emplace(path, load(path)).first;
            }
            return it->second;
        };
        auto apply = [&](DocumentFields& target, const DocumentFields& changes) {
            for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
                if (fields::isServerTimestamp(it.value())) {
                    target.insert(it.key(), fields::timestamp(commitTime));
                } else if (auto by = fields::incrementAmount(it.value())) {
                    const FieldValue old = target.value(it.key());
                    if (old.isInteger()) {
                        target.insert(it.key(), FieldValue(old.toInteger() + *by));
                    } else if (old.isDouble()) {
                        target.insert(it.key(), FieldValue(old.toDouble() + double(*by)));
                    } else {
                        target.insert(it.key(), FieldValue(*by));
                    }
                } else {
                    target.insert(it.key(), it.value());
                }
            }
        };

        for (const DocumentWrite& write : writes) {
            auto& doc = current(write.path);
            switch (write.kind) {
            case DocumentWrite::Kind::Set: {
                DocumentFields base = (write.merge && doc) ? *doc : DocumentFields{};
                apply(base, write.fields);
                doc = std::move(base);
                break;
            }
            case DocumentWrite::Kind::Update:
                if (!doc) {
                    throw DocumentDatabaseError(
                        DocumentDatabaseError::NotFound,
                        QStringLiteral("No document to update: %1").arg(write.path));
                }
                apply(*doc, write.fields);
                break;
            case DocumentWrite::Kind::Delete:
                doc.reset();
                break;
            }
        }

        SqliteWriteTransaction transaction(*m_db);
        QStringList touched;
        for (const auto& [path, doc] : pending) {
            if (doc) {
                SqliteStatement upsert = m_db->prepare(
                    QStringLiteral("INSERT INTO documents(path, parent, id, data) VALUES(?,?,?,?) "
                                   "ON CONFLICT(path) DO UPDATE SET data = excluded.data"));
                upsert.bindText(1, path);
                upsert.bindText(2, parentOf(path));
                upsert.bindText(3, lastSegment(path));
                upsert.bindBlob(4, encode(*doc));
                upsert.run();
            } else {
                SqliteStatement erase =
                    m_db->prepare(QStringLiteral("DELETE FROM documents WHERE path = ?"));
                erase.bindText(1, path);
                erase.run();
            }
            touched << path;
        }
        transaction.commit();
        return touched;
    }

    std::unique_ptr<SqliteDatabase> m_db;
};

struct LocalDocumentDatabase::State {
    State(std::shared_ptr<Store> opened, Scheduler& s, Clock& c)
        : scheduler(s), clock(c), store(std::move(opened)), worker(QStringLiteral("documents"), s) {
    }

    struct Listener {
        QString path;
        bool collection = false;
        DocumentListener onDocument;
        CollectionListener onCollection;
    };

    Scheduler& scheduler;
    Clock& clock;
    std::shared_ptr<Store> store;
    std::map<quint64, Listener> listeners;
    quint64 nextListener = 1;
    // Destroyed first: the work it holds finishes while the store is still open.
    SerialWorker worker;

    // Tells the listener `id` the present state of what it watches, read on the worker. A
    // listener removed in the meantime, or outliving the database, hears nothing.
    static Task<void> deliver(std::weak_ptr<State> weak, quint64 id) {
        auto state = weak.lock();
        if (!state || state->listeners.count(id) == 0) {
            co_return;
        }
        // Copied: the callback may remove its own registration.
        const Listener listener = state->listeners.at(id);
        auto store = state->store;
        SerialWorker& worker = state->worker;
        state.reset();
        try {
            if (listener.collection) {
                auto read = [store, path = listener.path] { return store->collection(path); };
                const QList<DocumentSnapshot> docs = co_await worker.run(read);
                if (stillListening(weak, id)) {
                    listener.onCollection(docs, nullptr);
                }
            } else {
                auto read = [store, path = listener.path] { return store->snapshot(path); };
                const DocumentSnapshot snap = co_await worker.run(read);
                if (stillListening(weak, id)) {
                    listener.onDocument(snap.exists ? std::optional(snap) : std::nullopt, nullptr);
                }
            }
        } catch (const Error& error) {
            // As with the hosted database, an error ends the listener: it is told once and
            // hears nothing more, whatever deliveries were already on their way.
            state = weak.lock();
            if (!state || state->listeners.erase(id) == 0) {
                co_return;
            }
            if (listener.collection) {
                listener.onCollection({}, &error);
            } else {
                listener.onDocument(std::nullopt, &error);
            }
        }
    }

    static bool stillListening(const std::weak_ptr<State>& weak, quint64 id) {
        const auto state = weak.lock();
        return state && state->listeners.count(id) > 0;
    }

    void scheduleDelivery(const std::weak_ptr<State>& self, quint64 id) {
        scheduler.post([self, id] { spawn([self, id] { return deliver(self, id); }); });
    }

    // After a commit: every listener that watches a touched document or its collection.
    void scheduleDeliveries(const std::weak_ptr<State>& self, const QStringList& touched) {
        QSet<QString> documents;
        QSet<QString> collections;
        for (const QString& path : touched) {
            documents.insert(path);
            collections.insert(parentOf(path));
        }
        for (const auto& [id, listener] : listeners) {
            const bool affected = listener.collection ? collections.contains(listener.path)
                                                      : documents.contains(listener.path);
            if (affected) {
                scheduleDelivery(self, id);
            }
        }
    }
};

LocalDocumentDatabase::LocalDocumentDatabase(const QString& filePath, Scheduler& scheduler,
                                             Clock& clock)
    : LocalDocumentDatabase(openFile(filePath), scheduler, clock) {}

LocalDocumentDatabase::LocalDocumentDatabase(std::shared_ptr<Store> opened, Scheduler& scheduler,
                                             Clock& clock)
    : m_state(std::make_shared<State>(std::move(opened), scheduler, clock)) {}

std::shared_ptr<LocalDocumentDatabase::Store>
LocalDocumentDatabase::openFile(const QString& filePath) {
    return std::make_shared<Store>(filePath);
}

LocalDocumentDatabase::~LocalDocumentDatabase() = default;

QString LocalDocumentDatabase::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Penwick/cloud/documents.sqlite");
}

DocumentSnapshot LocalDocumentDatabase::readDocument(const QString& path) {
    documentpath::documentSegments(path);
    return m_state->worker.runAndWait(
        [store = m_state->store, path] { return store->snapshot(path); });
}

QList<DocumentSnapshot> LocalDocumentDatabase::readCollection(const QString& collectionPath) {
    documentpath::collectionSegments(collectionPath);
    return m_state->worker.runAndWait(
        [store = m_state->store, collectionPath] { return store->collection(collectionPath); });
}

void LocalDocumentDatabase::commitWrites(const QList<DocumentWrite>& writes) {
    // Checked before anything is handed over, so a bad write leaves the store as it was.
    checkWrites(writes);
    if (writes.isEmpty()) {
        return;
    }
    const QDateTime commitTime = m_state->clock.currentDateTime().toUTC();
    const QStringList touched = m_state->worker.runAndWait(
        [store = m_state->store, writes, commitTime] { return store->commit(writes, commitTime); });
    m_state->scheduleDeliveries(m_state, touched);
}

Task<DocumentSnapshot> LocalDocumentDatabase::getDocument(QString path) {
    documentpath::documentSegments(path);
    auto read = [store = m_state->store, path] { return store->snapshot(path); };
    co_return co_await m_state->worker.run(read);
}

Task<QList<DocumentSnapshot>> LocalDocumentDatabase::getCollection(QString collectionPath) {
    documentpath::collectionSegments(collectionPath);
    auto read = [store = m_state->store, collectionPath] {
        return store->collection(collectionPath);
    };
    co_return co_await m_state->worker.run(read);
}

Task<void> LocalDocumentDatabase::commit(QList<DocumentWrite> writes) {
    checkWrites(writes);
    if (writes.isEmpty()) {
        co_return;
    }
    const QDateTime commitTime = m_state->clock.currentDateTime().toUTC();
    const std::weak_ptr<State> weak = m_state;
    auto apply = [store = m_state->store, writes, commitTime] {
        return store->commit(writes, commitTime);
    };
    const QStringList touched = co_await m_state->worker.run(apply);
    // Only `weak` from here: the database may have gone while the commit ran.
    if (auto state = weak.lock()) {
        state->scheduleDeliveries(weak, touched);
    }
}

Task<QString> LocalDocumentDatabase::addDocument(QString collectionPath, DocumentFields fields) {
    documentpath::collectionSegments(collectionPath);
    const QString id = newDocumentId();
    // Named: g++ 12 cannot keep a braced list inside a co_await expression.
    QList<DocumentWrite> writes;
    writes.append(DocumentWrite::set(collectionPath + QLatin1Char('/') + id, std::move(fields)));
    co_await commit(std::move(writes));
    co_return id;
}

std::shared_ptr<ListenerRegistration>
LocalDocumentDatabase::listenToDocument(QString path, DocumentListener listener) {
    documentpath::documentSegments(path);
    const quint64 id = m_state->nextListener++;
    m_state->listeners[id] = State::Listener{path, false, std::move(listener), {}};
    std::weak_ptr<State> weak = m_state;
    m_state->scheduleDelivery(weak, id);
    return std::make_shared<ListenerRegistration>([weak, id] {
        if (auto state = weak.lock()) {
            state->listeners.erase(id);
        }
    });
}

std::shared_ptr<ListenerRegistration>
LocalDocumentDatabase::listenToCollection(QString collectionPath, CollectionListener listener) {
    documentpath::collectionSegments(collectionPath);
    const quint64 id = m_state->nextListener++;
    m_state->listeners[id] = State::Listener{collectionPath, true, {}, std::move(listener)};
    std::weak_ptr<State> weak = m_state;
    m_state->scheduleDelivery(weak, id);
    return std::make_shared<ListenerRegistration>([weak, id] {
        if (auto state = weak.lock()) {
            state->listeners.erase(id);
        }
    });
}

} // namespace penwick
