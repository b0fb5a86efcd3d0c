#include "translation/TranslationSession.h"

#include "foundation/SerialWorker.h"

#include <QLocale>

namespace penwick {

namespace {

QString englishName(const QString& languageId) {
    const QLocale locale(baseLanguage(languageId));
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) {
        return languageId;
    }
    return QLocale::languageToString(locale.language());
}

class OnDeviceSession final : public TranslationSession {
public:
    OnDeviceSession(OnDeviceTranslator& translator, LanguagePair pair)
        : m_translator(translator), m_pair(std::move(pair)) {}

    const LanguagePair& pair() const override { return m_pair; }

    Task<> prepare() override {
        const PairStatus status = m_translator.status(m_pair);
        if (status == PairStatus::installed) {
            co_return;
        }
        const QString from = englishName(m_pair.source);
        const QString to = englishName(m_pair.target);
        if (status == PairStatus::supported) {
            const QString package = m_translator.packageName(m_pair);
            throw TranslationEngineError(
                TranslationEngineError::notInstalled,
                QStringLiteral("Language pack not installed. Install the package %1 to translate "
                               "from %2 to %3 on this device.")
                    .arg(package, from, to),
                package);
        }
        throw TranslationEngineError(
            TranslationEngineError::unsupported,
            QStringLiteral("On-device translation from %1 to %2 is not available.").arg(from, to));
    }

    Task<QString> translate(QString text) override {
        co_return co_await m_translator.translate(std::move(text), m_pair);
    }

private:
    OnDeviceTranslator& m_translator;
    LanguagePair m_pair;
};

} // namespace

OnDeviceTranslator::OnDeviceTranslator(std::shared_ptr<TranslationEngine> engine,
                                       Scheduler& mainThread)
    : m_engine(std::move(engine)),
      m_worker(std::make_unique<SerialWorker>(QStringLiteral("com.vantu.penwick.translation"),
                                              mainThread)) {}

OnDeviceTranslator::~OnDeviceTranslator() = default;

std::shared_ptr<TranslationSession> OnDeviceTranslator::makeSession(const LanguagePair& pair) {
    return std::make_shared<OnDeviceSession>(*this, pair);
}

PairStatus OnDeviceTranslator::status(const LanguagePair& pair) const {
    return m_engine->status(pair);
}

QString OnDeviceTranslator::packageName(const LanguagePair& pair) const {
    return m_engine->packageName(pair);
}

Task<QString> OnDeviceTranslator::translate(QString text, LanguagePair pair) {
    // Named, not a temporary of the awaiting expression: g++ 12 destroys those twice.
    auto work = [engine = m_engine, text = std::move(text), pair = std::move(pair)] {
        return engine->translate(text, pair);
    };
    co_return co_await m_worker->run(work);
}

} // namespace penwick
