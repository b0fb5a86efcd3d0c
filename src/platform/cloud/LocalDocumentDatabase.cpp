#include "platform/cloud/LocalDocumentDatabase.h"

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

} // namespace

struct LocalDocumentDatabase::State {
    State(const QString& path, Scheduler& s, Clock& c)
        : database(openLocalDatabase(path)), db(*database), scheduler(s), clock(c) {}

    struct Listener {
        QString path;
        bool collection = false;
        DocumentListener onDocument;
        CollectionListener onCollection;
    };

    std::unique_ptr<SqliteDatabase> database;
    SqliteDatabase& db;
    Scheduler& scheduler;
    Clock& clock;
    std::map<quint64, Listener> listeners;
    quint64 nextListener = 1;

    std::optional<DocumentFields> load(const QString& path) {
        SqliteStatement statement =
            db.prepare(QStringLiteral("SELECT data FROM documents WHERE path = ?"));
        statement.bindText(1, path);
        if (!statement.step()) {
            return std::nullopt;
        }
        return decode(statement.columnBlob(0));
    }

    DocumentSnapshot snapshot(const QString& path) {
        DocumentSnapshot out;
        out.path = path;
        out.id = lastSegment(path);
        if (auto data = load(path)) {
            out.exists = true;
            out.data = std::move(*data);
        }
        return out;
    }

    QList<DocumentSnapshot> collection(const QString& path) {
        QList<DocumentSnapshot> out;
        SqliteStatement statement = db.prepare(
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
    }

    void deliver(quint64 id) {
        const auto it = listeners.find(id);
        if (it == listeners.end()) {
            return;
        }
        // Copy: the callback may remove its own registration.
        const Listener listener = it->second;
        try {
            if (listener.collection) {
                const auto docs = collection(listener.path);
                listener.onCollection(docs, nullptr);
            } else {
                const auto snap = snapshot(listener.path);
                listener.onDocument(snap.exists ? std::optional(snap) : std::nullopt, nullptr);
            }
        } catch (const StoreError& error) {
            // As with the hosted database, an error ends the listener: it is told once and
            // hears nothing more, whatever deliveries were already on their way.
            listeners.erase(id);
            const auto failure = wrap(error);
            if (listener.collection) {
                listener.onCollection({}, &failure);
            } else {
                listener.onDocument(std::nullopt, &failure);
            }
        }
    }

    void scheduleDelivery(const std::weak_ptr<State>& self, quint64 id) {
        scheduler.post([self, id] {
            if (auto state = self.lock()) {
                state->deliver(id);
            }
        });
    }
};

LocalDocumentDatabase::LocalDocumentDatabase(const QString& filePath, Scheduler& scheduler,
                                             Clock& clock) {
    try {
        m_state = std::make_shared<State>(filePath, scheduler, clock);
        auto& db = m_state->db;
        if (db.scalarInt(QStringLiteral("PRAGMA user_version")) < kSchemaVersion) {
            db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS documents ("
                                   " path TEXT PRIMARY KEY NOT NULL,"
                                   " parent TEXT NOT NULL,"
                                   " id TEXT NOT NULL,"
                                   " data BLOB NOT NULL)"));
            db.exec(QStringLiteral(
                "CREATE INDEX IF NOT EXISTS documents_parent ON documents(parent, id)"));
            db.exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
        }
    } catch (const StoreError& error) {
        throw DocumentDatabaseError(
            DocumentDatabaseError::Unavailable,
            QStringLiteral("The local database cannot be opened: %1").arg(error.detail()));
    }
}

LocalDocumentDatabase::~LocalDocumentDatabase() = default;

QString LocalDocumentDatabase::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Penwick/cloud/documents.sqlite");
}

DocumentSnapshot LocalDocumentDatabase::readDocument(const QString& path) {
    documentpath::documentSegments(path);
    try {
        return m_state->snapshot(path);
    } catch (const StoreError& error) {
        throw wrap(error);
    }
}

QList<DocumentSnapshot> LocalDocumentDatabase::readCollection(const QString& collectionPath) {
    documentpath::collectionSegments(collectionPath);
    try {
        return m_state->collection(collectionPath);
    } catch (const StoreError& error) {
        throw wrap(error);
    }
}

void LocalDocumentDatabase::commitWrites(const QList<DocumentWrite>& writes) {
    // Validate everything before touching the store, so a bad write leaves it as it was.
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
    if (writes.isEmpty()) {
        return;
    }

    const QDateTime commitTime = m_state->clock.currentDateTime().toUTC();
    // The state of every touched document as this commit sees it, in order.
    std::map<QString, std::optional<DocumentFields>> pending;
    auto current = [&](const QString& path) -> std::optional<DocumentFields>& {
        auto it = pending.find(path);
        if (it == pending.end()) {
            it = pending.emplace(path, m_state->load(path)).first;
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

    try {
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

        auto& db = m_state->db;
        SqliteWriteTransaction transaction(db);
        for (const auto& [path, doc] : pending) {
            if (doc) {
                SqliteStatement upsert = db.prepare(
                    QStringLiteral("INSERT INTO documents(path, parent, id, data) VALUES(?,?,?,?) "
                                   "ON CONFLICT(path) DO UPDATE SET data = excluded.data"));
                upsert.bindText(1, path);
                upsert.bindText(2, parentOf(path));
                upsert.bindText(3, lastSegment(path));
                upsert.bindBlob(4, encode(*doc));
                upsert.run();
            } else {
                SqliteStatement erase =
                    db.prepare(QStringLiteral("DELETE FROM documents WHERE path = ?"));
                erase.bindText(1, path);
                erase.run();
            }
        }
        transaction.commit();
    } catch (const StoreError& error) {
        throw wrap(error);
    }

    QSet<QString> touchedDocuments;
    QSet<QString> touchedCollections;
    for (const auto& entry : pending) {
        touchedDocuments.insert(entry.first);
        touchedCollections.insert(parentOf(entry.first));
    }
    std::weak_ptr<State> weak = m_state;
    for (const auto& [id, listener] : m_state->listeners) {
        const bool affected = listener.collection ? touchedCollections.contains(listener.path)
                                                  : touchedDocuments.contains(listener.path);
        if (affected) {
            m_state->scheduleDelivery(weak, id);
        }
    }
}

Task<DocumentSnapshot> LocalDocumentDatabase::getDocument(QString path) {
    co_return readDocument(path);
}

Task<QList<DocumentSnapshot>> LocalDocumentDatabase::getCollection(QString collectionPath) {
    co_return readCollection(collectionPath);
}

Task<void> LocalDocumentDatabase::commit(QList<DocumentWrite> writes) {
    commitWrites(writes);
    co_return;
}

Task<QString> LocalDocumentDatabase::addDocument(QString collectionPath, DocumentFields fields) {
    documentpath::collectionSegments(collectionPath);
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 20; ++i) {
        id.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]));
    }
    commitWrites({DocumentWrite::set(collectionPath + QLatin1Char('/') + id, std::move(fields))});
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
