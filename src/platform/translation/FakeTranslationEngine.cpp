#include "platform/translation/FakeTranslationEngine.h"

#include <QRegularExpression>

namespace penwick {

void FakeTranslationEngine::install(const QString& sourceBase, const QString& targetBase,
                                    QHash<QString, QString> dictionary) {
    std::lock_guard lock(m_mutex);
    QHash<QString, QString> lower;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        lower.insert(it.key().toLower(), it.value());
    }
    m_entries.append({sourceBase, targetBase, true, {}, std::move(lower)});
}

void FakeTranslationEngine::offer(const QString& sourceBase, const QString& targetBase,
                                  const QString& packageName) {
    std::lock_guard lock(m_mutex);
    m_entries.append({sourceBase, targetBase, false, packageName, {}});
}

void FakeTranslationEngine::setResponder(Responder responder) {
    std::lock_guard lock(m_mutex);
    m_responder = std::move(responder);
}

void FakeTranslationEngine::failWith(std::optional<TranslationEngineError> error) {
    std::lock_guard lock(m_mutex);
    m_failure = std::move(error);
}

const FakeTranslationEngine::Entry* FakeTranslationEngine::find(const LanguagePair& pair) const {
    for (const Entry& e : m_entries) {
        if (e.source == baseLanguage(pair.source) && e.target == baseLanguage(pair.target)) {
            return &e;
        }
    }
    return nullptr;
}

PairStatus FakeTranslationEngine::status(const LanguagePair& pair) const {
    std::lock_guard lock(m_mutex);
    const Entry* e = find(pair);
    if (!e) {
        return PairStatus::unsupported;
    }
    return e->installed ? PairStatus::installed : PairStatus::supported;
}

QString FakeTranslationEngine::packageName(const LanguagePair& pair) const {
    std::lock_guard lock(m_mutex);
    const Entry* e = find(pair);
    return e ? e->package : QString();
}

QStringList FakeTranslationEngine::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QString FakeTranslationEngine::translate(const QString& text, const LanguagePair& pair) {
    Responder responder;
    QHash<QString, QString> dictionary;
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(text);
        if (m_failure) {
            throw *m_failure;
        }
        const Entry* e = find(pair);
        if (!e) {
            throw TranslationEngineError(TranslationEngineError::unsupported,
                                         QStringLiteral("No such pair in the fake engine."));
        }
        if (!e->installed) {
            throw TranslationEngineError(TranslationEngineError::notInstalled,
                                         QStringLiteral("Language pack not installed."),
                                         e->package);
        }
        responder = m_responder;
        dictionary = e->dictionary;
    }
    if (responder) {
        return responder(text, pair);
    }
    // Words are runs of letters; markers and tokens are skipped whole.
    static const QRegularExpression pieces(
        QStringLiteral("</?pw\\d+>|<(?:pwc|m|e|img|lit)\\d+/>|[\\p{L}\\p{M}]+"));
    QString out;
    qsizetype at = 0;
    auto it = pieces.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out.append(QStringView(text).mid(at, m.capturedStart(0) - at));
        const QString word = m.captured(0);
        const auto found = dictionary.constFind(word.toLower());
        if (word.startsWith(u'<') || found == dictionary.constEnd()) {
            out.append(word);
        } else {
            QString translated = *found;
            if (!translated.isEmpty() && word.at(0).isUpper()) {
                translated[0] = translated.at(0).toUpper();
            }
            out.append(translated);
        }
        at = m.capturedEnd(0);
    }
    out.append(QStringView(text).mid(at));
    return out;
}

} // namespace penwick
