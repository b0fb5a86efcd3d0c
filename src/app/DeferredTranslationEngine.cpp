#include "app/DeferredTranslationEngine.h"

#include "translation/TranslationAssembly.h"

namespace penwick {

DeferredTranslationEngine::DeferredTranslationEngine(Factory factory)
    : m_factory(factory ? std::move(factory) : Factory(makeDeviceTranslationEngine)) {}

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
