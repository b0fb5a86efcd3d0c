#include "editor/features/EditorFeatures.h"

#include "editor/core/EditorCollaborators.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/features/BubbleMenuExtension.h"
#include "editor/features/DragHandleExtension.h"
#include "editor/features/FloatingMenuExtension.h"
#include "editor/features/GapCursorExtension.h"
#include "editor/features/PlaceholderExtension.h"
#include "editor/features/SearchReplaceExtension.h"
#include "editor/features/SlashCommandExtension.h"

namespace penwick {

namespace {

template <class T> void addMenuExtension(ExtensionCatalogue& catalogue) {
    catalogue.registerFactory(std::make_shared<T>()->name(), [] { return std::make_shared<T>(); });
}

} // namespace

void registerEditorFeatures(ExtensionCatalogue& catalogue,
                            const EditorCollaborators& collaborators) {
    (void)collaborators;
    // Menus, slash commands and block navigation.
    addMenuExtension<BubbleMenuExtension>(catalogue);
    addMenuExtension<FloatingMenuExtension>(catalogue);
    addMenuExtension<DragHandleExtension>(catalogue);
    addMenuExtension<GapCursorExtension>(catalogue);
    addMenuExtension<SlashCommandExtension>(catalogue);

    // Search and replace, and the placeholder.
    catalogue.registerFactory(QStringLiteral("searchReplace"),
                              [] { return std::make_shared<SearchReplaceExtension>(); });
    catalogue.registerFactory(QStringLiteral("placeholder"),
                              [] { return std::make_shared<PlaceholderExtension>(); });
}

} // namespace penwick
