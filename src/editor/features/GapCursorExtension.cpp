#include "editor/features/GapCursorExtension.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"

namespace penwick {

namespace {

// The run of the attachment at `index`, when a text attachment sits there.
std::optional<TextRange> attachmentRunAt(const TextStorage& storage, qsizetype index) {
    if (index < 0 || index >= storage.length())
        return std::nullopt;
    TextRange run;
    const QVariant value = storage.attribute(TextKey::Attachment, index, &run);
    if (value.metaType() != QMetaType::fromType<TextAttachment>())
        return std::nullopt;
    return run;
}

// The view's storage when it holds text; the moves do nothing in an empty document.
TextStorage* nonEmptyStorage(EditorContext& context) {
    auto* view = context.textView();
    auto* storage = view ? view->textStorage() : nullptr;
    return storage && storage->length() > 0 ? storage : nullptr;
}

// The handler holds the extension weakly and passes the key on once it is gone.
KeyBinding binding(const std::weak_ptr<GapCursorExtension>& owner, char16_t key,
                   bool (*move)(EditorContext&)) {
    return KeyBinding{QString(QChar(key)), {}, [owner, move](EditorContext& context) {
                          return !owner.expired() && move(context);
                      }};
}

} // namespace

int GapCursorExtension::priority() const {
    return ExtensionPriority::gapCursor;
}

QList<KeyBinding> GapCursorExtension::keyBindings() {
    const std::weak_ptr<GapCursorExtension> self = sharedSelf<GapCursorExtension>();
    return {binding(self, 0xF701, &GapCursorExtension::moveForward),
            binding(self, 0xF700, &GapCursorExtension::moveBackward)};
}

bool GapCursorExtension::moveForward(EditorContext& context) {
    auto* storage = nonEmptyStorage(context);
    if (!storage)
        return false;
    const qsizetype length = storage->length();
    const qsizetype probe = std::min(length - 1, storage->selectedRange().location + 1);
    const auto run = attachmentRunAt(*storage, probe);
    if (!run)
        return false;
    storage->setSelectedRange({std::min(length, run->end()), 0});
    return true;
}

bool GapCursorExtension::moveBackward(EditorContext& context) {
    auto* storage = nonEmptyStorage(context);
    if (!storage)
        return false;
    const qsizetype probe = std::max<qsizetype>(storage->selectedRange().location - 1, 0);
    const auto run = attachmentRunAt(*storage, probe);
    if (!run)
        return false;
    storage->setSelectedRange({std::max<qsizetype>(run->location - 1, 0), 0});
    return true;
}

} // namespace penwick
