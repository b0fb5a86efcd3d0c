#include "editor/extensions/EditorExtensions.h"

#include "editor/extensions/BlockExtensions.h"
#include "editor/extensions/CommentExtension.h"
#include "editor/extensions/ImageExtension.h"
#include "editor/extensions/IndentExtension.h"
#include "editor/extensions/LinkExtension.h"
#include "editor/extensions/ListExtensions.h"
#include "editor/extensions/MarkExtensions.h"
#include "editor/extensions/MentionExtension.h"
#include "editor/extensions/SyntaxHighlightExtension.h"
#include "editor/extensions/TableExtension.h"

namespace penwick {

namespace {

template <class T> void add(ExtensionCatalogue& catalogue) {
    const auto probe = std::make_shared<T>();
    catalogue.registerFactory(probe->name(), [] { return std::make_shared<T>(); });
}

} // namespace

void registerEditorExtensions(ExtensionCatalogue& catalogue) {
    add<BoldExtension>(catalogue);
    add<ItalicExtension>(catalogue);
    add<UnderlineExtension>(catalogue);
    add<StrikethroughExtension>(catalogue);
    add<HighlightExtension>(catalogue);
    add<InlineCodeExtension>(catalogue);
    add<LinkExtension>(catalogue);
    add<MentionExtension>(catalogue);
    add<CommentExtension>(catalogue);
    add<SubscriptExtension>(catalogue);
    add<SuperscriptExtension>(catalogue);
    add<TextColorExtension>(catalogue);
    add<FontExtension>(catalogue);
    add<TypographyExtension>(catalogue);
    add<ParagraphExtension>(catalogue);
    add<HeadingExtension>(catalogue);
    add<BlockQuoteExtension>(catalogue);
    add<CodeBlockExtension>(catalogue);
    add<BulletListExtension>(catalogue);
    add<OrderedListExtension>(catalogue);
    add<HorizontalRuleExtension>(catalogue);
    add<TableExtension>(catalogue);
    add<ImageExtension>(catalogue);
    add<TaskListExtension>(catalogue);
    add<IndentExtension>(catalogue);
    add<SyntaxHighlightExtension>(catalogue);
}

ExtensionCatalogue editorExtensionCatalogue() {
    ExtensionCatalogue catalogue = ExtensionCatalogue::withCoreExtensions();
    registerEditorExtensions(catalogue);
    return catalogue;
}

} // namespace penwick
