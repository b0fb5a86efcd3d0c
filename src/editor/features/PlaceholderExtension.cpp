#include "editor/features/PlaceholderExtension.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"

namespace penwick {

int PlaceholderExtension::priority() const {
    return ExtensionPriority::placeholder;
}

void PlaceholderExtension::updatePlaceholder(EditorContext& context) {
    auto* storage = context.textStorage();
    const bool empty = !storage || storage->length() == 0;
    if (empty != m_isShowing) {
        m_isShowing = empty;
        if (onPlaceholderChange)
            onPlaceholderChange(empty);
    }
    if (auto* view = context.textView())
        view->setAccessibilityPlaceholderValue(empty ? placeholderText : QString());
}

} // namespace penwick
