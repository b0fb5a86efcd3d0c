#include "editor/interchange/MarkdownSerializer.h"

#include "editor/core/LinkSafety.h"
#include "editor/interchange/MarkdownInterpreter.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace penwick::MarkdownSerializer {

namespace {

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// For each paragraph, the first entry of a list (in list order) whose range intersects it: the
// entry starts before the paragraph ends and the paragraph starts before the entry ends. Built
// in one pass over the entries, so a long text with many annotations stays linear: every
// paragraph is claimed once, and claimed paragraphs are skipped by path-halving jumps.
template <class Entry> class FirstEntryIndex {
public:
    FirstEntryIndex(const QList<Entry>& entries, const std::vector<TextRange>& paragraphs)
        : m_owner(paragraphs.size(), nullptr), m_next(paragraphs.size() + 1) {
        for (size_t i = 0; i < m_next.size(); ++i)
            m_next[i] = i;
        for (const Entry& entry : entries) {
            const qint64 start = entry.range.location;
            const qint64 end = start + std::max<qint64>(entry.range.length, 0);
            auto first = std::upper_bound(
                paragraphs.begin(), paragraphs.end(), start,
                [](qint64 value, const TextRange& p) { return value < qint64(p.end()); });
            for (size_t i = nextFree(size_t(first - paragraphs.begin()));
                 i < paragraphs.size() && qint64(paragraphs[i].location) < end;
                 i = nextFree(i + 1)) {
                m_owner[i] = &entry;
                m_next[i] = i + 1;
            }
        }
    }

    const Entry* at(size_t paragraph) const { return m_owner[paragraph]; }

private:
    size_t nextFree(size_t i) {
        while (m_next[i] != i) {
            m_next[i] = m_next[m_next[i]];
            i = m_next[i];
        }
        return i;
    }

    std::vector<const Entry*> m_owner;
    std::vector<size_t> m_next;
};

struct AnnotationIndex {
    FirstEntryIndex<DocumentAnnotations::AnnotationEntry<qint64>> headings;
    FirstEntryIndex<DocumentAnnotations::AnnotationEntry<bool>> codeBlocks;
    FirstEntryIndex<DocumentAnnotations::AnnotationEntry<bool>> blockQuotes;
    FirstEntryIndex<DocumentAnnotations::AnnotationEntry<bool>> taskItems;

    AnnotationIndex(const DocumentAnnotations& a, const std::vector<TextRange>& paragraphs)
        : headings(a.headings, paragraphs), codeBlocks(a.codeBlocks, paragraphs),
          blockQuotes(a.blockQuotes, paragraphs), taskItems(a.taskItems, paragraphs) {}
};

QString linkTarget(const QVariant& value) {
    if (!isAllowedLink(value))
        return {};
    QString url = TextAttr::linkString({{TextKey::Link, value}});
    url.replace(u')', QStringLiteral("%29"));
    url.replace(u'[', QStringLiteral("%5B"));
    url.replace(u']', QStringLiteral("%5D"));
    return url;
}

QString renderRun(const QString& text, const TextAttributes& attributes) {
    const auto font = TextAttr::font(attributes);
    QString open;
    if (font && font->isBold())
        open += QStringLiteral("**");
    if (font && font->italic)
        open += u'*';
    if (TextAttr::intValue(attributes, TextKey::StrikethroughStyle) != 0)
        open += QStringLiteral("~~");
    if (font && font->monospace)
        open += u'`';
    QString close = open;
    std::reverse(close.begin(), close.end());

    QString body = text;
    body.replace(QChar(QChar::LineSeparator), QStringLiteral("  \n"));
    QString rendered = open + body + close;
    if (const QVariant link = attributes.value(TextKey::Link); link.isValid()) {
        if (const QString url = linkTarget(link); !url.isEmpty())
            rendered = u'[' + rendered + QStringLiteral("](") + url + u')';
    }
    return rendered;
}

QString render(const AttributedText& content) {
    QString out;
    for (const AttributedText::Run& run : content.runs())
        out +=
            renderRun(content.string().mid(run.range.location, run.range.length), run.attributes);
    return out;
}

// The content after a marker of `markerLength` UTF-16 units; the whole content when the marker
// is all there is.
AttributedText afterMarker(const AttributedText& content, qsizetype markerLength) {
    if (markerLength <= 0 || markerLength >= content.length())
        return content;
    return content.mid(markerLength);
}

QString serializeParagraph(const AttributedText& text, TextRange paragraph, size_t index,
                           const AnnotationIndex& annotations) {
    const QString& string = text.string();
    qsizetype begin = paragraph.location;
    qsizetype end = paragraph.end();
    while (begin < end && isLineBreak(string[begin]))
        ++begin;
    while (end > begin && isLineBreak(string[end - 1]))
        --end;
    const QString trimmed = string.mid(begin, end - begin);
    const AttributedText content = text.mid(TextRange{begin, end - begin});

    if (const auto* heading = annotations.headings.at(index)) {
        const qint64 level = std::clamp<qint64>(heading->value, 1, 6);
        return QString(level, u'#') + u' ' + render(content);
    }
    if (annotations.codeBlocks.at(index))
        return trimmed;
    if (annotations.blockQuotes.at(index))
        return QStringLiteral("> ") + render(content);
    if (const auto* task = annotations.taskItems.at(index)) {
        const bool hasBox =
            trimmed.startsWith(u"☐ ") || trimmed.startsWith(u"☑ ") || trimmed.startsWith(u"☒ ");
        return (task->value ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) +
               render(hasBox ? afterMarker(content, 2) : content);
    }
    if (trimmed.startsWith(u"• "))
        return QStringLiteral("- ") + render(afterMarker(content, 2));
    if (const auto item = MarkdownInterpreter::parseOrderedItem(trimmed)) {
        const qsizetype markerLength = trimmed.size() - item->rest.size();
        return QString::number(item->number) + QStringLiteral(". ") +
               render(afterMarker(content, markerLength));
    }
    return render(content);
}

} // namespace

QString serialize(const AttributedText& text, const DocumentAnnotations& annotations) {
    std::vector<TextRange> paragraphs;
    for (qsizetype at = 0; at < text.length();) {
        const TextRange paragraph = text.paragraphRange(TextRange{at, 0});
        if (paragraph.isEmpty())
            break;
        paragraphs.push_back(paragraph);
        at = paragraph.end();
    }
    const AnnotationIndex index(annotations, paragraphs);
    QStringList lines;
    lines.reserve(qsizetype(paragraphs.size()));
    for (size_t i = 0; i < paragraphs.size(); ++i)
        lines.append(serializeParagraph(text, paragraphs[i], i, index));
    return lines.join(u'\n');
}

} // namespace penwick::MarkdownSerializer
