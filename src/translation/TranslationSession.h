#pragma once

#include "foundation/Task.h"
#include "platform/translation/TranslationEngine.h"

#include <QString>

#include <memory>

namespace penwick {

class Scheduler;
class SerialWorker;

// One translation direction, ready to translate texts. prepare() fails (TranslationEngineError)
// when the pair's data is missing, naming the package to install; translate() fails the same way,
// or when the engine stops or times out.
class TranslationSession {
public:
    virtual ~TranslationSession() = default;
    virtual const LanguagePair& pair() const = 0;
    virtual Task<> prepare() = 0;
    virtual Task<QString> translate(QString text) = 0;
};

// Makes sessions and answers whether a pair can be served.
class TranslationSessionFactory {
public:
    virtual ~TranslationSessionFactory() = default;
    virtual std::shared_ptr<TranslationSession> makeSession(const LanguagePair& pair) = 0;
    virtual PairStatus status(const LanguagePair& pair) const = 0;
};

// Sessions over the on-device engine. Every translation runs on the translator's own serial
// worker, so the engine's blocking calls never hold up the main thread and run one at a time; the
// engine bounds each call with its own time limit. Sessions hold the translator weakly in spirit:
// they must not outlive it, which the assembly's order of destruction ensures.
class OnDeviceTranslator final : public TranslationSessionFactory {
public:
    OnDeviceTranslator(std::shared_ptr<TranslationEngine> engine, Scheduler& mainThread);
    ~OnDeviceTranslator() override;

    std::shared_ptr<TranslationSession> makeSession(const LanguagePair& pair) override;
    PairStatus status(const LanguagePair& pair) const override;
    QString packageName(const LanguagePair& pair) const;

    // Translates on the worker; the value or the engine's error comes back on the main thread.
    Task<QString> translate(QString text, LanguagePair pair);

    TranslationEngine& engine() const { return *m_engine; }

private:
    std::shared_ptr<TranslationEngine> m_engine;
    std::unique_ptr<SerialWorker> m_worker;
};

} // namespace penwick
