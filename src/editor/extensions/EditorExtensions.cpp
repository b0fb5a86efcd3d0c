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

#include <tuple>

namespace penwick {

namespace {

// Registers T under its own name; each instance is made from `arguments`, which are references
// to collaborators that outlive the catalogue.
template <class T, class... Arguments>
void add(ExtensionCatalogue& catalogue, Arguments&... arguments) {
    const auto probe = std::make_shared<T>(arguments...);
    // A tuple of references rather than a reference pack capture, which clang 14 mistakes for
    // copies of the collaborators.
    catalogue.registerFactory(probe->name(), [references =
                                                  std::tuple<Arguments&...>(arguments...)] {
        return std::apply([](Arguments&... a) { return std::make_shared<T>(a...); }, references);
    });
}

} // namespace

void registerEditorExtensions(ExtensionCatalogue& catalogue,
                              const EditorCollaborators& collaborators) {
    add<BoldExtension>(catalogue);
    add<ItalicExtension>(catalogue);
    add<UnderlineExtension>(catalogue);
    add<StrikethroughExtension>(catalogue);
    add<HighlightExtension>(catalogue);
    add<InlineCodeExtension>(catalogue);
    add<LinkExtension>(catalogue);
    add<MentionExtension>(catalogue);
    add<CommentExtension>(catalogue, collaborators.clock);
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
    add<SyntaxHighlightExtension>(catalogue, collaborators.scheduler);
}

ExtensionCatalogue editorExtensionCatalogue(const EditorCollaborators& collaborators) {
    ExtensionCatalogue catalogue = ExtensionCatalogue::withCoreExtensions();
    registerEditorExtensions(catalogue, collaborators);
    return catalogue;
}

} // namespace penwick
