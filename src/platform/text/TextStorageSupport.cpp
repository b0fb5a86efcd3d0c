#include "platform/text/TextStorageSupport.h"

#include <atomic>

namespace penwick::textsupport {

namespace {

// QTextDocument takes these two noncharacters for its own frame marks and would turn each into
// a paragraph end; they mean nothing in text, so no storage keeps them.
bool isFrameMark(QChar c) {
    return c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

} // namespace

AttributedText normalizedLineEnds(const AttributedText& text) {
    const QString& s = text.string();
    const bool needed = std::any_of(s.cbegin(), s.cend(), [](QChar c) {
        return c == u'\r' || c == QChar::ParagraphSeparator || isFrameMark(c);
    });
    if (!needed) {
        return text;
    }
    AttributedText result;
    text.enumerateRuns(text.fullRange(), [&](TextRange range, const TextAttributes& attributes) {
        QString chunk;
        chunk.reserve(range.length);
        for (qsizetype i = range.location; i < range.end(); ++i) {
            const QChar c = s.at(i);
            if (c == u'\r' && i + 1 < s.size() && s.at(i + 1) == u'\n') {
                continue; // the "\n" that follows stands for the pair
            }
            if (isFrameMark(c)) {
                continue;
            }
            chunk.append(c == u'\r' || c == QChar::ParagraphSeparator ? QChar(u'\n') : c);
        }
        result.append(chunk, attributes);
        return true;
    });
    return result;
}

TextAttributes insertionAttributes(const AttributedText& text, TextRange range) {
    range = range.clampedTo(text.length());
    const qsizetype from =
        range.length > 0 || range.location == 0 ? range.location : range.location - 1;
    TextAttributes attributes = text.attributesAt(from);
    attributes.remove(TextKey::Attachment);
    return attributes;
}

void settleParagraphStyles(AttributedText& text) {
    qsizetype position = 0;
    while (position < text.length()) {
        const TextRange paragraph = text.paragraphRange({position, 0});
        // Only the paragraph's own runs: an effective range could walk the whole text.
        const QVariant style = text.attribute(TextKey::ParagraphStyle, paragraph.location);
        bool uniform = true;
        text.enumerateRuns(paragraph, [&](TextRange, const TextAttributes& attributes) {
            uniform = attributes.value(TextKey::ParagraphStyle) == style;
            return uniform;
        });
        if (!uniform) {
            if (style.isValid()) {
                text.addAttribute(TextKey::ParagraphStyle, style, paragraph);
            } else {
                text.removeAttribute(TextKey::ParagraphStyle, paragraph);
            }
        }
        position = std::max(paragraph.end(), position + 1);
    }
}

namespace {
std::atomic<qsizetype> s_charactersRead{0};
} // namespace

void noteCharactersRead(qsizetype count) {
    s_charactersRead += count;
}
qsizetype charactersRead() {
    return s_charactersRead;
}

} // namespace penwick::textsupport
