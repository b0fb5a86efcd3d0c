#pragma once

#include "support/LoopbackHttpServer.h"

#include <QJsonArray>
#include <QUrl>

namespace penwick::test {

// A hosted prompt-template gateway on loopback: POST
// /v1/projects/demo/templates/<id>:generate with {"inputs": {...}} and a bearer key, answered in
// the generate-content shape or with {"error": {"code", "message", "status"}}.
class FakeTemplateGateway {
public:
    using Reply = LoopbackHttpServer::Reply;
    // The answer for a template id and its inputs, or none to hold the request.
    using Answer =
        std::function<std::optional<Reply>(const QString& templateID, const QJsonObject& inputs)>;

    FakeTemplateGateway() : m_server([this](const auto& request) { return handle(request); }) {}

    QString endpoint() const { return m_server.base() + QStringLiteral("/v1/projects/demo"); }
    LoopbackHttpServer& server() { return m_server; }
    const QList<LoopbackHttpServer::Request>& requests() const { return m_server.requests(); }

    QString key = QStringLiteral("gateway-secret");
    Answer answer = [](const QString&, const QJsonObject&) { return generated("OK"); };

    static Reply generated(const QString& text, int promptTokens = 20, int candidateTokens = 4) {
        const QJsonObject body{
            {"candidates",
             QJsonArray{QJsonObject{
                 {"content", QJsonObject{{"role", "model"},
                                         {"parts", QJsonArray{QJsonObject{{"text", text}}}}}},
                 {"finishReason", "STOP"}}}},
            {"usageMetadata", QJsonObject{{"promptTokenCount", promptTokens},
                                          {"candidatesTokenCount", candidateTokens},
                                          {"totalTokenCount", promptTokens + candidateTokens}}}};
        return {.status = 200, .body = QJsonDocument(body).toJson(QJsonDocument::Compact)};
    }
    static Reply error(int status, const QString& message, const QString& code) {
        const QJsonObject body{
            {"error", QJsonObject{{"code", status}, {"message", message}, {"status", code}}}};
        return {.status = status, .body = QJsonDocument(body).toJson(QJsonDocument::Compact)};
    }

    // The template id of a request's path, decoded.
    static QString templateIDOf(const QByteArray& path) {
        const QByteArray prefix = "/v1/projects/demo/templates/";
        const QByteArray suffix = ":generate";
        if (!path.startsWith(prefix) || !path.endsWith(suffix)) {
            return {};
        }
        const QByteArray segment =
            path.mid(prefix.size(), path.size() - prefix.size() - suffix.size());
        return segment.contains('/') ? QString() : QUrl::fromPercentEncoding(segment);
    }

private:
    std::optional<Reply> handle(const LoopbackHttpServer::Request& request) {
        const QString id = templateIDOf(request.target);
        if (request.method != "POST" || id.isEmpty()) {
            return error(404, "Requested entity was not found.", "NOT_FOUND");
        }
        if (request.headers.value("authorization") != "Bearer " + key.toUtf8()) {
            return error(401, "API key not valid. Please pass a valid API key.", "UNAUTHENTICATED");
        }
        const QJsonObject body = request.json();
        if (!body.value("inputs").isObject()) {
            return error(400, "Invalid JSON payload received.", "INVALID_ARGUMENT");
        }
        return answer(id, body.value("inputs").toObject());
    }

    LoopbackHttpServer m_server;
};

} // namespace penwick::test
