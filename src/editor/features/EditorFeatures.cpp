#include "editor/features/EditorFeatures.h"

#include "editor/core/EditorCollaborators.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/features/PlaceholderExtension.h"
#include "editor/features/SearchReplaceExtension.h"

namespace penwick {

void registerEditorFeatures(ExtensionCatalogue& catalogue,
                            const EditorCollaborators& collaborators) {
    (void)collaborators;
    // Search and replace, and the placeholder.
    catalogue.registerFactory(QStringLiteral("searchReplace"),
                              [] { return std::make_shared<SearchReplaceExtension>(); });
    catalogue.registerFactory(QStringLiteral("placeholder"),
                              [] { return std::make_shared<PlaceholderExtension>(); });
}

} // namespace penwick
