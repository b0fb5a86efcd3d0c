#include "editor/features/BubbleMenuExtension.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"

namespace penwick {

int BubbleMenuExtension::priority() const {
    return ExtensionPriority::bubbleMenu;
}

void BubbleMenuExtension::onSelectionUpdate(EditorContext& context) {
    auto* view = context.textView();
    auto* storage = view ? view->textStorage() : nullptr;
    if (!storage) {
        hide();
        return;
    }
    const TextRange selected = storage->selectedRange();
    if (selected.isEmpty()) {
        hide();
        return;
    }
    // A view that cannot tell where the text is drawn gives nothing or the zero rectangle; the
    // menu then stays as it was rather than jumping to the screen's corner.
    const QRectF rect = view->firstRect(selected).value_or(QRectF());
    if (rect == QRectF())
        return;
    m_isVisible = true;
    if (onShow)
        onShow(rect);
}

void BubbleMenuExtension::onBlur(EditorContext& context) {
    Q_UNUSED(context)
    hide();
}

void BubbleMenuExtension::hide() {
    if (!m_isVisible)
        return;
    m_isVisible = false;
    if (onHide)
        onHide();
}

} // namespace penwick
