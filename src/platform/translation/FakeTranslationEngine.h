#pragma once

#include "platform/translation/TranslationEngine.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace penwick {

// An in-memory engine for tests. Installed pairs translate word by word through a dictionary
// (matched ignoring case, the first letter's case kept); unknown words, markers, tokens, spaces
// and punctuation pass unchanged, so formatting stays on its words. A responder, when set, answers
// in its place, for scripted and damaged answers. Pairs not installed fail like a real engine.
class FakeTranslationEngine final : public TranslationEngine {
public:
    using Responder = std::function<QString(const QString& text, const LanguagePair& pair)>;

    // Pairs match by base language ("en" → "es" serves "en-US" → "es-ES").
    void install(const QString& sourceBase, const QString& targetBase,
                 QHash<QString, QString> dictionary = {});
    // Known to a package that is not installed: status supported, translate fails notInstalled.
    void offer(const QString& sourceBase, const QString& targetBase, const QString& packageName);
    void setResponder(Responder responder);
    // Every translate() throws this until cleared.
    void failWith(std::optional<TranslationEngineError> error);

    PairStatus status(const LanguagePair& pair) const override;
    QString packageName(const LanguagePair& pair) const override;
    QString translate(const QString& text, const LanguagePair& pair) override;

    // The texts translate() was given, oldest first.
    QStringList requests() const;

private:
    struct Entry {
        QString source;
        QString target;
        bool installed = false;
        QString package;
        QHash<QString, QString> dictionary;
    };
    const Entry* find(const LanguagePair& pair) const;

    mutable std::mutex m_mutex;
    QList<Entry> m_entries;
    Responder m_responder;
    std::optional<TranslationEngineError> m_failure;
    QStringList m_requests;
};

} // namespace penwick
