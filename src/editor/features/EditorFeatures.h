#pragma once

namespace penwick {

class ExtensionCatalogue;
struct EditorCollaborators;

// Registers the feature extensions of this library with the catalogue the editor presets draw from.
void registerEditorFeatures(ExtensionCatalogue& catalogue,
                            const EditorCollaborators& collaborators);

} // namespace penwick
