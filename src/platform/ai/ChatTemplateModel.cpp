#include "platform/ai/ChatTemplateModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace penwick {

ChatTemplateModel::ChatTemplateModel(Config config, Scheduler& scheduler)
    : m_config(std::move(config)), m_http(std::make_shared<BackendHttpClient>(scheduler)) {}

QUrl ChatTemplateModel::completionsURL() const {
    QUrl url = m_config.baseURL;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    url.setPath(path + QStringLiteral("/chat/completions"), QUrl::StrictMode);
    return url;
}

Task<TemplateResponse> ChatTemplateModel::generate(TemplateRequest request,
                                                   CancellationToken token) {
    const AIRecipient to = recipient();
    const std::shared_ptr<BackendHttpClient> http = m_http;
    const QUrl url = completionsURL();
    const QString model = m_config.model;
    // Filled before anything leaves: a missing template or input fails here, at once.
    const QJsonArray messages =
        m_config.library->find(request.templateID)->render(request.variables);
    const std::optional<QString> key = co_await m_config.apiKey();

    const QList<QPair<QByteArray, QByteArray>> headers =
        BackendHttpClient::bearerHeaders(key, url, to);
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("model"), model},
                                                      {QStringLiteral("messages"), messages},
                                                      {QStringLiteral("stream"), false}})
                                .toJson(QJsonDocument::Compact);
    const BackendHttpAnswer answer =
        co_await http->postJson(url, headers, body, request.timeoutSeconds, to, token);
    if (answer.status < 200 || answer.status >= 300) {
        throw BackendHttpClient::errorForStatus(answer, to, key);
    }
    co_return parseResponse(answer.body, to);
}

TemplateResponse ChatTemplateModel::parseResponse(const QByteArray& body,
                                                  const AIRecipient& recipient) {
    const QJsonObject root = BackendHttpClient::answerObject(body, recipient);
    TemplateResponse response;
    const QJsonArray choices = root.value(QStringLiteral("choices")).toArray();
    if (!choices.isEmpty()) {
        const QJsonValue content = choices.first()
                                       .toObject()
                                       .value(QStringLiteral("message"))
                                       .toObject()
                                       .value(QStringLiteral("content"));
        if (content.isString()) {
            response.text = content.toString();
        } else if (content.isArray()) {
            // Some servers answer with content parts, as requests may be sent.
            for (const QJsonValue& part : content.toArray()) {
                const QJsonValue text = part.toObject().value(QStringLiteral("text"));
                if (text.isString()) {
                    response.text = response.text.value_or(QString()) + text.toString();
                }
            }
        }
    }
    if (response.text) {
        response.text = cleanAnswer(*response.text);
    }
    const QJsonObject usage = root.value(QStringLiteral("usage")).toObject();
    response.promptTokenCount = usage.value(QStringLiteral("prompt_tokens")).toInteger();
    response.candidatesTokenCount = usage.value(QStringLiteral("completion_tokens")).toInteger();
    return response;
}

QString ChatTemplateModel::cleanAnswer(const QString& text) {
    QString out = text;
    static const QRegularExpression thinking(QStringLiteral(R"(^\s*<think>.*?</think>\s*)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch reasoning = thinking.match(out);
    if (reasoning.hasMatch()) {
        out = out.mid(reasoning.capturedEnd(0));
    }
    // One fence around the whole answer, with no other fence line inside it.
    static const QRegularExpression fence(
        QStringLiteral(R"(^\s*(`{3,})[A-Za-z0-9_-]*[ \t]*\n(.*)\n[ \t]*\1[ \t]*\s*$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch wrapped = fence.match(out);
    if (wrapped.hasMatch() && !wrapped.captured(2).contains(wrapped.captured(1))) {
        out = wrapped.captured(2);
    }
    return out;
}

} // namespace penwick
