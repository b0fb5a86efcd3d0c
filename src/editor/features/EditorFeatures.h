#pragma once

#include "editor/core/ExtensionCatalogue.h"

namespace penwick {

struct EditorCollaborators;

// Registers the feature extensions of this library with the catalogue the editor presets draw from.
void registerEditorFeatures(ExtensionCatalogue& catalogue,
                            const EditorCollaborators& collaborators);

// The catalogue every editor's presets come from: the core's extensions, those of the
// extensions library and this library's features.
ExtensionCatalogue editorCatalogue(const EditorCollaborators& collaborators);

} // namespace penwick
