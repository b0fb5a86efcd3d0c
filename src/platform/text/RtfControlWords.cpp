#include "platform/text/RtfControlWords.h"

#include "platform/text/TextAttributes.h"

#include <array>
#include <bit>
#include <cstring>

namespace penwick::rtf {

namespace {

struct NamedWord {
    std::string_view name;
    WordEntry entry;
};

constexpr NamedWord kWords[] = {
    {"fonttbl", {Word::FontTable}},
    {"colortbl", {Word::ColorTable}},
    {"fldinst", {Word::FieldInstruction}},
    {"fldrslt", {Word::FieldResult}},
    {"field", {Word::Field}},
    {"pict", {Word::Picture}},
    {"pwattachment", {Word::AttachmentReference}},
    // Fallback content other readers show: kept.
    {"shppict", {Word::KeepGroup}},
    {"listtext", {Word::ListLabelGroup}},
    {"pntext", {Word::ListLabelGroup}},
    {"listtable", {Word::ListTableGroup}},
    {"listoverridetable", {Word::ListOverrideTableGroup}},
    {"pn", {Word::NumberingGroup}},
    {"footnote", {Word::Footnote}},
    {"chftn", {Word::FootnoteMark}},
    // Drawings: read for the text of their text boxes. \shprslt is the same drawing again
    // for readers that do not know \shp.
    {"shp", {Word::ShapeGroup}},
    {"shpgrp", {Word::ShapeGroup}},
    {"shpinst", {Word::ShapeGroup}},
    {"do", {Word::ShapeGroup}},
    {"shptxt", {Word::TextBox}},
    {"dptxbxtext", {Word::TextBox}},
    {"shprslt", {Word::SkipGroup}},
    {"pntxtb", {Word::SkipGroup}},
    {"pntxta", {Word::SkipGroup}},
    {"list", {Word::List}},
    {"listlevel", {Word::ListLevel}},
    {"levelnfc", {Word::LevelFormat}},
    {"levelnfcn", {Word::LevelFormat}},
    {"levelstartat", {Word::LevelStartAt}},
    {"listid", {Word::ListId}},
    {"listoverride", {Word::ListOverride}},
    {"ls", {Word::ListOverrideNumber}},
    {"ilvl", {Word::ListLevelNumber}},
    {"pnlvlblt", {Word::NumberingBullet}},
    {"pnlvlbody", {Word::NumberingBody}},
    {"pnlvlcont", {Word::NumberingContinue}},
    {"pnlvl", {Word::NumberingLevel}},
    {"pndec", {Word::NumberingFormat, 0}},
    {"pnucrm", {Word::NumberingFormat, 1}},
    {"pnlcrm", {Word::NumberingFormat, 2}},
    {"pnucltr", {Word::NumberingFormat, 3}},
    {"pnlcltr", {Word::NumberingFormat, 4}},
    {"NeXTGraphic", {Word::UnsavedAttachment}},
    {"stylesheet", {Word::SkipGroup}},
    {"info", {Word::SkipGroup}},
    {"header", {Word::SkipGroup}},
    {"headerl", {Word::SkipGroup}},
    {"headerr", {Word::SkipGroup}},
    {"headerf", {Word::SkipGroup}},
    {"footer", {Word::SkipGroup}},
    {"footerl", {Word::SkipGroup}},
    {"footerr", {Word::SkipGroup}},
    {"footerf", {Word::SkipGroup}},
    {"annotation", {Word::SkipGroup}},
    {"nonshppict", {Word::SkipGroup}},
    {"rsidtbl", {Word::SkipGroup}},
    {"xmlnstbl", {Word::SkipGroup}},
    {"themedata", {Word::SkipGroup}},
    {"colorschememapping", {Word::SkipGroup}},
    {"latentstyles", {Word::SkipGroup}},
    {"datastore", {Word::SkipGroup}},
    {"generator", {Word::SkipGroup}},
    {"pgdsctbl", {Word::SkipGroup}},
    {"objdata", {Word::SkipGroup}},
    {"bkmkstart", {Word::SkipGroup}},
    {"bkmkend", {Word::SkipGroup}},
    {"ftnsep", {Word::SkipGroup}},
    {"ftnsepc", {Word::SkipGroup}},
    {"aftnsep", {Word::SkipGroup}},
    {"aftnsepc", {Word::SkipGroup}},
    {"revtbl", {Word::SkipGroup}},
    {"expandedcolortbl", {Word::SkipGroup}},
    {"template", {Word::SkipGroup}},
    {"docvar", {Word::SkipGroup}},
    {"userprops", {Word::SkipGroup}},
    {"mmathPr", {Word::SkipGroup}},
    {"atnid", {Word::SkipGroup}},
    {"atnauthor", {Word::SkipGroup}},
    {"txe", {Word::SkipGroup}},
    {"xe", {Word::SkipGroup}},
    {"tc", {Word::SkipGroup}},
    {"fldtype", {Word::SkipGroup}},
    {"formfield", {Word::SkipGroup}},
    {"f", {Word::FontNumber}},
    {"fcharset", {Word::FontCharset}},
    {"cpg", {Word::FontCodePage}},
    {"fmodern", {Word::FontMonospace}},
    {"fprq", {Word::FontPitch}},
    {"red", {Word::Red}},
    {"green", {Word::Green}},
    {"blue", {Word::Blue}},
    {"pngblip", {Word::PngBlip}},
    {"jpegblip", {Word::JpegBlip}},
    {"picwgoal", {Word::PictureWidthGoal}},
    {"pichgoal", {Word::PictureHeightGoal}},
    {"picscalex", {Word::PictureScaleX}},
    {"picscaley", {Word::PictureScaleY}},
    {"ansicpg", {Word::AnsiCodePage}},
    {"mac", {Word::Mac}},
    {"pc", {Word::Pc}},
    {"pca", {Word::Pca}},
    {"deff", {Word::DefaultFont}},
    {"uc", {Word::UnicodeSkip}},
    {"u", {Word::Unicode}},
    {"par", {Word::Paragraph}},
    {"row", {Word::Paragraph}},
    {"page", {Word::PageBreak}},
    {"sect", {Word::PageBreak}},
    {"line", {Word::LineBreak}},
    {"tab", {Word::Tab}},
    {"cell", {Word::Tab}},
    {"emdash", {Word::Special, 0x2014}},
    {"endash", {Word::Special, 0x2013}},
    {"bullet", {Word::Special, 0x2022}},
    {"lquote", {Word::Special, 0x2018}},
    {"rquote", {Word::Special, 0x2019}},
    {"ldblquote", {Word::Special, 0x201C}},
    {"rdblquote", {Word::Special, 0x201D}},
    {"emspace", {Word::Special, 0x2003}},
    {"enspace", {Word::Special, 0x2002}},
    {"zwj", {Word::Special, 0x200D}},
    {"zwnj", {Word::Special, 0x200C}},
    {"plain", {Word::Plain}},
    {"fs", {Word::FontSize}},
    {"b", {Word::Bold}},
    {"i", {Word::Italic}},
    {"ul", {Word::Underline, 1}},
    {"uld", {Word::Underline, 1}},
    {"uldash", {Word::Underline, 1}},
    {"uldashd", {Word::Underline, 1}},
    {"uldashdd", {Word::Underline, 1}},
    {"ulw", {Word::Underline, 1}},
    {"ulwave", {Word::Underline, 1}},
    {"ulhwave", {Word::Underline, 1}},
    {"ulthd", {Word::Underline, 1}},
    {"ulthdash", {Word::Underline, 1}},
    {"uldb", {Word::Underline, 9}},
    {"ululdbwave", {Word::Underline, 9}},
    {"ulth", {Word::Underline, 2}},
    {"ulnone", {Word::UnderlineNone}},
    {"strike", {Word::Strike}},
    {"striked", {Word::StrikeDouble}},
    {"super", {Word::Superscript}},
    {"sub", {Word::Subscript}},
    {"nosupersub", {Word::NoSuperSub}},
    {"cf", {Word::Foreground}},
    {"cb", {Word::Background}},
    {"highlight", {Word::Background}},
    {"chcbpat", {Word::Background}},
    {"v", {Word::Hidden}},
    {"caps", {Word::Caps}},
    {"pard", {Word::ParagraphDefault}},
    {"ql", {Word::Align, ParagraphStyle::Left}},
    {"qc", {Word::Align, ParagraphStyle::Center}},
    {"qr", {Word::Align, ParagraphStyle::Right}},
    {"qj", {Word::Align, ParagraphStyle::Justified}},
    {"li", {Word::LeftIndent}},
    {"fi", {Word::FirstIndent}},
    {"ri", {Word::RightIndent}},
    {"sb", {Word::SpaceBefore}},
    {"sa", {Word::SpaceAfter}},
    {"sl", {Word::LineSpacing}},
    {"slmult", {Word::LineSpacingMultiple}},
    {"slleading", {Word::LineLeading}},
    {"tqr", {Word::TabAlignment, TabStop::Right}},
    {"tqc", {Word::TabAlignment, TabStop::Center}},
    {"tqdec", {Word::TabAlignment, TabStop::Decimal}},
    {"tx", {Word::TabPosition}},
};

// The first eight bytes of a name, the first in the lowest byte, zero beyond its end.
constexpr quint64 namePrefix(std::string_view name) {
    quint64 prefix = 0;
    for (size_t i = 0; i < name.size() && i < 8; ++i) {
        prefix |= quint64(quint8(name[i])) << (8 * i);
    }
    return prefix;
}

// The control words by name: open addressing over a table a few times larger than the words,
// keyed by the first eight bytes and the length, so a look-up is a multiplication, a load and
// mostly one comparison. Each slot holds what the word means, so a found word costs no
// second load.
class WordTable {
public:
    constexpr WordTable() {
        for (size_t i = 0; i < std::size(kWords); ++i) {
            const std::string_view name = kWords[i].name;
            const quint64 prefix = namePrefix(name);
            size_t slot = wordSlot(prefix, name.size());
            while (m_slots[slot].index >= 0 && !matches(m_slots[slot], prefix, name)) {
                slot = (slot + 1) % WordSlots;
            }
            if (m_slots[slot].index < 0) { // a name listed twice keeps its first meaning
                m_slots[slot] = {prefix, kWords[i].entry, quint8(name.size()), qint16(i)};
            }
        }
    }

    // `prefix` is namePrefix(name).
    constexpr const WordEntry* find(std::string_view name, quint64 prefix) const {
        for (size_t slot = wordSlot(prefix, name.size());; slot = (slot + 1) % WordSlots) {
            if (m_slots[slot].index < 0) {
                return nullptr;
            }
            if (matches(m_slots[slot], prefix, name)) {
                return &kWordSlots[slot].entry;
            }
        }
    }

    constexpr const std::array<WordSlot, WordSlots>& table() const { return m_slots; }

private:
    static_assert(std::size(kWords) < WordSlots / 2);

    static constexpr bool matches(const WordSlot& slot, quint64 prefix, std::string_view name) {
        if (slot.prefix != prefix || slot.length != name.size()) {
            return false;
        }
        const std::string_view known = kWords[size_t(slot.index)].name;
        for (size_t i = 8; i < name.size(); ++i) {
            if (known[i] != name[i]) {
                return false;
            }
        }
        return true;
    }

    std::array<WordSlot, WordSlots> m_slots{};
};

constexpr WordTable kWordTable;

} // namespace

constinit const std::array<WordSlot, WordSlots> kWordSlots = kWordTable.table();

const WordEntry* RtfControlWords::find(std::string_view name) {
    return kWordTable.find(name, namePrefix(name));
}

} // namespace penwick::rtf
