#pragma once

#include "editor/core/EditorExtension.h"

#include <QColor>

#include <functional>

namespace penwick {

// Find and replace in one editor: whether search is open, the texts to find and to put in
// their place, every match and the current one. Matches are found case-insensitively and
// literally and never overlap; they are shown as the editor's search decorations, never as
// document attributes, so a copy or a saved file carries none of them.
//
// Matches are not searched again while the document is edited: they move with the edits, and
// one whose characters an edit changed is dropped, so a replacement only ever replaces text
// that still is a match. Replacing all is one undo step.
//
// The extension holds neither the context nor the view; every operation takes the context.
// Commands and key bindings hold it weakly and answer false once it is gone.
class SearchReplaceExtension final : public EditorExtension {
public:
    QString name() const override { return QStringLiteral("searchReplace"); }
    int priority() const override;
    EditorCommandMap commands() override;
    QList<KeyBinding> keyBindings() override;
    void onUpdate(EditorContext& context) override;

    // The pale yellow of every match and the orange of the current one.
    static QColor highlightColor();
    static QColor currentMatchColor();

    bool isActive() const { return m_isActive; }
    const QList<TextRange>& matchRanges() const { return m_matchRanges; }
    // -1 when there is none.
    int currentMatchIndex() const { return m_currentMatchIndex; }

    // Only stored; updateMatches searches with it.
    QString searchQuery;
    QString replaceQuery;

    // Told the new open state whenever search opens or closes.
    std::function<void(bool)> onToggleSearch;
    // Told after the matches or the current match changed.
    std::function<void()> onMatchesChanged;

    // Opens or closes search; closing removes the highlights but keeps queries and matches.
    bool toggleSearch(EditorContext& context);
    // Closes and resets search when it is open; false (key not consumed) when it is closed.
    bool handleEscape(EditorContext& context);
    // Closes search and forgets queries and matches.
    void deactivate(EditorContext& context);
    // Move the current match with wrap-around; nothing without matches. Always true.
    bool findNext(EditorContext& context);
    bool findPrevious(EditorContext& context);
    // Makes match `index` the current one (ignored when out of range) and selects it.
    void setCurrentMatch(EditorContext& context, int index);
    // Replaces the current match as typing would (one undo step), then searches again.
    void replaceCurrent(EditorContext& context);
    // Replaces every match in one undo step, then searches again.
    void replaceAll(EditorContext& context);
    // Finds every match of `searchQuery`, shows them and makes the first one at or after the
    // caret current (the first of the document when none is). Without a view nothing changes.
    void updateMatches(EditorContext& context);
    // Selects the current match, which scrolls it into view, and shows it apart from the rest.
    void selectMatch(EditorContext& context);
    void clearHighlights(EditorContext& context);

private:
    void showHighlights(EditorContext& context);
    // True when the text at `range` still is a match of `searchQuery`.
    bool stillMatches(const QString& text, TextRange range) const;
    void matchesChanged();

    bool m_isActive = false;
    QList<TextRange> m_matchRanges;
    int m_currentMatchIndex = -1;
    bool m_searchAfterEdit = false;
};

} // namespace penwick
