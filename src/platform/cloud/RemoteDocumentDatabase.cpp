#include "platform/cloud/RemoteDocumentDatabase.h"

#include "platform/cloud/DocumentValueJson.h"
#include "platform/log/SystemLog.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <map>

namespace penwick {

namespace {

using documentjson::encodeFields;
using documentjson::fieldPath;

SystemLogger logger() {
    return SystemLogger(QStringLiteral("com.vantu.penwick"), QStringLiteral("firestore"));
}

DocumentDatabaseError::Code codeForStatus(const QString& status, int http) {
    static const std::map<QString, int> codes{
        {QStringLiteral("INVALID_ARGUMENT"), 3},   {QStringLiteral("NOT_FOUND"), 5},
        {QStringLiteral("ALREADY_EXISTS"), 6},     {QStringLiteral("PERMISSION_DENIED"), 7},
        {QStringLiteral("RESOURCE_EXHAUSTED"), 8}, {QStringLiteral("FAILED_PRECONDITION"), 9},
        {QStringLiteral("ABORTED"), 10},           {QStringLiteral("UNAVAILABLE"), 14},
        {QStringLiteral("UNAUTHENTICATED"), 16},
    };
    const auto it = codes.find(status);
    if (it != codes.end()) {
        return static_cast<DocumentDatabaseError::Code>(it->second);
    }
    switch (http) {
    case 400:
        return DocumentDatabaseError::InvalidArgument;
    case 401:
        return static_cast<DocumentDatabaseError::Code>(16);
    case 403:
        return static_cast<DocumentDatabaseError::Code>(7);
    case 404:
        return DocumentDatabaseError::NotFound;
    case 409:
        return static_cast<DocumentDatabaseError::Code>(10);
    case 429:
        return static_cast<DocumentDatabaseError::Code>(8);
    case 503:
        return DocumentDatabaseError::Unavailable;
    default:
        return DocumentDatabaseError::Internal;
    }
}

// The error of a non-2xx answer, in the service's own status words where it gave them.
DocumentDatabaseError errorFor(const RemoteHttpAnswer& answer) {
    const QJsonObject error =
        QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("error")).toObject();
    const QString status = error.value(QStringLiteral("status")).toString();
    const DocumentDatabaseError::Code code = codeForStatus(status, answer.status);
    QString sentence;
    switch (static_cast<int>(code)) {
    case 5:
        sentence = QStringLiteral("The document to change does not exist.");
        break;
    case 7:
    case 16:
        sentence = QStringLiteral("The team database refused the request: you are not allowed "
                                  "to do this, or your session has ended.");
        break;
    case 8:
    case 14:
        sentence = QStringLiteral("The team database is busy or unavailable (HTTP %1); nothing was "
                                  "saved. Try again later.")
                       .arg(answer.status);
        break;
    default:
        sentence = QStringLiteral("The team database refused the request (HTTP %1 %2).")
                       .arg(answer.status)
                       .arg(status.isEmpty() ? QStringLiteral("error") : status);
    }
    return DocumentDatabaseError(code, sentence);
}

DocumentDatabaseError errorFor(const RemoteHttpError& error) {
    return DocumentDatabaseError(DocumentDatabaseError::Unavailable,
                                 error.userMessage() +
                                     QStringLiteral(" Nothing was saved; try again when the team "
                                                    "database can be reached."));
}

QString newDocumentId() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 20; ++i) {
        id += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(62)]);
    }
    return id;
}

struct Listener {
    bool document = false;
    QString path;
    DocumentListener onDocument;
    CollectionListener onCollection;
    std::optional<QByteArray> lastSeen;
    bool polling = false;
    bool again = false;
    double interval = 0;
    TimerId timer = 0;
};

} // namespace

struct RemoteDocumentDatabase::State {
    Options options;
    std::shared_ptr<RemoteHttpClient> http;
    Scheduler& scheduler;
    TokenSource tokens;
    bool reachable = true;
    std::function<void(bool)> reachabilityHandler;
    void setReachable(bool value) {
        if (reachable != value) {
            reachable = value;
            logger().write(value ? LogType::info : LogType::error,
                           value ? QStringLiteral("The team database can be reached again")
                                 : QStringLiteral("The team database cannot be reached"));
            if (reachabilityHandler) {
                const auto handler = reachabilityHandler;
                handler(value);
            }
        }
    }
    std::map<quint64, std::shared_ptr<Listener>> listeners;
    quint64 nextListener = 1;
    std::weak_ptr<State> self;

    State(Options o, std::shared_ptr<RemoteHttpClient> h, Scheduler& s, TokenSource t)
        : options(std::move(o)), http(std::move(h)), scheduler(s), tokens(std::move(t)) {}

    QString root() const {
        return QStringLiteral("projects/%1/databases/%2/documents")
            .arg(options.projectId, options.databaseId);
    }
    QString name(const QString& path) const { return root() + QLatin1Char('/') + path; }
    QUrl url(const QString& resource) const {
        QUrl out = options.endpoint;
        out.setPath(QStringLiteral("/v1/") + resource, QUrl::DecodedMode);
        return out;
    }
    std::optional<QString> pathOf(const QString& name) const {
        const QString prefix = root() + QLatin1Char('/');
        if (!name.startsWith(prefix)) {
            return std::nullopt;
        }
        return name.mid(prefix.size());
    }

    DocumentSnapshot snapshotOf(const QJsonObject& document) const {
        const auto path = pathOf(document.value(QStringLiteral("name")).toString());
        if (!path) {
            throw DocumentDatabaseError(DocumentDatabaseError::Internal,
                                        QStringLiteral("The database sent a document of another "
                                                       "project."));
        }
        DocumentSnapshot snapshot;
        snapshot.path = *path;
        snapshot.id = path->section(QLatin1Char('/'), -1);
        snapshot.exists = true;
        snapshot.data = documentjson::decodeFields(document.value(QStringLiteral("fields")));
        return snapshot;
    }

    void poll(quint64 id);
    void pokeListeners() {
        for (const auto& [id, listener] : listeners) {
            poll(id);
        }
    }
};

namespace {

// Sends `request` with the current ID token; on 401 once more with a fresh one.
Task<RemoteHttpAnswer> authorised(std::shared_ptr<RemoteDocumentDatabase::State> state,
                                  RemoteHttpRequest request) {
    const auto original = request.headers;
    for (int round = 0;; ++round) {
        std::optional<QString> token;
        if (state->tokens) {
            auto pending = state->tokens(round > 0);
            token = co_await pending;
        }
        request.headers = original;
        if (token) {
            request.headers.append({QByteArrayLiteral("Authorization"),
                                    QByteArrayLiteral("Bearer ") + token->toUtf8()});
        }
        RemoteHttpAnswer answer;
        try {
            answer = co_await state->http->send(request);
        } catch (const RemoteHttpError& error) {
            state->setReachable(false);
            throw errorFor(error);
        }
        state->setReachable(answer.status != 503);
        if (answer.status == 401 && token && round == 0) {
            logger().write(LogType::info,
                           QStringLiteral("The database refused the ID token; refreshing it once"));
            continue;
        }
        co_return answer;
    }
}

QJsonDocument jsonOf(const RemoteHttpAnswer& answer) {
    try {
        return answer.json();
    } catch (const RemoteHttpError& error) {
        throw DocumentDatabaseError(DocumentDatabaseError::Internal, error.userMessage());
    }
}

Task<DocumentSnapshot> fetchDocument(std::shared_ptr<RemoteDocumentDatabase::State> state,
                                     QString path) {
    documentpath::documentSegments(path);
    RemoteHttpRequest request;
    request.method = QByteArrayLiteral("GET");
    request.url = state->url(state->name(path));
    const RemoteHttpAnswer answer = co_await authorised(state, request);
    if (answer.status == 404) {
        co_return DocumentSnapshot{path, path.section(QLatin1Char('/'), -1), false, {}};
    }
    if (!answer.ok()) {
        throw errorFor(answer);
    }
    const QJsonDocument json = jsonOf(answer);
    DocumentSnapshot snapshot = state->snapshotOf(json.object());
    if (snapshot.path != path) {
        throw DocumentDatabaseError(DocumentDatabaseError::Internal,
                                    QStringLiteral("The database sent another document."));
    }
    co_return snapshot;
}

Task<QList<DocumentSnapshot>> fetchCollection(std::shared_ptr<RemoteDocumentDatabase::State> state,
                                              QString collectionPath) {
    const QStringList segments = documentpath::collectionSegments(collectionPath);
    const QString parent = segments.size() == 1
                               ? state->root()
                               : state->name(segments.mid(0, segments.size() - 1).join('/'));
    const QJsonObject query{
        {QStringLiteral("structuredQuery"),
         QJsonObject{{QStringLiteral("from"),
                      QJsonArray{QJsonObject{{QStringLiteral("collectionId"), segments.last()}}}},
                     {QStringLiteral("orderBy"),
                      QJsonArray{QJsonObject{
                          {QStringLiteral("field"),
                           QJsonObject{{QStringLiteral("fieldPath"), QStringLiteral("__name__")}}},
                          {QStringLiteral("direction"), QStringLiteral("ASCENDING")}}}}}}};
    RemoteHttpRequest request;
    request.url = state->url(parent + QStringLiteral(":runQuery"));
    request.body = QJsonDocument(query).toJson(QJsonDocument::Compact);
    const RemoteHttpAnswer answer = co_await authorised(state, request);
    if (!answer.ok()) {
        throw errorFor(answer);
    }
    const QJsonDocument json = jsonOf(answer);
    if (!json.isArray()) {
        throw DocumentDatabaseError(DocumentDatabaseError::Internal,
                                    QStringLiteral("The database sent a query answer that is not "
                                                   "a list."));
    }
    QList<DocumentSnapshot> out;
    for (const QJsonValue& item : json.array()) {
        const QJsonValue document = item.toObject().value(QStringLiteral("document"));
        if (document.isObject()) {
            out.append(state->snapshotOf(document.toObject()));
        }
    }
    co_return out;
}

QJsonObject encodeWrite(const RemoteDocumentDatabase::State& state, const DocumentWrite& write) {
    documentpath::documentSegments(write.path);
    if (write.kind == DocumentWrite::Kind::Delete) {
        return {{QStringLiteral("delete"), state.name(write.path)}};
    }
    DocumentFields plain;
    QJsonArray transforms;
    for (auto it = write.fields.cbegin(); it != write.fields.cend(); ++it) {
        if (fields::isServerTimestamp(it.value())) {
            transforms.append(
                QJsonObject{{QStringLiteral("fieldPath"), fieldPath(it.key())},
                            {QStringLiteral("setToServerValue"), QStringLiteral("REQUEST_TIME")}});
        } else if (const auto by = fields::incrementAmount(it.value())) {
            transforms.append(
                QJsonObject{{QStringLiteral("fieldPath"), fieldPath(it.key())},
                            {QStringLiteral("increment"),
                             QJsonObject{{QStringLiteral("integerValue"), QString::number(*by)}}}});
        } else {
            plain.insert(it.key(), it.value());
        }
    }
    QJsonObject out{
        {QStringLiteral("update"), QJsonObject{{QStringLiteral("name"), state.name(write.path)},
                                               {QStringLiteral("fields"), encodeFields(plain)}}}};
    if (write.kind == DocumentWrite::Kind::Update || write.merge) {
        QJsonArray paths;
        for (const QString& key : plain.keys()) {
            paths.append(fieldPath(key));
        }
        out.insert(QStringLiteral("updateMask"),
                   QJsonObject{{QStringLiteral("fieldPaths"), paths}});
    }
    if (write.kind == DocumentWrite::Kind::Update) {
        out.insert(QStringLiteral("currentDocument"),
                   QJsonObject{{QStringLiteral("exists"), true}});
    }
    if (!transforms.isEmpty()) {
        out.insert(QStringLiteral("updateTransforms"), transforms);
    }
    return out;
}

Task<void> sendCommit(std::shared_ptr<RemoteDocumentDatabase::State> state, QJsonArray writes) {
    RemoteHttpRequest request;
    request.url = state->url(state->root() + QStringLiteral(":commit"));
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("writes"), writes}})
                       .toJson(QJsonDocument::Compact);
    const RemoteHttpAnswer answer = co_await authorised(state, request);
    if (!answer.ok()) {
        throw errorFor(answer);
    }
    jsonOf(answer);
    state->pokeListeners();
}

QByteArray fingerprint(const DocumentSnapshot& snapshot) {
    return (snapshot.exists ? QByteArray("+") : QByteArray("-")) + snapshot.path.toUtf8() + '\0' +
           QCborValue(fields::toCbor(snapshot.data)).toCbor();
}

Task<void> pollOnce(std::shared_ptr<RemoteDocumentDatabase::State> state, quint64 id,
                    std::shared_ptr<Listener> listener) {
    std::optional<QList<DocumentSnapshot>> documents;
    std::optional<DocumentSnapshot> document;
    std::optional<DocumentDatabaseError> failure;
    try {
        if (listener->document) {
            document = co_await fetchDocument(state, listener->path);
        } else {
            documents = co_await fetchCollection(state, listener->path);
        }
    } catch (const DocumentDatabaseError& error) {
        failure = error;
    }
    listener->polling = false;
    if (!state->listeners.count(id)) {
        co_return;
    }
    if (failure) {
        if (failure->errorCode() == DocumentDatabaseError::Unavailable || failure->code() == 8) {
            listener->interval = std::min(state->options.maxPollSeconds, listener->interval * 2);
        } else {
            state->listeners.erase(id);
            if (listener->document) {
                listener->onDocument(std::nullopt, &*failure);
            } else {
                listener->onCollection({}, &*failure);
            }
            co_return;
        }
    } else {
        listener->interval = state->options.pollSeconds;
        QByteArray seen;
        if (document) {
            seen = fingerprint(*document);
        } else {
            for (const DocumentSnapshot& snapshot : *documents) {
                seen += fingerprint(snapshot) + '\x1e';
            }
        }
        if (listener->lastSeen != seen) {
            listener->lastSeen = seen;
            if (document) {
                listener->onDocument(*document, nullptr);
            } else {
                listener->onCollection(*documents, nullptr);
            }
        }
    }
    if (!state->listeners.count(id)) {
        co_return;
    }
    if (std::exchange(listener->again, false)) {
        state->poll(id);
        co_return;
    }
    std::weak_ptr<RemoteDocumentDatabase::State> weak = state;
    listener->timer = state->scheduler.postAfter(seconds(listener->interval), [weak, id] {
        if (auto alive = weak.lock()) {
            alive->poll(id);
        }
    });
}

} // namespace

void RemoteDocumentDatabase::State::poll(quint64 id) {
    const auto it = listeners.find(id);
    if (it == listeners.end()) {
        return;
    }
    std::shared_ptr<Listener> listener = it->second;
    if (listener->polling) {
        listener->again = true;
        return;
    }
    if (listener->timer) {
        scheduler.cancel(std::exchange(listener->timer, 0));
    }
    listener->polling = true;
    auto state = self.lock();
    spawn([state, id, listener]() { return pollOnce(state, id, listener); });
}

RemoteDocumentDatabase::RemoteDocumentDatabase(Options options,
                                               std::shared_ptr<RemoteHttpClient> http,
                                               Scheduler& scheduler, TokenSource tokens)
    : m_state(std::make_shared<State>(std::move(options), std::move(http), scheduler,
                                      std::move(tokens))) {
    m_state->self = m_state;
}

RemoteDocumentDatabase::~RemoteDocumentDatabase() {
    for (const auto& [id, listener] : m_state->listeners) {
        if (listener->timer) {
            m_state->scheduler.cancel(listener->timer);
        }
    }
    m_state->listeners.clear();
}

bool RemoteDocumentDatabase::isReachable() const {
    return m_state->reachable;
}

void RemoteDocumentDatabase::setReachabilityHandler(std::function<void(bool)> handler) {
    m_state->reachabilityHandler = std::move(handler);
}

Task<DocumentSnapshot> RemoteDocumentDatabase::getDocument(QString path) {
    return fetchDocument(m_state, std::move(path));
}

Task<QList<DocumentSnapshot>> RemoteDocumentDatabase::getCollection(QString collectionPath) {
    return fetchCollection(m_state, std::move(collectionPath));
}

Task<void> RemoteDocumentDatabase::commit(QList<DocumentWrite> writes) {
    QJsonArray encoded;
    for (const DocumentWrite& write : writes) {
        encoded.append(encodeWrite(*m_state, write));
    }
    co_await sendCommit(m_state, encoded);
}

Task<QString> RemoteDocumentDatabase::addDocument(QString collectionPath, DocumentFields fields) {
    documentpath::collectionSegments(collectionPath);
    const QString id = newDocumentId();
    QJsonObject write = encodeWrite(
        *m_state, DocumentWrite::set(collectionPath + QLatin1Char('/') + id, std::move(fields)));
    write.insert(QStringLiteral("currentDocument"), QJsonObject{{QStringLiteral("exists"), false}});
    QJsonArray writes;
    writes.append(write);
    co_await sendCommit(m_state, writes);
    co_return id;
}

std::shared_ptr<ListenerRegistration>
RemoteDocumentDatabase::listenToDocument(QString path, DocumentListener listener) {
    auto entry = std::make_shared<Listener>();
    entry->document = true;
    entry->path = std::move(path);
    entry->onDocument = std::move(listener);
    entry->interval = m_state->options.pollSeconds;
    const quint64 id = m_state->nextListener++;
    m_state->listeners[id] = entry;
    std::weak_ptr<State> weak = m_state;
    m_state->scheduler.post([weak, id] {
        if (auto state = weak.lock()) {
            state->poll(id);
        }
    });
    return std::make_shared<ListenerRegistration>([weak, id] {
        if (auto state = weak.lock()) {
            const auto it = state->listeners.find(id);
            if (it != state->listeners.end()) {
                if (it->second->timer) {
                    state->scheduler.cancel(it->second->timer);
                }
                state->listeners.erase(it);
            }
        }
    });
}

std::shared_ptr<ListenerRegistration>
RemoteDocumentDatabase::listenToCollection(QString collectionPath, CollectionListener listener) {
    auto entry = std::make_shared<Listener>();
    entry->path = std::move(collectionPath);
    entry->onCollection = std::move(listener);
    entry->interval = m_state->options.pollSeconds;
    const quint64 id = m_state->nextListener++;
    m_state->listeners[id] = entry;
    std::weak_ptr<State> weak = m_state;
    m_state->scheduler.post([weak, id] {
        if (auto state = weak.lock()) {
            state->poll(id);
        }
    });
    return std::make_shared<ListenerRegistration>([weak, id] {
        if (auto state = weak.lock()) {
            const auto it = state->listeners.find(id);
            if (it != state->listeners.end()) {
                if (it->second->timer) {
                    state->scheduler.cancel(it->second->timer);
                }
                state->listeners.erase(it);
            }
        }
    });
}

} // namespace penwick
