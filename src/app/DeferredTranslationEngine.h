#pragma once

#include "platform/translation/TranslationEngine.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace penwick {

// The on-device translation engine, made on its first use rather than at start: making it looks
// its language data up on disk. Callable from any thread, as the engine is.
class DeferredTranslationEngine final : public TranslationEngine {
public:
    using Factory = std::function<std::shared_ptr<TranslationEngine>()>;

    // The device's own engine (makeDeviceTranslationEngine) when no factory is given.
    explicit DeferredTranslationEngine(Factory factory = {});
    ~DeferredTranslationEngine() override;

    PairStatus status(const LanguagePair& pair) const override;
    QString packageName(const LanguagePair& pair) const override;
    QString translate(const QString& text, const LanguagePair& pair) override;

    // Makes the engine now, unless it was made already.
    void load() const;
    bool isLoaded() const;

private:
    TranslationEngine& engine() const;

    mutable Factory m_factory;
    mutable std::once_flag m_made;
    mutable std::shared_ptr<TranslationEngine> m_engine;
    mutable std::atomic<bool> m_loaded = false;
};

} // namespace penwick
