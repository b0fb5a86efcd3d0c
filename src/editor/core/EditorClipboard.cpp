#include "editor/core/EditorClipboard.h"

#include <algorithm>

namespace penwick {

AttributedText truncatedAtCodePoint(const AttributedText& text, qsizetype maxLength) {
    if (text.length() <= maxLength)
        return text;
    qsizetype cut = std::max<qsizetype>(maxLength, 0);
    if (cut > 0 && text.string().at(cut - 1).isHighSurrogate())
        --cut;
    return text.mid(0, cut);
}

DocumentAnnotations clippedAnnotations(const DocumentAnnotations& annotations, qint64 length) {
    auto clip = [length](auto list) {
        decltype(list) kept;
        for (auto entry : list) {
            const qint64 start = std::max<qint64>(entry.range.location, 0);
            const qint64 end = std::min<qint64>(entry.range.location + entry.range.length, length);
            if (entry.range.length < 0 || end <= start)
                continue;
            entry.range = {start, end - start};
            kept.append(entry);
        }
        return kept;
    };
    DocumentAnnotations result;
    result.headings = clip(annotations.headings);
    result.codeBlocks = clip(annotations.codeBlocks);
    result.blockQuotes = clip(annotations.blockQuotes);
    result.taskItems = clip(annotations.taskItems);
    result.mentions = clip(annotations.mentions);
    result.comments = clip(annotations.comments);
    result.listItems = clip(annotations.listItems);
    return result;
}

} // namespace penwick
