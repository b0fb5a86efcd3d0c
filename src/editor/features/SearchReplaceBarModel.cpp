#include "editor/features/SearchReplaceBarModel.h"

#include "editor/core/EditorContext.h"
#include "editor/features/SearchReplaceExtension.h"

namespace penwick {

SearchReplaceBarModel::SearchReplaceBarModel(EditorContext& context, QObject* parent)
    : QObject(parent), m_context(&context), m_search(context.extension<SearchReplaceExtension>()) {
    m_counterText.setBinding([this] {
        if (m_matchCount.value() >= 1)
            return QStringLiteral("%1/%2")
                .arg(m_currentMatch.value() + 1)
                .arg(m_matchCount.value());
        return m_searchQuery.value().isEmpty() ? QString() : QStringLiteral("0 results");
    });
    if (!m_search)
        return;
    QPointer<SearchReplaceBarModel> self(this);
    m_search->onToggleSearch = [self](bool open) {
        if (self)
            self->searchToggled(open);
    };
    m_search->onMatchesChanged = [self] {
        if (self)
            self->readMatches();
    };
    m_isOpen = m_search->isActive();
    readMatches();
}

SearchReplaceBarModel::~SearchReplaceBarModel() {
    if (m_search) {
        m_search->onToggleSearch = nullptr;
        m_search->onMatchesChanged = nullptr;
    }
}

void SearchReplaceBarModel::searchToggled(bool open) {
    m_isOpen = open;
    if (open)
        return;
    setSearchQuery(QString());
    setReplaceQuery(QString());
    m_showReplace = false;
}

void SearchReplaceBarModel::readMatches() {
    if (!m_search)
        return;
    m_matchCount = int(m_search->matchRanges().size());
    m_currentMatch = m_search->currentMatchIndex();
}

void SearchReplaceBarModel::setSearchQuery(const QString& query) {
    // The extension may have been emptied by Escape while this still held the old text.
    const bool same =
        query == m_searchQuery.value() && (!m_search || m_search->searchQuery == query);
    m_searchQuery = query;
    if (same || !m_search || !m_context)
        return;
    m_search->searchQuery = query;
    m_search->updateMatches(*m_context);
}

void SearchReplaceBarModel::setReplaceQuery(const QString& query) {
    m_replaceQuery = query;
    if (m_search)
        m_search->replaceQuery = query;
}

void SearchReplaceBarModel::findNext() {
    if (m_search && m_context)
        m_search->findNext(*m_context);
}

void SearchReplaceBarModel::findPrevious() {
    if (m_search && m_context)
        m_search->findPrevious(*m_context);
}

void SearchReplaceBarModel::replaceCurrent() {
    if (m_search && m_context)
        m_search->replaceCurrent(*m_context);
}

void SearchReplaceBarModel::replaceAll() {
    if (m_search && m_context)
        m_search->replaceAll(*m_context);
}

void SearchReplaceBarModel::dismiss() {
    if (m_search && m_context)
        m_context->executeCommand(QStringLiteral("toggleSearch"));
}

bool SearchReplaceBarModel::dispatchKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    return m_search && m_context && m_context->dispatchKey(qtKey, modifiers);
}

} // namespace penwick
