#pragma once

#include "LoopbackJsonServer.h"

#include <QJsonArray>
#include <QStringList>

namespace penwick::test {

// Behaves like an OpenAI-compatible chat-completions server (as Ollama, llama.cpp's server and
// vLLM answer): POST /v1/chat/completions with a JSON body; unknown models, bad bodies and a
// wrong key answered with JSON errors; "stream": true answered as server-sent events, which a
// client that wants one JSON answer cannot read.
class FakeChatServer {
public:
    using Reply = LoopbackJsonServer::Reply;
    // The answer to one well-formed request, or none to hold it (a slow answer).
    using Answer = std::function<std::optional<Reply>(const QJsonObject& request)>;

    FakeChatServer() : m_server([this](const auto& request) { return handle(request); }) {}

    QString baseURL() const { return m_server.base() + QStringLiteral("/v1"); }
    LoopbackJsonServer& server() { return m_server; }
    const QList<LoopbackJsonServer::Request>& requests() const { return m_server.requests(); }

    QStringList models{QStringLiteral("llama3.2")};
    // When set, requests must carry "Authorization: Bearer <key>".
    QString requiredKey;
    Answer answer = [](const QJsonObject&) { return completion(QStringLiteral("OK")); };

    static Reply completion(const QString& text, int promptTokens = 12, int completionTokens = 3) {
        const QJsonObject body{
            {"id", "chatcmpl-1"},
            {"object", "chat.completion"},
            {"model", "llama3.2"},
            {"choices", QJsonArray{QJsonObject{
                            {"index", 0},
                            {"message", QJsonObject{{"role", "assistant"}, {"content", text}}},
                            {"finish_reason", "stop"}}}},
            {"usage", QJsonObject{{"prompt_tokens", promptTokens},
                                  {"completion_tokens", completionTokens},
                                  {"total_tokens", promptTokens + completionTokens}}}};
        return {200, QJsonDocument(body).toJson(QJsonDocument::Compact)};
    }
    static Reply error(int status, const QString& message, const QString& type = "api_error") {
        const QJsonObject body{
            {"error", QJsonObject{{"message", message}, {"type", type}, {"code", QJsonValue()}}}};
        return {status, QJsonDocument(body).toJson(QJsonDocument::Compact)};
    }
    static Reply rateLimited(const QByteArray& retryAfter) {
        Reply reply = error(429, "Rate limit reached for requests", "rate_limit_exceeded");
        reply.headers.append({QByteArray("Retry-After"), retryAfter});
        return reply;
    }

    // The user message's text of a request (its text parts joined when it has parts).
    static QString userText(const QJsonObject& request) {
        for (const QJsonValue& message : request.value("messages").toArray()) {
            const QJsonObject m = message.toObject();
            if (m.value("role").toString() != "user") {
                continue;
            }
            if (m.value("content").isString()) {
                return m.value("content").toString();
            }
            QString text;
            for (const QJsonValue& part : m.value("content").toArray()) {
                text += part.toObject().value("text").toString();
            }
            return text;
        }
        return {};
    }

private:
    std::optional<Reply> handle(const LoopbackJsonServer::Request& request) {
        if (request.method != "POST" || request.path != "/v1/chat/completions") {
            return error(404, "404 page not found");
        }
        if (!requiredKey.isEmpty() &&
            request.headers.value("authorization") != "Bearer " + requiredKey.toUtf8()) {
            // As providers do, the key sent is quoted back.
            return error(401,
                         "Incorrect API key provided: " +
                             QString::fromUtf8(request.headers.value("authorization").mid(7)) +
                             ". You can find your API key at https://platform.example/keys.",
                         "invalid_request_error");
        }
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &parse);
        if (parse.error != QJsonParseError::NoError || !document.isObject()) {
            return error(400, "invalid character in request body");
        }
        const QJsonObject body = document.object();
        if (!models.contains(body.value("model").toString())) {
            return error(404, QStringLiteral("model \"%1\" not found, try pulling it first")
                                  .arg(body.value("model").toString()));
        }
        const QJsonArray messages = body.value("messages").toArray();
        if (messages.isEmpty()) {
            return error(400, "messages must not be empty", "invalid_request_error");
        }
        for (const QJsonValue& message : messages) {
            const QJsonObject m = message.toObject();
            if (!m.value("role").isString() ||
                !(m.value("content").isString() || m.value("content").isArray())) {
                return error(400, "invalid message", "invalid_request_error");
            }
        }
        // Servers stream unless told not to.
        if (body.value("stream").toBool(true)) {
            return Reply{200,
                         "data: {\"choices\":[{\"delta\":{\"content\":\"OK\"}}]}\n\n"
                         "data: [DONE]\n\n",
                         "text/event-stream"};
        }
        return answer(body);
    }

    LoopbackJsonServer m_server;
};

} // namespace penwick::test
