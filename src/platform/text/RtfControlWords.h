#pragma once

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

class RtfControlWords {
public:
    // nullptr for a word the reader does not act on. `name` is never empty.
    static const WordEntry* find(std::string_view name);
    // The same for a name read from a buffer that goes on to at least `end`: its first eight
    // bytes are read in one load.
    static const WordEntry* find(std::string_view name, const char* end);
};

} // namespace penwick::rtf
