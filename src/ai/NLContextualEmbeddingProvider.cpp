#include "ai/NLContextualEmbeddingProvider.h"

#include "platform/store/StoreError.h"

namespace penwick {

NLContextualEmbeddingProviderError::NLContextualEmbeddingProviderError(Kind kind,
                                                                       QString scriptCode)
    : Error(QStringLiteral("NLContextualEmbeddingProviderError"), kind,
            QStringLiteral("The on-device text model could not process this text.")),
      m_scriptCode(std::move(scriptCode)) {}

NLContextualEmbeddingProviderError
NLContextualEmbeddingProviderError::makeAssetsUnavailable(const QString& scriptCode) {
    return {assetsUnavailable, scriptCode};
}

NLContextualEmbeddingProviderError
NLContextualEmbeddingProviderError::makeEmbeddingFailed(const QString& scriptCode) {
    return {embeddingFailed, scriptCode};
}

NLContextualEmbeddingProviderError NLContextualEmbeddingProviderError::makeEmptyResult() {
    return {emptyResult, QString()};
}

QString NLContextualEmbeddingProviderError::description() const {
    switch (kind()) {
    case assetsUnavailable:
        return QStringLiteral("assetsUnavailable(scriptCode: %1)").arg(m_scriptCode);
    case embeddingFailed:
        return QStringLiteral("embeddingFailed(scriptCode: %1)").arg(m_scriptCode);
    case emptyResult:
        return QStringLiteral("emptyResult");
    }
    return QStringLiteral("unknown");
}

QString embeddingErrorDescription(const std::exception& error) {
    if (const auto* provider = dynamic_cast<const NLContextualEmbeddingProviderError*>(&error)) {
        return provider->description();
    }
    if (const auto* store = dynamic_cast<const StoreError*>(&error)) {
        return store->detail().isEmpty() ? store->message() : store->detail();
    }
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        return QStringLiteral("%1(%2): %3").arg(own->domain()).arg(own->code()).arg(own->message());
    }
    return QString::fromUtf8(error.what());
}

Task<NLContextualEmbeddingProvider::ScriptedVector>
NLContextualEmbeddingProvider::embedInDominantScript(QString text, QString fallbackLanguage) {
    ScriptedVector out;
    out.language = detectDominantLanguage(text).value_or(std::move(fallbackLanguage));
    out.script = TemplateEmbeddingScripts::forLanguageOrLatin(out.language);
    out.vector = co_await embed(std::move(text), out.script);
    co_return out;
}

} // namespace penwick
