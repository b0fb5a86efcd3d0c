#include "editor/features/DragHandleExtension.h"

#include "editor/core/ExtensionCatalogue.h"

namespace penwick {

int DragHandleExtension::priority() const {
    return ExtensionPriority::dragHandle;
}

} // namespace penwick
