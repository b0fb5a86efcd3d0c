#include "editor/interchange/MarkdownSerializer.h"

#include "editor/core/LinkSafety.h"
#include "editor/interchange/MarkdownInterpreter.h"
#include "platform/text/PlainText.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <vector>

namespace penwick::MarkdownSerializer {

namespace {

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

// ---- inline

enum Emphasis : unsigned { Bold = 1, Italic = 2, Strike = 4 };

// A stretch of a paragraph with one look, as far as Markdown can write it.
struct Piece {
    QString text;
    unsigned emphasis = 0;
    bool code = false;
    QString link;         // the escaped target, empty for none
    bool neutral = false; // white space or a line break at the edge of a stretch
    bool lineBreak = false;

    bool sameLook(const Piece& other) const {
        return emphasis == other.emphasis && code == other.code && link == other.link;
    }
};

Piece pieceOf(const QString& text, const TextAttributes& attributes) {
    Piece piece;
    piece.text = text;
    const auto font = TextAttr::font(attributes);
    if (font && font->isBold())
        piece.emphasis |= Bold;
    if (font && font->italic)
        piece.emphasis |= Italic;
    if (TextAttr::intValue(attributes, TextKey::StrikethroughStyle) != 0)
        piece.emphasis |= Strike;
    piece.code = font && font->monospace;
    if (const QVariant link = attributes.value(TextKey::Link); link.isValid())
        piece.link = linkTarget(link);
    return piece;
}

bool isInlineSpace(QChar c) {
    return c.isSpace() && c != QChar::LineSeparator;
}

// Splits a stretch into its core and the white space around it, and every line separator into
// a piece of its own: a span that opened or closed next to white space would not be one.
void appendSplit(std::vector<Piece>& out, const Piece& piece) {
    const auto push = [&](QString text, bool neutral, bool lineBreak) {
        if (text.isEmpty())
            return;
        Piece p = piece;
        p.text = std::move(text);
        p.neutral = neutral;
        p.lineBreak = lineBreak;
        out.push_back(std::move(p));
    };
    const QStringList lines = piece.text.split(QChar::LineSeparator);
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (l > 0)
            push(QString(QChar::LineSeparator), true, true);
        const QString& line = lines[l];
        if (piece.code) {
            push(line, false, false);
            continue;
        }
        qsizetype begin = 0;
        qsizetype end = line.size();
        while (begin < end && isInlineSpace(line[begin]))
            ++begin;
        while (end > begin && isInlineSpace(line[end - 1]))
            --end;
        push(line.left(begin), true, false);
        push(line.mid(begin, end - begin), false, false);
        push(line.mid(end), end > begin, false);
    }
}

// The pieces of a paragraph: runs of the same look joined, white space at the edges of a
// stretch given only the emphasis of both its neighbours.
std::vector<Piece> piecesOf(const AttributedText& content) {
    std::vector<Piece> joined;
    for (const AttributedText::Run& run : content.runs()) {
        Piece piece =
            pieceOf(content.string().mid(run.range.location, run.range.length), run.attributes);
        if (!joined.empty() && joined.back().sameLook(piece))
            joined.back().text += piece.text;
        else
            joined.push_back(std::move(piece));
    }
    std::vector<Piece> pieces;
    for (const Piece& piece : joined)
        appendSplit(pieces, piece);
    const qsizetype n = qsizetype(pieces.size());
    std::vector<unsigned> before(n, 0);
    std::vector<unsigned> after(n, 0);
    for (qsizetype i = 0, last = -1; i < n; ++i) {
        before[i] = last >= 0 ? pieces[last].emphasis : 0;
        if (!pieces[i].neutral)
            last = i;
    }
    for (qsizetype i = n - 1, next = -1; i >= 0; --i) {
        after[i] = next >= 0 ? pieces[next].emphasis : 0;
        if (!pieces[i].neutral)
            next = i;
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (pieces[i].neutral) {
            pieces[i].emphasis &= before[i] & after[i];
            pieces[i].code = pieces[i].code && !pieces[i].lineBreak;
        }
    }
    return pieces;
}

qsizetype longestRun(const QString& text, QChar c) {
    qsizetype longest = 0;
    qsizetype current = 0;
    for (const QChar ch : text) {
        current = ch == c ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    return longest;
}

// A code span whose backticks outnumber any run inside it, padded where its content starts or
// ends with a backtick or with a space the reader would take.
QString codeSpan(const QString& content) {
    const QString ticks(longestRun(content, u'`') + 1, u'`');
    const bool spaced =
        content.startsWith(u' ') && content.endsWith(u' ') && !content.trimmed().isEmpty();
    const bool pad = content.startsWith(u'`') || content.endsWith(u'`') || spaced;
    return pad ? ticks + u' ' + content + u' ' + ticks : ticks + content + ticks;
}

// ---- escapes

bool isAsciiPunctuation(QChar c) {
    return c.unicode() < 0x80 && std::ispunct(int(c.unicode())) != 0;
}

bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

// Where a line that begins with `text` would start a block (a heading, quote, item, rule or
// heading underline), the index the backslash goes before; -1 where it starts none. The end
// of `text` counts as the end of the marker: what follows is another stretch.
qsizetype blockSyntaxAt(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isSpaceOrTab(text[i]))
        ++i;
    if (i >= n)
        return -1;
    const auto endsMarker = [&](qsizetype j) { return j >= n || isSpaceOrTab(text[j]); };
    const QChar c = text[i];
    if (c == u'>')
        return i;
    if (c == u'#') {
        qsizetype j = i;
        while (j < n && text[j] == u'#')
            ++j;
        return j - i <= 6 && endsMarker(j) ? i : -1;
    }
    if ((c == u'-' || c == u'+' || c == u'*') && endsMarker(i + 1))
        return i;
    if (c == u'-' || c == u'=') {
        for (qsizetype j = i; j < n; ++j) {
            if (text[j] != c && !isSpaceOrTab(text[j]))
                return -1;
        }
        return i;
    }
    qsizetype j = i;
    while (j < n && text[j] >= u'0' && text[j] <= u'9')
        ++j;
    if (j > i && j < n && (text[j] == u'.' || text[j] == u')') && endsMarker(j + 1))
        return j;
    return -1;
}

// An entity reference CommonMark would decode ("&amp;", "&#65;", "&#x41;") starts at `at`.
bool startsEntity(const QString& text, qsizetype at) {
    static const QRegularExpression entity(
        QStringLiteral("&(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{0,31});"));
    return entity
        .match(text, at, QRegularExpression::NormalMatch,
               QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

// Whether the character at `at` would be read as Markdown rather than as itself. The edges of
// `text` count as neighbours that might be syntax: a marker or another stretch may follow.
bool needsEscape(const QString& text, qsizetype at, bool inLink, bool followed) {
    const qsizetype n = text.size();
    const QChar c = text[at];
    const bool first = at == 0;
    const bool last = at + 1 == n;
    const QChar before = first ? QChar() : text[at - 1];
    const QChar after = last ? QChar() : text[at + 1];
    switch (c.unicode()) {
    case u'\\':
        return last ? followed : isAsciiPunctuation(after);
    case u'`':
    case u'[':
        return true;
    case u']':
        return inLink;
    case u'*':
        // Between white space a star opens and closes nothing ("2 * 3").
        return first || last || !before.isSpace() || !after.isSpace();
    case u'_':
        // Nor does an underscore inside a word ("snake_case").
        if (!first && !last && before.isLetterOrNumber() && after.isLetterOrNumber())
            return false;
        return first || last || !before.isSpace() || !after.isSpace();
    case u'~':
        return first || last || before == u'~' || after == u'~';
    case u'<':
        return last || after.isLetter() || after == u'/' || after == u'!' || after == u'?';
    case u'&':
        return startsEntity(text, at);
    default:
        return false;
    }
}

// Text written so both readers read it as the same text: a backslash before every character
// that would otherwise open a span, a tag or an entity, and before the marker of a block where
// the text begins a line.
QString escapedText(const QString& text, bool atLineStart, bool inLink, bool followed) {
    const qsizetype block = atLineStart ? blockSyntaxAt(text) : -1;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == block || needsEscape(text, i, inLink, followed))
            out += u'\\';
        out += text[i];
    }
    return out;
}

// `followed`: something is written after the piece (another piece or a span's marker).
QString pieceText(const Piece& piece, bool atLineStart, bool followed) {
    if (piece.lineBreak)
        return QStringLiteral("  \n");
    return piece.code ? codeSpan(piece.text)
                      : escapedText(piece.text, atLineStart, !piece.link.isEmpty(), followed);
}

// Writes the pieces with their spans nested: a span stays open across every piece that keeps
// it, the longer-lived of two spans opening first, a link outermost. "**is bold *and
// italic***" rather than a span closed and reopened at every change.
QString render(const AttributedText& content) {
    const std::vector<Piece> pieces = piecesOf(content);
    struct Open {
        unsigned emphasis; // 0 for the link
    };
    std::vector<Open> open;
    QString link; // of the open link
    QString out;
    const auto marker = [](unsigned emphasis) {
        return emphasis == Bold     ? QStringLiteral("**")
               : emphasis == Italic ? QStringLiteral("*")
                                    : QStringLiteral("~~");
    };
    const auto closeFrom = [&](size_t keep) {
        while (open.size() > keep) {
            const Open top = open.back();
            open.pop_back();
            out += top.emphasis ? marker(top.emphasis) : QStringLiteral("](") + link + u')';
        }
    };
    // Until the first stretch that is more than white space, a line may still begin a block.
    bool atLineStart = true;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        size_t keep = 0;
        while (keep < open.size() &&
               (open[keep].emphasis ? (piece.emphasis & open[keep].emphasis) != 0
                                    : piece.link == link))
            ++keep;
        closeFrom(keep);
        const bool linkOpen = !open.empty() && open.front().emphasis == 0;
        if (!piece.link.isEmpty() && !linkOpen) {
            closeFrom(0);
            out += u'[';
            link = piece.link;
            open.push_back({0});
        }
        unsigned missing = piece.emphasis;
        for (const Open& o : open)
            missing &= ~o.emphasis;
        // How far each missing span reaches, so the longest opens outermost.
        std::vector<std::pair<size_t, unsigned>> reach;
        for (const unsigned e : {Bold, Italic, Strike}) {
            if (!(missing & e))
                continue;
            size_t end = i;
            while (end < pieces.size() && (pieces[end].emphasis & e) &&
                   pieces[end].link == piece.link)
                ++end;
            reach.push_back({end, e});
        }
        std::stable_sort(reach.begin(), reach.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [end, e] : reach) {
            out += marker(e);
            open.push_back({e});
        }
        const bool followed = i + 1 < pieces.size() || !open.empty();
        out += pieceText(piece, atLineStart, followed);
        atLineStart = piece.lineBreak || (atLineStart && piece.neutral);
    }
    closeFrom(0);
    return out;
}

// The content after a marker of `markerLength` UTF-16 units; the whole content when the marker
// is all there is.
AttributedText afterMarker(const AttributedText& content, qsizetype markerLength) {
    if (markerLength <= 0 || markerLength >= content.length())
        return content;
    return content.mid(markerLength);
}

// ---- blocks

// A heading's text that ends in a run of "#" after white space would lose the run, which
// readers take for the heading's closing sequence.
QString withoutClosingSequence(QString heading) {
    qsizetype start = heading.size();
    while (start > 0 && heading[start - 1] == u'#')
        --start;
    if (start < heading.size() && (start == 0 || isSpaceOrTab(heading[start - 1])))
        heading.insert(start, u'\\');
    return heading;
}

// One paragraph as Markdown: its kind decides what may sit next to it without a blank line.
struct Block {
    enum Kind { empty, plain, heading, code, quote, task, bullet, ordered } kind = empty;
    QString line; // the prefix and the rendered content; for code, the text as it is
};

Block blockOf(const AttributedText& text, TextRange paragraph, size_t index,
              const AnnotationIndex& annotations) {
    const QString& string = text.string();
    qsizetype begin = paragraph.location;
    qsizetype end = paragraph.end();
    while (begin < end && PlainText::endsLine(string[begin]))
        ++begin;
    while (end > begin && PlainText::endsLine(string[end - 1]))
        --end;
    const QString trimmed = string.mid(begin, end - begin);
    const AttributedText content = text.mid(TextRange{begin, end - begin});

    if (const auto* heading = annotations.headings.at(index)) {
        const qint64 level = std::clamp<qint64>(heading->value, 1, 6);
        return {Block::heading,
                QString(level, u'#') + u' ' + withoutClosingSequence(render(content))};
    }
    if (annotations.codeBlocks.at(index))
        return {Block::code, trimmed};
    if (annotations.blockQuotes.at(index))
        return {Block::quote, QStringLiteral("> ") + render(content)};
    if (const auto* task = annotations.taskItems.at(index)) {
        const bool hasBox =
            trimmed.startsWith(u"☐ ") || trimmed.startsWith(u"☑ ") || trimmed.startsWith(u"☒ ");
        return {Block::task, (task->value ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) +
                                 render(hasBox ? afterMarker(content, 2) : content)};
    }
    if (trimmed.startsWith(u"• "))
        return {Block::bullet, QStringLiteral("- ") + render(afterMarker(content, 2))};
    if (const auto item = MarkdownInterpreter::parseOrderedItem(trimmed)) {
        const qsizetype markerLength = trimmed.size() - item->rest.size();
        return {Block::ordered, QString::number(item->number) + QStringLiteral(". ") +
                                    render(afterMarker(content, markerLength))};
    }
    if (trimmed.trimmed().isEmpty())
        return {};
    return {Block::plain, render(content)};
}

// Lines of code between fences longer than any run of backticks inside them.
QString fenced(const QStringList& lines) {
    const QString fence(std::max<qsizetype>(3, longestRun(lines.join(u'\n'), u'`') + 1), u'`');
    return fence + u'\n' + lines.join(u'\n') + u'\n' + fence;
}

bool sameList(Block::Kind a, Block::Kind b) {
    return a == b && (a == Block::task || a == Block::bullet || a == Block::ordered);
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
    // Blocks are set apart by a blank line, so CommonMark readers end each where it ends; only
    // the items of one list follow each other directly. Every empty paragraph between two
    // blocks is one more blank line; empty paragraphs at either end have nothing to keep apart.
    QString out;
    Block::Kind previous = Block::empty;
    qsizetype emptyLines = 0;
    const auto append = [&](Block::Kind kind, const QString& markdown) {
        if (previous != Block::empty) {
            const bool adjacent = emptyLines == 0 && sameList(previous, kind);
            out += QString(adjacent ? 1 : emptyLines + 2, u'\n');
        }
        out += markdown;
        previous = kind;
        emptyLines = 0;
    };
    std::vector<Block> blocks;
    blocks.reserve(paragraphs.size());
    for (size_t i = 0; i < paragraphs.size(); ++i)
        blocks.push_back(blockOf(text, paragraphs[i], i, index));
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        if (block.kind == Block::code) {
            QStringList lines{block.line};
            for (; i + 1 < blocks.size() && blocks[i + 1].kind == Block::code; ++i)
                lines.append(blocks[i + 1].line);
            append(Block::code, fenced(lines));
        } else if (block.kind == Block::empty) {
            ++emptyLines;
        } else {
            append(block.kind, block.line);
        }
    }
    return out;
}

} // namespace penwick::MarkdownSerializer
