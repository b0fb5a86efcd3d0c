#pragma once

#include <QtGlobal>

#include <array>
#include <bit>
#include <cstring>
#include <string_view>

// The control words the RTF reader acts on, by name; internal to the reader.
namespace penwick::rtf {

enum class Word {
    // Destinations and groups
    FontTable,
    ColorTable,
    FieldInstruction,
    FieldResult,
    Field,
    Picture,
    AttachmentReference,
    KeepGroup,
    UnsavedAttachment,
    SkipGroup,
    ListTableGroup,
    ListOverrideTableGroup,
    ListLabelGroup,
    NumberingGroup,
    Footnote,
    ShapeGroup,
    TextBox,
    // Font and colour tables
    FontNumber,
    FontCharset,
    FontCodePage,
    FontMonospace,
    FontPitch,
    Red,
    Green,
    Blue,
    // List tables and list paragraphs
    List,
    ListLevel,
    LevelFormat,
    LevelStartAt,
    ListId,
    ListOverride,
    ListOverrideNumber,
    ListLevelNumber,
    NumberingBullet,
    NumberingBody,
    NumberingContinue,
    NumberingLevel,
    NumberingFormat,
    // Pictures
    PngBlip,
    JpegBlip,
    PictureWidthGoal,
    PictureHeightGoal,
    PictureScaleX,
    PictureScaleY,
    // Document
    AnsiCodePage,
    Mac,
    Pc,
    Pca,
    DefaultFont,
    UnicodeSkip,
    Unicode,
    // Characters
    Paragraph,
    PageBreak,
    LineBreak,
    Tab,
    Special,
    FootnoteMark,
    // Character properties
    Plain,
    Font,
    FontSize,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    StrikeDouble,
    Superscript,
    Subscript,
    NoSuperSub,
    Foreground,
    Background,
    Hidden,
    Caps,
    // Paragraph properties
    ParagraphDefault,
    Align,
    LeftIndent,
    FirstIndent,
    RightIndent,
    SpaceBefore,
    SpaceAfter,
    LineSpacing,
    LineSpacingMultiple,
    LineLeading,
    TabAlignment,
    TabPosition,
};

// What a control word means: its kind, and for some kinds the value that tells its words
// apart (the character of \emdash, the alignment of \qc).
struct WordEntry {
    Word word;
    int argument = 0;
};

// A slot of the table of words by name (see RtfControlWords.cpp): the first eight bytes of a
// name, its length and what it means.
struct WordSlot {
    quint64 prefix = 0;
    WordEntry entry{};
    quint8 length = 0;
    qint16 index = -1; // into the list of words; -1 for an empty slot
};
inline constexpr size_t WordSlots = 512;
extern const std::array<WordSlot, WordSlots> kWordSlots;

constexpr size_t wordSlot(quint64 prefix, size_t length) {
    return size_t(((prefix ^ (quint64(length) << 58)) * 0x9E3779B97F4A7C15ull) >> 55);
}

class RtfControlWords {
public:
    // nullptr for a word the reader does not act on. `name` is never empty.
    static const WordEntry* find(std::string_view name);
    // The same for a name read from a buffer that goes on to at least `end`: its first eight
    // bytes are read in one load. Inline: it runs for every word of a document.
    static const WordEntry* find(std::string_view name, const char* end) {
        if (std::endian::native != std::endian::little || end - name.data() < 8 ||
            name.size() > 8) {
            return find(name);
        }
        quint64 prefix;
        std::memcpy(&prefix, name.data(), 8);
        if (name.size() < 8) {
            prefix &= (quint64(1) << (8 * name.size())) - 1;
        }
        for (size_t slot = wordSlot(prefix, name.size());; slot = (slot + 1) % WordSlots) {
            const WordSlot& word = kWordSlots[slot];
            if (word.index < 0) {
                return nullptr;
            }
            if (word.prefix == prefix && word.length == name.size()) {
                return &word.entry; // names of up to eight bytes are their prefix
            }
        }
    }
};

} // namespace penwick::rtf
