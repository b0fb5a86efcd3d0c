#pragma once

#include "platform/language/LanguageRecognizer.h"

#include <QList>
#include <QString>

#include <mutex>
#include <utility>

namespace penwick {

// Tests' recogniser: the language of the first rule whose word occurs in the text, else the
// fallback (none unless set).
class FakeLanguageRecognizer final : public LanguageRecognizer {
public:
    void addRule(const QString& word, const QString& language) {
        std::lock_guard lock(m_mutex);
        m_rules.append({word, language});
    }
    void setFallback(std::optional<QString> language) {
        std::lock_guard lock(m_mutex);
        m_fallback = std::move(language);
    }

    std::optional<QString> dominantLanguage(const QString& text) const override {
        std::lock_guard lock(m_mutex);
        if (text.trimmed().isEmpty()) {
            return std::nullopt;
        }
        for (const auto& [word, language] : m_rules) {
            if (text.contains(word, Qt::CaseInsensitive)) {
                return language;
            }
        }
        return m_fallback;
    }

private:
    mutable std::mutex m_mutex;
    QList<std::pair<QString, QString>> m_rules;
    std::optional<QString> m_fallback;
};

} // namespace penwick
