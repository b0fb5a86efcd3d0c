#include "platform/translation/TranslationEngine.h"

#include <QStringList>

namespace penwick {

QString pairStatusName(PairStatus status) {
    switch (status) {
    case PairStatus::installed:
        return QStringLiteral("installed");
    case PairStatus::supported:
        return QStringLiteral("supported");
    case PairStatus::unsupported:
        break;
    }
    return QStringLiteral("unsupported");
}

QString baseLanguage(const QString& languageId) {
    const QStringList parts = languageId.split(u'-', Qt::SkipEmptyParts);
    return parts.isEmpty() ? languageId : parts.first();
}

TranslationEngineError::TranslationEngineError(Code code, QString message, QString packageName)
    : Error(QStringLiteral("TranslationEngine"), code, std::move(message)),
      m_packageName(std::move(packageName)) {}

} // namespace penwick
