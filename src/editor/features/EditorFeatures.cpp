#include "editor/features/EditorFeatures.h"

#include "editor/core/EditorCollaborators.h"
#include "editor/core/ExtensionCatalogue.h"

namespace penwick {

void registerEditorFeatures(ExtensionCatalogue& catalogue,
                            const EditorCollaborators& collaborators) {
    (void)catalogue;
    (void)collaborators;
}

} // namespace penwick
