#include "editor/features/EditorFeatures.h"

#include "editor/core/EditorCollaborators.h"
#include "editor/extensions/EditorExtensions.h"
#include "editor/features/CharacterLimitExtension.h"
#include "editor/features/ClipboardExtension.h"
#include "editor/features/ContentInterpreterExtension.h"
#include "editor/features/PasteSanitizationExtension.h"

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
