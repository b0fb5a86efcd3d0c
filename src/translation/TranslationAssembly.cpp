#include "translation/TranslationAssembly.h"

#include "logging/Log.h"
#include "platform/language/LanguageIdentification.h"
#include "platform/translation/ApertiumEngine.h"
#include "translation/BackgroundTranslationBroker.h"
#include "translation/TranslationService.h"
#include "translation/TranslationSession.h"

namespace penwick {

std::shared_ptr<TranslationEngine> makeDeviceTranslationEngine() {
    auto apertium = std::make_shared<ApertiumEngine>();
    Log::info(Log::Category::translation, QStringLiteral("On-device translation engine ready"),
              {{QStringLiteral("engine"), QStringLiteral("apertium")},
               {QStringLiteral("modes"), apertium->installedModes().join(u',')}});
    return apertium;
}

namespace {

std::shared_ptr<TranslationEngine> engineOrDefault(std::shared_ptr<TranslationEngine> engine) {
    return engine ? engine : makeDeviceTranslationEngine();
}

} // namespace

TranslationAssembly::TranslationAssembly(const Collaborators& c)
    : defaults(c.defaults), engine(engineOrDefault(c.engine)),
      recognizer(c.recognizer ? c.recognizer : std::make_shared<ModuleLanguageRecognizer>()),
      translator(std::make_unique<OnDeviceTranslator>(engine, c.mainThread)),
      broker(std::make_unique<BackgroundTranslationBroker>(
          BackgroundTranslationBroker::Collaborators{c.mainThread, c.brokerTimeoutSeconds})),
      brokerHost(std::make_unique<TranslationBrokerHost>(*broker, *translator, c.mainThread)),
      templateBodyTranslator(
          std::make_unique<OnDeviceTemplateBodyTranslator>(*broker, *translator)) {}

TranslationAssembly::~TranslationAssembly() = default;

std::unique_ptr<TranslationService> TranslationAssembly::makeService() const {
    return std::make_unique<TranslationService>(
        TranslationService::Collaborators{*translator, *recognizer, defaults});
}

} // namespace penwick
