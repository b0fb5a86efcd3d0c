#pragma once

#include "editor/core/ExtensionCatalogue.h"

namespace penwick {

// Registers the factories of the marks, blocks, lists, tables and links of this library.
void registerEditorExtensions(ExtensionCatalogue& catalogue);

// The core's catalogue with this library's extensions registered.
ExtensionCatalogue editorExtensionCatalogue();

} // namespace penwick
