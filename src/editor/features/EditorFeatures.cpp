#include "editor/features/EditorFeatures.h"

#include "editor/core/EditorCollaborators.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/extensions/EditorExtensions.h"
#include "editor/features/BubbleMenuExtension.h"
#include "editor/features/CharacterLimitExtension.h"
#include "editor/features/ClipboardExtension.h"
#include "editor/features/ContentInterpreterExtension.h"
#include "editor/features/DragHandleExtension.h"
#include "editor/features/FloatingMenuExtension.h"
#include "editor/features/GapCursorExtension.h"
#include "editor/features/PasteSanitizationExtension.h"
#include "editor/features/PlaceholderExtension.h"
#include "editor/features/SearchReplaceExtension.h"
#include "editor/features/SlashCommandExtension.h"

#include <tuple>

namespace penwick {

namespace {

// Registers T under its own name; each instance is made from `arguments`, which are references
// to collaborators that outlive the catalogue.
template <class T, class... Arguments>
void add(ExtensionCatalogue& catalogue, Arguments&... arguments) {
    const auto probe = std::make_shared<T>(arguments...);
    // Pointers in a tuple rather than a reference capture pack, which clang 14 copies.
    catalogue.registerFactory(probe->name(), [pointers = std::make_tuple(&arguments...)] {
        return std::apply([](auto*... each) { return std::make_shared<T>(*each...); }, pointers);
    });
}

} // namespace

void registerEditorFeatures(ExtensionCatalogue& catalogue,
                            const EditorCollaborators& collaborators) {
    (void)collaborators;
    // Menus, slash commands and block navigation.
    add<BubbleMenuExtension>(catalogue);
    add<FloatingMenuExtension>(catalogue);
    add<DragHandleExtension>(catalogue);
    add<GapCursorExtension>(catalogue);
    add<SlashCommandExtension>(catalogue);

    // Search and replace, and the placeholder.
    catalogue.registerFactory(QStringLiteral("searchReplace"),
                              [] { return std::make_shared<SearchReplaceExtension>(); });
    catalogue.registerFactory(QStringLiteral("placeholder"),
                              [] { return std::make_shared<PlaceholderExtension>(); });

    // Clipboard, paste and length.
    add<ClipboardExtension>(catalogue);
    add<ContentInterpreterExtension>(catalogue);
    add<PasteSanitizationExtension>(catalogue);
    add<CharacterLimitExtension>(catalogue);
}

ExtensionCatalogue editorCatalogue(const EditorCollaborators& collaborators) {
    ExtensionCatalogue catalogue = editorExtensionCatalogue(collaborators);
    registerEditorFeatures(catalogue, collaborators);
    return catalogue;
}

} // namespace penwick
