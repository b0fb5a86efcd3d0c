#include "editor/core/MarkType.h"

#include "editor/core/EditorContext.h"
#include "platform/text/TextStorage.h"

namespace penwick {

FontTraits fontTraits(const TextFont& font) {
    FontTraits traits;
    if (font.isBold())
        traits |= FontTrait::Bold;
    if (font.italic)
        traits |= FontTrait::Italic;
    return traits;
}

TextFont fontWithTraits(const TextFont& font, FontTraits traits) {
    return font.withBold(traits.testFlag(FontTrait::Bold))
        .withItalic(traits.testFlag(FontTrait::Italic));
}

void toggleFontTrait(TextStorage& storage, TextRange range, FontTraits trait) {
    range = range.clampedTo(storage.length());
    if (range.isEmpty())
        return;
    TextEditingScope batch(storage);
    storage.transformAttributes(range, [trait](TextAttributes& attributes) {
        // Text without a font of its own shows in the editor's default font.
        const TextFont font = TextAttr::font(attributes).value_or(EditorContext::defaultFont());
        const FontTraits current = fontTraits(font);
        const FontTraits next = (current & trait) != trait ? current | trait : current & ~trait;
        attributes.insert(TextKey::Font, QVariant::fromValue(fontWithTraits(font, next)));
    });
}

} // namespace penwick
