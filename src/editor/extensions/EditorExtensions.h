#pragma once

#include "editor/core/EditorCollaborators.h"
#include "editor/core/ExtensionCatalogue.h"

namespace penwick {

// Registers the factories of the marks, blocks, lists, tables and links of this library. The
// extensions they make use `collaborators`' scheduler and clock.
void registerEditorExtensions(ExtensionCatalogue& catalogue,
                              const EditorCollaborators& collaborators);

// The core's catalogue with this library's extensions registered.
ExtensionCatalogue editorExtensionCatalogue(const EditorCollaborators& collaborators);

} // namespace penwick
