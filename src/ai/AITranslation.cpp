#include "ai/AITranslation.h"

#include "ai/AIService.h"

#include <QPointer>

namespace penwick {

namespace {

Task<QString> translateThrough(QPointer<AIService> service, QString text, QString target) {
    if (!service) {
        throw AIError::generationFailed(QStringLiteral("AI service not available"));
    }
    const AIResponse response =
        co_await service->translateOnMainActor(std::move(text), std::move(target));
    co_return response.text;
}

} // namespace

AITextTranslator aiTextTranslator(AIService& service) {
    QPointer<AIService> weak(&service);
    return [weak](QString text, QString target) {
        return translateThrough(weak, std::move(text), std::move(target));
    };
}

Task<> translateWithAI(TranslationService& translation, TranslationSource source,
                       QString targetLanguage, AIService& ai) {
    AITextTranslator translator = aiTextTranslator(ai);
    co_await translation.translate(std::move(source), std::move(targetLanguage),
                                   std::move(translator));
}

} // namespace penwick
