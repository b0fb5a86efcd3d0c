#include "editor/interchange/PasteBlockStyles.h"

#include "palette/ThemeColors.h"

namespace penwick::PasteBlockStyles {

TextFont headingFont(qint64 level) {
    struct Entry {
        double size;
        int weight;
    };
    static constexpr Entry table[] = {{28, TextFont::Bold},     {22, TextFont::Bold},
                                      {18, TextFont::Bold},     {16, TextFont::Semibold},
                                      {14, TextFont::Semibold}, {13, TextFont::Semibold}};
    const Entry entry = level >= 1 && level <= 6 ? table[level - 1] : Entry{13, TextFont::Semibold};
    TextFont font;
    font.pointSize = entry.size;
    font.weight = entry.weight;
    return font;
}

QColor quoteColor() {
    static const QColor color = colorFromHex(u"4A4A4F");
    return color;
}

ParagraphStyle quoteParagraphStyle() {
    ParagraphStyle style;
    style.headIndent = 20;
    style.firstLineHeadIndent = 20;
    style.paragraphSpacingBefore = 4;
    style.paragraphSpacing = 4;
    return style;
}

TextFont codeBlockFont() {
    TextFont font;
    font.pointSize = 12;
    font.monospace = true;
    return font;
}

ParagraphStyle codeBlockParagraphStyle() {
    ParagraphStyle style;
    style.headIndent = 16;
    style.firstLineHeadIndent = 16;
    style.paragraphSpacingBefore = 6;
    style.paragraphSpacing = 6;
    return style;
}

TextFont bodyFont() {
    TextFont font;
    font.pointSize = 13;
    return font;
}

} // namespace penwick::PasteBlockStyles
