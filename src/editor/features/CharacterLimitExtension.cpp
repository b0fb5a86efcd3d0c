#include "editor/features/CharacterLimitExtension.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"

namespace penwick {

int CharacterLimitExtension::priority() const {
    return ExtensionPriority::characterLimit;
}

std::optional<qsizetype> CharacterLimitExtension::activeLimit() const {
    if (!m_limit || *m_limit < 1)
        return std::nullopt;
    return m_limit;
}

bool CharacterLimitExtension::allowsChange(TextRange range, qsizetype replacementLength,
                                           EditorContext& context) {
    const auto limit = activeLimit();
    TextStorage* storage = context.textStorage();
    if (!limit || !storage)
        return true;
    const qsizetype length = storage->length();
    const TextRange replaced = range.clampedTo(length);
    const qsizetype after = length - replaced.length + std::max<qsizetype>(replacementLength, 0);
    return after <= *limit || after <= length;
}

void CharacterLimitExtension::onUpdate(EditorContext& context) {
    const auto limit = activeLimit();
    if (!limit)
        return;
    TextStorage* storage = context.textStorage();
    const qsizetype count = storage ? storage->length() : 0;
    if (onLimitChange)
        onLimitChange(count, *limit, count >= *limit);
}

} // namespace penwick
