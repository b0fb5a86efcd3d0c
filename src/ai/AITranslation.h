#pragma once

#include "foundation/Task.h"
#include "translation/TranslationService.h"

namespace penwick {

class AIService;

// The AI service's translate feature as the translation service's translator: marker text and
// a target language's name to translated marker text. Holds the AI service weakly; once it is
// gone every call fails with generationFailed.
AITextTranslator aiTextTranslator(AIService& service);

// Runs the AI translation of `source` into `targetLanguage` on `translation`, through `ai`.
// Never throws; the outcome is in the translation service's status and last result.
Task<> translateWithAI(TranslationService& translation, TranslationSource source,
                       QString targetLanguage, AIService& ai);

} // namespace penwick
