#pragma once

#include "platform/text/TextAttributes.h"
#include "platform/text/TextRange.h"

#include <QFlags>
#include <QString>
#include <QVariant>

namespace penwick {

class TextStorage;

// The symbolic traits a font mark toggles; the values are the traits' historical mask bits.
enum class FontTrait : quint32 { Italic = 0x1, Bold = 0x2 };
Q_DECLARE_FLAGS(FontTraits, FontTrait)
Q_DECLARE_OPERATORS_FOR_FLAGS(FontTraits)

FontTraits fontTraits(const TextFont& font);
TextFont fontWithTraits(const TextFont& font, FontTraits traits);

// How an inline mark lives in the text.
struct MarkType {
    enum class Kind { FontTrait, Attribute, Custom };

    Kind kind = Kind::Custom;
    FontTraits traits;    // FontTrait
    QString attributeKey; // Attribute
    QVariant onValue;     // Attribute
    QVariant offValue;    // Attribute

    static MarkType fontTrait(FontTraits traits) { return {Kind::FontTrait, traits, {}, {}, {}}; }
    static MarkType attribute(const QString& key, const QVariant& on, const QVariant& off) {
        return {Kind::Attribute, {}, key, on, off};
    }
    static MarkType custom() { return {}; }

    static MarkType bold() { return fontTrait(FontTrait::Bold); }
    static MarkType italic() { return fontTrait(FontTrait::Italic); }
    static MarkType underline() { return attribute(TextKey::UnderlineStyle, 1, 0); }
    static MarkType strikethrough() { return attribute(TextKey::StrikethroughStyle, 1, 0); }
    static MarkType superscript() { return attribute(TextKey::Superscript, 1, 0); }
    static MarkType subscript() { return attribute(TextKey::Superscript, -1, 0); }
};

// Toggles `trait` run by run inside `range`: a run lacking any bit of it gains it, a run having
// all of it loses it. A run without a font counts as the editor's default font and gets it with
// the new traits. One batch on `storage`.
void toggleFontTrait(TextStorage& storage, TextRange range, FontTraits trait);

} // namespace penwick
