#include "platform/ai/TemplateModel.h"

#include <QHostAddress>

namespace penwick {

namespace {
const QString kDomain = QStringLiteral("com.vantu.penwick.ai.backend");
} // namespace

QString AIRecipient::describe() const {
    if (host.isEmpty()) {
        return {};
    }
    if (onThisComputer) {
        return QStringLiteral("a model on this computer (%1)").arg(host);
    }
    return host;
}

AIRecipient AIRecipient::of(const QUrl& endpoint) {
    if (!endpoint.isValid() || endpoint.host().isEmpty()) {
        return {};
    }
    AIRecipient recipient;
    recipient.host = endpoint.host();
    const int defaultPort = endpoint.scheme() == QStringLiteral("https") ? 443 : 80;
    if (endpoint.port() != -1 && endpoint.port() != defaultPort) {
        recipient.host += u':' + QString::number(endpoint.port());
    }
    recipient.onThisComputer = isLoopbackEndpoint(endpoint);
    return recipient;
}

TemplateModelError::TemplateModelError(Kind kind, QString message, int httpStatus,
                                       std::optional<double> retryAfter)
    : Error(kDomain, static_cast<int>(kind), std::move(message)), m_kind(kind),
      m_httpStatus(httpStatus), m_retryAfter(retryAfter) {}

QString TemplateModelError::notConfiguredMessage() {
    return QStringLiteral(
        "AI is not set up. Choose an AI provider in Settings → Tools → AI provider, or start "
        "Penwick with "
        "PENWICK_AI_BASE_URL and PENWICK_AI_MODEL set (for example to a local Ollama server).");
}

Task<TemplateResponse> UnconfiguredTemplateModel::generate(TemplateRequest, CancellationToken) {
    throw TemplateModelError(TemplateModelError::Kind::notConfigured,
                             TemplateModelError::notConfiguredMessage());
    co_return {};
}

bool isLoopbackEndpoint(const QUrl& url) {
    const QString host = url.host().toLower();
    if (host == QStringLiteral("localhost") || host.endsWith(QStringLiteral(".localhost"))) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace penwick
