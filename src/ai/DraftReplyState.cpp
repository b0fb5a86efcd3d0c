#include "ai/DraftReplyState.h"

namespace penwick {

DraftReplyState::DraftReplyState(QObject* parent) : QObject(parent) {}

DraftReplyState::~DraftReplyState() = default;

void DraftReplyState::setPlaceholderValue(const QString& name, const QString& value) {
    if (m_placeholderValues.value(name) == value && m_placeholderValues.contains(name)) {
        return;
    }
    m_placeholderValues.insert(name, value);
    Q_EMIT placeholderValuesChanged();
}

void DraftReplyState::setReady(QList<DraftReplyDraft> drafts, QStringList placeholders,
                               bool secondLanguageFailed) {
    m_drafts = std::move(drafts);
    Q_EMIT draftsChanged();
    m_placeholders = placeholders;
    m_secondLanguageFailed = secondLanguageFailed;
    QMap<QString, QString> kept;
    for (auto it = m_placeholderValues.cbegin(); it != m_placeholderValues.cend(); ++it) {
        if (placeholders.contains(it.key())) {
            kept.insert(it.key(), it.value());
        }
    }
    if (kept != m_placeholderValues) {
        m_placeholderValues = std::move(kept);
        Q_EMIT placeholderValuesChanged();
    }
    setStatus(DraftReplyStatus::ready());
}

} // namespace penwick
