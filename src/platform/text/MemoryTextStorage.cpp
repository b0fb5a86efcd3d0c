#include "platform/text/MemoryTextStorage.h"

#include "platform/text/TextStorageSupport.h"

namespace penwick {

MemoryTextStorage::MemoryTextStorage(const AttributedText& text, QObject* parent)
    : TextStorage(parent), m_text(textsupport::normalizedLineEnds(text)) {
    textsupport::settleParagraphStyles(m_text);
}

void MemoryTextStorage::replaceCharacters(TextRange range, const AttributedText& text) {
    m_text.replace(range, text);
}

void MemoryTextStorage::writeAttributes(qsizetype location, const AttributedText& segment) {
    m_text.replace({location, segment.length()}, segment);
}

} // namespace penwick
