#include "app/DeferredTranslationEngine.h"

#include "logging/Log.h"
#include "platform/translation/ApertiumEngine.h"

namespace penwick {

namespace {

std::shared_ptr<TranslationEngine> makeApertium() {
    auto apertium = std::make_shared<ApertiumEngine>();
    Log::info(Log::Category::translation, QStringLiteral("On-device translation engine ready"),
              {{QStringLiteral("engine"), QStringLiteral("apertium")},
               {QStringLiteral("modes"), apertium->installedModes().join(u',')}});
    return apertium;
}

} // namespace

DeferredTranslationEngine::DeferredTranslationEngine(Factory factory)
    : m_factory(factory ? std::move(factory) : Factory(makeApertium)) {}

DeferredTranslationEngine::~DeferredTranslationEngine() = default;

void DeferredTranslationEngine::load() const {
    std::call_once(m_made, [this] {
        m_engine = std::exchange(m_factory, {})();
        m_loaded = true;
    });
}

bool DeferredTranslationEngine::isLoaded() const {
    return m_loaded;
}

TranslationEngine& DeferredTranslationEngine::engine() const {
    load();
    return *m_engine;
}

PairStatus DeferredTranslationEngine::status(const LanguagePair& pair) const {
    return engine().status(pair);
}

QString DeferredTranslationEngine::packageName(const LanguagePair& pair) const {
    return engine().packageName(pair);
}

QString DeferredTranslationEngine::translate(const QString& text, const LanguagePair& pair) {
    return engine().translate(text, pair);
}

} // namespace penwick
