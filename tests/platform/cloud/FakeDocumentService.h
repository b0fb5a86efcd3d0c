#pragma once

// The hosted document database's REST API on loopback, as its documentation describes it (GET of
// a document, commit with update masks, preconditions and field transforms, runQuery over one
// collection, the documented error bodies), kept in an embedded database so a test can read and
// write the same documents directly. Every request must carry an ID token the fake identity
// service issued and that has not expired, or it gets 401 UNAUTHENTICATED. `intercept` answers
// before the service when it returns a reply.

#include "FakeIdentityService.h"
#include "platform/cloud/DocumentValueJson.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "support/LoopbackHttpServer.h"

#include <QJsonArray>

namespace penwick::test {

class FakeDocumentService {
public:
    static inline const QString kProject = QStringLiteral("test-project");
    using Intercept = FakeIdentityService::Intercept;

    FakeDocumentService(LocalDocumentDatabase& store, FakeIdentityService& identity)
        : m_store(store), m_identity(identity),
          server([this](const LoopbackHttpServer::Request& r) { return handle(r); },
                 LoopbackHttpServer::Connection::keepAlive) {}

    QUrl endpoint() const { return QUrl(server.base()); }
    Intercept intercept;

private:
    QString root() const {
        return QStringLiteral("projects/%1/databases/(default)/documents").arg(kProject);
    }
    static LoopbackHttpServer::Reply error(int code, const char* status, const QString& message) {
        return LoopbackHttpServer::Reply::json(
            code,
            {{"error", QJsonObject{{"code", code}, {"message", message}, {"status", status}}}});
    }
    QJsonObject documentJson(const DocumentSnapshot& snapshot) const {
        const QString stamp =
            documentjson::formatTimestamp(QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));
        return {{"name", root() + QLatin1Char('/') + snapshot.path},
                {"fields", documentjson::encodeFields(snapshot.data)},
                {"createTime", stamp},
                {"updateTime", stamp}};
    }

    std::optional<DocumentWrite> decodeWrite(const QJsonObject& write, bool& mustNotExist,
                                             QString& path) const {
        const QString prefix = root() + QLatin1Char('/');
        if (write.contains("delete")) {
            path = write.value("delete").toString().mid(prefix.size());
            return DocumentWrite::remove(path);
        }
        const QJsonObject update = write.value("update").toObject();
        path = update.value("name").toString().mid(prefix.size());
        DocumentFields fields = documentjson::decodeFields(update.value("fields"));
        for (const QJsonValue& value : write.value("updateTransforms").toArray()) {
            const QJsonObject transform = value.toObject();
            const auto name = documentjson::fieldName(transform.value("fieldPath").toString());
            if (!name) {
                return std::nullopt;
            }
            if (transform.value("setToServerValue").toString() == "REQUEST_TIME") {
                fields.insert(*name, fields::serverTimestamp());
            } else if (transform.contains("increment")) {
                const FieldValue by = documentjson::decodeValue(transform.value("increment"));
                fields.insert(*name, fields::increment(by.toInteger()));
            } else {
                return std::nullopt;
            }
        }
        const QJsonObject precondition = write.value("currentDocument").toObject();
        mustNotExist = precondition.contains("exists") && !precondition.value("exists").toBool();
        const bool mustExist = precondition.value("exists").toBool();
        if (!write.contains("updateMask")) {
            return DocumentWrite::set(path, fields);
        }
        for (const QJsonValue& masked :
             write.value("updateMask").toObject().value("fieldPaths").toArray()) {
            if (!documentjson::fieldName(masked.toString())) {
                return std::nullopt;
            }
        }
        return mustExist ? DocumentWrite::update(path, fields)
                         : DocumentWrite::set(path, fields, true);
    }

    LoopbackHttpServer::Reply handle(const LoopbackHttpServer::Request& request) {
        if (intercept) {
            if (auto reply = intercept(request)) {
                return *reply;
            }
        }
        const QByteArray authorization = request.headers.value("authorization");
        if (!authorization.startsWith("Bearer ") ||
            !m_identity.uidForIdToken(QString::fromUtf8(authorization.mid(7)))) {
            return error(401, "UNAUTHENTICATED", "Request had invalid authentication credentials.");
        }
        const QString path = QUrl::fromPercentEncoding(request.path());
        const QString prefix = QStringLiteral("/v1/") + root();
        if (!path.startsWith(prefix)) {
            return error(404, "NOT_FOUND", "No such database.");
        }
        const QString rest = path.mid(prefix.size());
        try {
            if (request.method == "GET" && rest.startsWith(QLatin1Char('/'))) {
                const DocumentSnapshot snapshot = m_store.readDocument(rest.mid(1));
                if (!snapshot.exists) {
                    return error(404, "NOT_FOUND", "Document \"" + path + "\" not found.");
                }
                return LoopbackHttpServer::Reply::json(200, documentJson(snapshot));
            }
            if (request.method == "POST" && rest == QLatin1String(":commit")) {
                return commit(request.json());
            }
            if (request.method == "POST" && rest.endsWith(QLatin1String(":runQuery"))) {
                QString parent = rest.chopped(QStringLiteral(":runQuery").size());
                if (parent.startsWith(QLatin1Char('/'))) {
                    parent = parent.mid(1) + QLatin1Char('/');
                }
                const QJsonArray from =
                    request.json().value("structuredQuery").toObject().value("from").toArray();
                const QString collection =
                    parent + from.at(0).toObject().value("collectionId").toString();
                QJsonArray out;
                for (const DocumentSnapshot& snapshot : m_store.readCollection(collection)) {
                    out.append(QJsonObject{{"document", documentJson(snapshot)},
                                           {"readTime", "2026-01-05T09:00:00.000001Z"}});
                }
                if (out.isEmpty()) {
                    out.append(QJsonObject{{"readTime", "2026-01-05T09:00:00.000001Z"}});
                }
                return LoopbackHttpServer::Reply::jsonArray(QJsonDocument(out));
            }
        } catch (const DocumentDatabaseError& failure) {
            return error(failure.errorCode() == DocumentDatabaseError::NotFound ? 404 : 400,
                         failure.errorCode() == DocumentDatabaseError::NotFound
                             ? "NOT_FOUND"
                             : "INVALID_ARGUMENT",
                         failure.userMessage());
        }
        return error(404, "NOT_FOUND", "No such method.");
    }

    LoopbackHttpServer::Reply commit(const QJsonObject& body) {
        QList<DocumentWrite> writes;
        QJsonArray results;
        for (const QJsonValue& value : body.value("writes").toArray()) {
            bool mustNotExist = false;
            QString path;
            const auto write = decodeWrite(value.toObject(), mustNotExist, path);
            if (!write) {
                return error(400, "INVALID_ARGUMENT", "A write cannot be read.");
            }
            if (mustNotExist && m_store.readDocument(path).exists) {
                return error(409, "ALREADY_EXISTS", "Document already exists: " + path);
            }
            writes.append(*write);
            results.append(QJsonObject{{"updateTime", "2026-01-05T09:00:00.000001Z"}});
        }
        m_store.commitWrites(writes);
        ++m_commits;
        return LoopbackHttpServer::Reply::json(
            200, {{"writeResults", results}, {"commitTime", "2026-01-05T09:00:00.000001Z"}});
    }

    LocalDocumentDatabase& m_store;
    FakeIdentityService& m_identity;
    int m_commits = 0;

public:
    int commitCount() const { return m_commits; }
    LoopbackHttpServer server;
};

} // namespace penwick::test
