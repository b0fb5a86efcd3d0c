#include "editor/features/SearchReplaceExtension.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/core/TextChange.h"
#include "editor/extensions/ExtensionSupport.h"

#include <algorithm>

namespace penwick {

int SearchReplaceExtension::priority() const {
    return ExtensionPriority::searchReplace;
}

QColor SearchReplaceExtension::highlightColor() {
    return QColor::fromRgbF(1.0f, 0.92f, 0.55f, 0.6f);
}

QColor SearchReplaceExtension::currentMatchColor() {
    return QColor::fromRgbF(1.0f, 0.75f, 0.3f, 0.7f);
}

EditorCommandMap SearchReplaceExtension::commands() {
    const auto self = sharedSelf<SearchReplaceExtension>();
    using Self = SearchReplaceExtension;
    return {
        {QStringLiteral("toggleSearch"),
         ext::action<Self>(self, [](Self& me, EditorContext& c) { me.toggleSearch(c); })},
        {QStringLiteral("findNext"),
         ext::action<Self>(self, [](Self& me, EditorContext& c) { me.findNext(c); })},
        {QStringLiteral("findPrevious"),
         ext::action<Self>(self, [](Self& me, EditorContext& c) { me.findPrevious(c); })},
        {QStringLiteral("replaceNext"),
         ext::action<Self>(self, [](Self& me, EditorContext& c) { me.replaceCurrent(c); })},
        {QStringLiteral("replaceAll"),
         ext::action<Self>(self, [](Self& me, EditorContext& c) { me.replaceAll(c); })},
    };
}

QList<KeyBinding> SearchReplaceExtension::keyBindings() {
    const std::weak_ptr<SearchReplaceExtension> weak = sharedSelf<SearchReplaceExtension>();
    const auto toggle = [weak](EditorContext& context) {
        const auto self = weak.lock();
        return self && self->toggleSearch(context);
    };
    return {
        {QStringLiteral("f"), KeyModifier::Command, toggle},
        {QStringLiteral("h"), KeyModifier::Command, toggle},
        {QString(QChar(0x1B)),
         {},
         [weak](EditorContext& context) {
             const auto self = weak.lock();
             return self && self->handleEscape(context);
         }},
    };
}

bool SearchReplaceExtension::toggleSearch(EditorContext& context) {
    const bool wasActive = m_isActive;
    m_isActive = !m_isActive;
    if (onToggleSearch) {
        onToggleSearch(m_isActive);
        if (!m_isActive)
            clearHighlights(context);
    } else if (wasActive) {
        clearHighlights(context);
    }
    return true;
}

bool SearchReplaceExtension::handleEscape(EditorContext& context) {
    if (!m_isActive)
        return false;
    deactivate(context);
    return true;
}

void SearchReplaceExtension::deactivate(EditorContext& context) {
    m_isActive = false;
    searchQuery.clear();
    replaceQuery.clear();
    m_matchRanges.clear();
    m_currentMatchIndex = -1;
    clearHighlights(context);
    matchesChanged();
    if (onToggleSearch)
        onToggleSearch(false);
}

void SearchReplaceExtension::clearHighlights(EditorContext& context) {
    context.decorations().clear(DecorationKind::search);
}

bool SearchReplaceExtension::stillMatches(const QString& text, TextRange range) const {
    return range.end() <= text.size() && range.length == searchQuery.size() &&
           QStringView(text)
                   .mid(range.location, range.length)
                   .compare(searchQuery, Qt::CaseInsensitive) == 0;
}

void SearchReplaceExtension::updateMatches(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    clearHighlights(context);
    m_matchRanges.clear();
    m_currentMatchIndex = -1;
    // Inside a batch (a command replacing), the report of what changed comes when the batch
    // closes, after these matches were found on the new text: search again then instead of
    // moving them a second time.
    m_searchAfterEdit = storage->isEditing();
    if (!searchQuery.isEmpty()) {
        const QString text = storage->string();
        for (qsizetype at = text.indexOf(searchQuery, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(searchQuery, at + searchQuery.size(), Qt::CaseInsensitive)) {
            m_matchRanges.append({at, searchQuery.size()});
        }
    }
    if (m_matchRanges.isEmpty()) {
        matchesChanged();
        return;
    }
    const qsizetype caret = ext::selection(context).location;
    const auto first = std::find_if(m_matchRanges.cbegin(), m_matchRanges.cend(),
                                    [caret](TextRange r) { return r.location >= caret; });
    m_currentMatchIndex = first == m_matchRanges.cend() ? 0 : int(first - m_matchRanges.cbegin());
    selectMatch(context);
}

void SearchReplaceExtension::selectMatch(EditorContext& context) {
    if (m_currentMatchIndex < 0 || m_currentMatchIndex >= m_matchRanges.size()) {
        matchesChanged();
        return;
    }
    if (auto* storage = context.textStorage()) {
        const TextRange current = m_matchRanges.at(m_currentMatchIndex);
        if (current.end() <= storage->length())
            storage->setSelectedRange(current);
        showHighlights(context);
    }
    matchesChanged();
}

void SearchReplaceExtension::showHighlights(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const qsizetype length = storage->length();
    QList<Decoration> highlights;
    highlights.reserve(m_matchRanges.size());
    for (int i = 0; i < m_matchRanges.size(); ++i) {
        const TextRange range = m_matchRanges.at(i);
        if (range.end() > length)
            continue;
        highlights.append(
            {range, i == m_currentMatchIndex ? currentMatchColor() : highlightColor(), {}});
    }
    context.decorations().set(DecorationKind::search, highlights);
}

bool SearchReplaceExtension::findNext(EditorContext& context) {
    if (!m_matchRanges.isEmpty()) {
        m_currentMatchIndex = int((m_currentMatchIndex + 1) % m_matchRanges.size());
        selectMatch(context);
    }
    return true;
}

bool SearchReplaceExtension::findPrevious(EditorContext& context) {
    if (!m_matchRanges.isEmpty()) {
        const int from = m_currentMatchIndex < 1 ? int(m_matchRanges.size()) : m_currentMatchIndex;
        m_currentMatchIndex = from - 1;
        selectMatch(context);
    }
    return true;
}

void SearchReplaceExtension::setCurrentMatch(EditorContext& context, int index) {
    if (index < 0 || index >= m_matchRanges.size())
        return;
    m_currentMatchIndex = index;
    selectMatch(context);
}

void SearchReplaceExtension::replaceCurrent(EditorContext& context) {
    auto* view = context.textView();
    auto* storage = context.textStorage();
    if (!view || !storage || m_currentMatchIndex < 0 || m_currentMatchIndex >= m_matchRanges.size())
        return;
    const TextRange match = m_matchRanges.at(m_currentMatchIndex);
    if (!stillMatches(storage->string(), match))
        return;
    // The replacement takes the look of the text it replaces, not that of the caret.
    view->insertText(AttributedText(replaceQuery, storage->attributesAt(match.location)), match);
    updateMatches(context);
}

void SearchReplaceExtension::replaceAll(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!context.textView() || !storage || m_matchRanges.isEmpty())
        return;
    QList<TextRange> ranges = m_matchRanges;
    // From the end backwards, so each replacement leaves the ranges still to do where they are.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](TextRange a, TextRange b) { return a.location > b.location; });
    {
        UndoStep edit(context);
        if (!edit)
            return;
        const QString text = storage->string();
        for (const TextRange& range : std::as_const(ranges)) {
            if (stillMatches(text, range))
                storage->replace(range, replaceQuery);
        }
    }
    updateMatches(context);
}

void SearchReplaceExtension::onUpdate(EditorContext& context) {
    if (m_searchAfterEdit) {
        updateMatches(context);
        return;
    }
    if (m_matchRanges.isEmpty())
        return;
    const auto edited = context.lastEditedRange();
    auto* storage = context.textStorage();
    if (!edited || !storage)
        return;
    const qsizetype delta = context.lastEditDelta();
    const TextChange change = TextChange::fromReport(*edited, delta);
    const QString text = storage->string();
    const TextRange current =
        m_currentMatchIndex >= 0 ? m_matchRanges.at(m_currentMatchIndex) : TextRange{-1, 0};
    QList<TextRange> kept;
    int keptCurrent = -1;
    for (const TextRange& range : std::as_const(m_matchRanges)) {
        // A change that kept the length may be one of attributes alone; the text tells.
        const auto moved = delta != 0 ? change.follow(range) : std::optional<TextRange>(range);
        if (!moved || !stillMatches(text, *moved))
            continue;
        if (range == current)
            keptCurrent = int(kept.size());
        kept.append(*moved);
    }
    if (kept == m_matchRanges && keptCurrent == m_currentMatchIndex)
        return;
    m_matchRanges = kept;
    m_currentMatchIndex = keptCurrent;
    if (m_isActive)
        showHighlights(context);
    matchesChanged();
}

void SearchReplaceExtension::matchesChanged() {
    if (onMatchesChanged)
        onMatchesChanged();
}

} // namespace penwick
