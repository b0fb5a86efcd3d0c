#include "editor/features/FloatingMenuExtension.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/extensions/ExtensionSupport.h"

namespace penwick {

int FloatingMenuExtension::priority() const {
    return ExtensionPriority::floatingMenu;
}

void FloatingMenuExtension::check(EditorContext& context) {
    auto* view = context.textView();
    auto* storage = view ? view->textStorage() : nullptr;
    if (!storage) {
        hide();
        return;
    }
    const TextRange selected = storage->selectedRange();
    if (!selected.isEmpty()) {
        hide();
        return;
    }
    const QString text = storage->string();
    const qsizetype caret = selected.location;
    if (caret > text.size()) {
        hide();
        return;
    }
    if (!ext::trimmedParagraph(text, storage->paragraphRange({caret, 0})).isEmpty()) {
        hide();
        return;
    }
    const QRectF rect = view->firstRect({caret, 0}).value_or(QRectF());
    if (rect == QRectF())
        return;
    m_isVisible = true;
    if (onShow)
        onShow(rect);
}

void FloatingMenuExtension::hide() {
    if (!m_isVisible)
        return;
    m_isVisible = false;
    if (onHide)
        onHide();
}

} // namespace penwick
