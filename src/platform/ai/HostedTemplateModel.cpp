#include "platform/ai/HostedTemplateModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace penwick {

namespace {
using Kind = TemplateModelError::Kind;
} // namespace

HostedTemplateModel::HostedTemplateModel(Config config, Scheduler& scheduler)
    : m_config(std::move(config)), m_http(std::make_shared<BackendHttpClient>(scheduler)) {}

QUrl HostedTemplateModel::runURL(const QString& templateID) const {
    QUrl url = m_config.endpoint;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/')) {
        path.chop(1);
    }
    path += QStringLiteral("/templates/") +
            QString::fromLatin1(QUrl::toPercentEncoding(templateID)) + QStringLiteral(":generate");
    url.setPath(path, QUrl::StrictMode);
    return url;
}

Task<TemplateResponse> HostedTemplateModel::generate(TemplateRequest request,
                                                     CancellationToken token) {
    const AIRecipient to = recipient();
    // Kept alive by this frame: the model may be replaced while the run is under way.
    const std::shared_ptr<BackendHttpClient> http = m_http;
    const QUrl url = runURL(request.templateID);
    const std::optional<QString> key = co_await m_config.apiKey();
    if (!key || key->isEmpty()) {
        throw TemplateModelError(Kind::notConfigured,
                                 QStringLiteral("No API key is stored for the AI provider at %1. "
                                                "Add it in Settings → Tools → AI provider, or set "
                                                "PENWICK_AI_API_KEY.")
                                     .arg(to.host));
    }
    const QList<QPair<QByteArray, QByteArray>> headers =
        BackendHttpClient::bearerHeaders(key, url, to);
    QJsonObject inputs;
    for (auto it = request.variables.cbegin(); it != request.variables.cend(); ++it) {
        inputs.insert(it.key(), it.value());
    }
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("inputs"), inputs}})
                                .toJson(QJsonDocument::Compact);
    const BackendHttpAnswer answer =
        co_await http->postJson(url, headers, body, request.timeoutSeconds, to, token);
    if (answer.status < 200 || answer.status >= 300) {
        throw BackendHttpClient::errorForStatus(answer, to, key);
    }
    co_return parseResponse(answer.body, to);
}

TemplateResponse HostedTemplateModel::parseResponse(const QByteArray& body,
                                                    const AIRecipient& recipient) {
    const QJsonObject root = BackendHttpClient::answerObject(body, recipient);
    TemplateResponse response;
    const QJsonArray candidates = root.value(QStringLiteral("candidates")).toArray();
    if (!candidates.isEmpty()) {
        const QJsonArray parts = candidates.first()
                                     .toObject()
                                     .value(QStringLiteral("content"))
                                     .toObject()
                                     .value(QStringLiteral("parts"))
                                     .toArray();
        for (const QJsonValue& part : parts) {
            const QJsonValue text = part.toObject().value(QStringLiteral("text"));
            if (text.isString()) {
                response.text = response.text.value_or(QString()) + text.toString();
            }
        }
    }
    const QJsonObject usage = root.value(QStringLiteral("usageMetadata")).toObject();
    response.promptTokenCount = usage.value(QStringLiteral("promptTokenCount")).toInteger();
    response.candidatesTokenCount = usage.value(QStringLiteral("candidatesTokenCount")).toInteger();
    return response;
}

} // namespace penwick
