#pragma once

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorExtension.h"

#include <optional>

namespace penwick {

// Paragraph indentation ("indent", "outdent") and, as static operations, the list model every
// list feature shares: a list item is a paragraph whose text starts with a marker and whose
// characters carry "penwick.listLevel" and "penwick.listType".
class IndentExtension final : public NodeExtension {
public:
    static constexpr double indentStep = 28.0;
    static constexpr int maxLevel = 5;

    QString name() const override { return QStringLiteral("indent"); }
    QString nodeAttributeKey() const override { return TextKey::IndentNode; }
    EditorCommandMap commands() override;

    // --- markers
    static QString bulletMarker(int level);
    static QString orderedMarker(qint64 number, int level);
    static QString alphabeticLabel(qint64 number);
    static QString romanNumeral(qint64 number);
    static bool hasBulletMarker(const QString& text);
    static std::optional<int> checkboxMarkerLength(const QString& text);
    // The length of the ordered marker the text starts with: every label orderedMarker can
    // write is recognised (decimal, letters, roman numerals).
    static std::optional<int> orderedMarkerLength(const QString& text);
    // Bullet, ordered or checkbox marker, in that order, by the text alone.
    static std::optional<int> markerLength(const QString& text);
    // The marker the paragraph starting at `location` really has, which list operations may
    // remove or replace: a bullet or a checkbox, a decimal label, or a letter or roman label
    // where the paragraph is an ordered item. Elsewhere a word that merely looks like a label
    // ("etc. and so on", "i. e.") is no marker.
    static std::optional<int> listMarkerLength(const TextStorage& storage, qsizetype location);
    static ParagraphStyle listParagraphStyle(int level, bool quoted);

    // --- list operations
    static void toggleList(const QString& prefix, DocumentAnnotations::ListKind kind,
                           EditorContext& context);
    static void indentListItem(EditorContext& context);
    static void outdentListItem(EditorContext& context);
    static bool exitListAtMarker(EditorContext& context);
    static void setListMarkerLevel(EditorContext& context, qsizetype location, int newLevel);
    static void removeListMarker(EditorContext& context, qsizetype location);
    static void renumberOrderedLists(TextStorage& storage, qsizetype location);
    static void adjustIndent(EditorContext& context, double delta);
    // Content pasted over `pasted` into a list item settles into whole blocks: a paragraph that
    // took the item's list keys without a marker gets one (each pasted line an item of that
    // list), and a heading or code block leaves the list, marker and keys, since no block is
    // both. Ordered items are numbered again.
    static void settlePastedListItems(TextStorage& storage, TextRange pasted);

    // Quoted list items keep the quote's mark and colour.
    static void restyleQuoted(TextStorage& storage, TextRange paragraph);
    // The text of the paragraph at `location` without its terminator.
    static QString paragraphText(const TextStorage& storage, qsizetype location);
};

} // namespace penwick
