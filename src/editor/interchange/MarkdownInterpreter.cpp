#include "editor/interchange/MarkdownInterpreter.h"

#include "editor/core/EditorContext.h"
#include "editor/extensions/LinkExtension.h"
#include "editor/interchange/InterchangeLimits.h"
#include "editor/interchange/PasteBlockStyles.h"
#include "logging/Log.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <map>
#include <vector>

namespace penwick::MarkdownInterpreter {

namespace {

const TextAttributes& baseAttributes() {
    static const TextAttributes attributes = EditorContext::defaultTypingAttributes();
    return attributes;
}

TextAttributes withFont(const TextFont& font) {
    TextAttributes attributes = baseAttributes();
    attributes.insert(TextKey::Font, QVariant::fromValue(font));
    return attributes;
}

const TextAttributes& inlineCodeAttributes() {
    static const TextAttributes attributes =
        withFont(PasteBlockStyles::bodyFont().withMonospace(true));
    return attributes;
}

const TextAttributes& codeBlockAttributes() {
    static const TextAttributes attributes = [] {
        TextAttributes a = withFont(PasteBlockStyles::codeBlockFont());
        a.insert(TextKey::ForegroundColor, QVariant::fromValue(EditorContext::defaultTextColor()));
        a.insert(TextKey::ParagraphStyle,
                 QVariant::fromValue(PasteBlockStyles::codeBlockParagraphStyle()));
        a.insert(TextKey::CodeBlock, true);
        return a;
    }();
    return attributes;
}

const std::array<QString, 18>& detectionMarkers() {
    static const std::array<QString, 18> markers{
        QStringLiteral("# "),    QStringLiteral("## "),    QStringLiteral("### "),
        QStringLiteral("#### "), QStringLiteral("##### "), QStringLiteral("###### "),
        QStringLiteral("```"),   QStringLiteral("> "),     QStringLiteral("- [ ]"),
        QStringLiteral("- [x]"), QStringLiteral("- [X]"),  QStringLiteral("- "),
        QStringLiteral("* "),    QStringLiteral("**"),     QStringLiteral("*"),
        QStringLiteral("~~"),    QStringLiteral("["),      QStringLiteral("`")};
    return markers;
}

bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimSpacesAndTabs(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool isBlank(QStringView line) {
    return trimSpacesAndTabs(line).isEmpty();
}

// ---- inline spans

// The first occurrence of one marker at or after a position. The inline scan only moves
// forward, so a search that found the marker at q answers every later search starting at or
// before q, and one that found nothing answers every later one: each line is searched about
// once per marker instead of once per opening character, which keeps a line of ten thousand
// unclosed "[" linear.
class ForwardFinder {
public:
    ForwardFinder(const QString& text, QString marker)
        : m_text(text), m_marker(std::move(marker)) {}

    qsizetype find(qsizetype from) {
        if (m_searched && from >= m_from && (m_found < 0 || from <= m_found))
            return m_found;
        m_searched = true;
        m_from = from;
        m_found = m_text.indexOf(m_marker, from);
        return m_found;
    }

private:
    const QString& m_text;
    QString m_marker;
    bool m_searched = false;
    qsizetype m_from = 0;
    qsizetype m_found = -1;
};

// Every run of backticks in a line, by length, so a code span finds its closing run (the next
// run of the same length) without searching the line again.
class BacktickRuns {
public:
    explicit BacktickRuns(const QString& line) {
        for (qsizetype i = 0; i < line.size();) {
            if (line[i] != u'`') {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < line.size() && line[end] == u'`')
                ++end;
            m_runs[end - i].push_back(i);
            i = end;
        }
    }

    // The start of the first run of exactly `length` backticks that starts after `from`.
    qsizetype next(qsizetype length, qsizetype from) const {
        const auto it = m_runs.find(length);
        if (it == m_runs.end())
            return -1;
        const auto found = std::upper_bound(it->second.begin(), it->second.end(), from);
        return found == it->second.end() ? -1 : *found;
    }

private:
    std::map<qsizetype, std::vector<qsizetype>> m_runs;
};

bool isAsciiPunctuation(QChar c) {
    return c.unicode() < 0x80 && std::ispunct(int(c.unicode())) != 0;
}

// Every place a character stands in a line other than escaped by a backslash, found from any
// position by a binary search: a line of many escaped "]" stays linear.
class UnescapedFinder {
public:
    UnescapedFinder(const QString& line, QChar wanted) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == u'\\' && i + 1 < line.size() && isAsciiPunctuation(line[i + 1]))
                ++i;
            else if (line[i] == wanted)
                m_at.push_back(i);
        }
    }

    // The first at or after `from`, or -1.
    qsizetype find(qsizetype from) const {
        const auto found = std::lower_bound(m_at.begin(), m_at.end(), from);
        return found == m_at.end() ? -1 : *found;
    }

private:
    std::vector<qsizetype> m_at;
};

// The code point before `at` and the one at `end`; a line's edges count as white space.
char32_t codePointBefore(const QString& text, qsizetype at) {
    if (at <= 0)
        return U' ';
    const QChar c = text[at - 1];
    if (c.isLowSurrogate() && at >= 2 && text[at - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[at - 2], c);
    return c.unicode();
}

char32_t codePointAt(const QString& text, qsizetype at) {
    if (at >= text.size())
        return U' ';
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[at + 1]);
    return c.unicode();
}

bool isWhitespace(char32_t c) {
    return QChar::isSpace(c);
}

// ASCII punctuation and Unicode punctuation, as CommonMark reads the edges of a delimiter run.
bool isPunctuation(char32_t c) {
    if (c < 0x80)
        return std::ispunct(int(c)) != 0;
    return QChar::isPunct(c);
}

// The CommonMark rules for whether a run of "*" or "~~" can open or close a span: a run that
// touches white space on the side of its text cannot, so "2 * 3 * 4" stays arithmetic.
struct Flanking {
    bool left = false;
    bool right = false;
};

Flanking flanking(const QString& text, qsizetype start, qsizetype end) {
    const char32_t before = codePointBefore(text, start);
    const char32_t after = codePointAt(text, end);
    Flanking f;
    f.left = !isWhitespace(after) &&
             (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
    f.right = !isWhitespace(before) &&
              (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
    return f;
}

enum Trait : unsigned { Bold = 1, Italic = 2, Strike = 4 };

const TextAttributes& spanAttributes(unsigned traits) {
    static const std::array<TextAttributes, 8> table = [] {
        std::array<TextAttributes, 8> out;
        for (unsigned t = 0; t < 8; ++t) {
            TextAttributes a = baseAttributes();
            if (t & (Bold | Italic)) {
                a.insert(
                    TextKey::Font,
                    QVariant::fromValue(
                        PasteBlockStyles::bodyFont().withBold(t & Bold).withItalic(t & Italic)));
            }
            if (t & Strike)
                a.insert(TextKey::StrikethroughStyle, 1);
            out[t] = a;
        }
        return out;
    }();
    return table[traits];
}

// A line's inline spans in two passes, as CommonMark reads emphasis: the first splits the line
// into text, code spans, links and runs of "*" or "~~", the second pairs the runs from the
// innermost out, so spans nest ("**bold *and italic***") and a run that pairs with nothing
// stays text.
class InlineParser {
public:
    explicit InlineParser(const QString& line)
        : m_line(line), m_backticks(line), m_closeBracket(line, u']'),
          m_closeParen(line, QStringLiteral(")")) {}

    InlineResult run() {
        tokenize();
        pairDelimiters();
        return {build(), m_hasSpan, m_hasEscape};
    }

private:
    struct Node {
        enum Kind { Plain, Run, Atom } kind = Plain;
        QString text;        // text, or the characters of a delimiter run
        AttributedText atom; // a code span or a link
        int remaining = 0;   // characters of a delimiter run not used by a span
    };

    struct Delimiter {
        qsizetype node;
        QChar character;
        int length; // of the whole run, for the rule of three
        bool canOpen;
        bool canClose;
        qsizetype previous;
        qsizetype next;
    };

    struct Span {
        qsizetype openerNode;
        qsizetype closerNode;
        unsigned trait;
    };

    void tokenize() {
        const qsizetype n = m_line.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = m_line[i];
            const qsizetype from = i;
            if (c == u'\\' && i + 1 < n && isAsciiPunctuation(m_line[i + 1])) {
                m_hasEscape = m_hasEscape || escapeIsMarkdown(i);
                m_plain.append(m_line[i + 1]);
                i += 2;
            } else if (c == u'`') {
                i = codeSpan(i);
            } else if (c == u'*' || c == u'~') {
                i = delimiterRun(i);
            } else if (c == u'[' && link(i, i)) {
            } else {
                m_plain.append(c);
                ++i;
            }
            noteLineStart(from, i);
        }
        flushPlain();
    }

    // What the line holds since it began (at its start or a line break), for telling the
    // escapes Markdown writes at a line's start ("\# not a heading", "1\. not an item").
    enum class LineSoFar { blank, digits, other };

    void noteLineStart(qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            const QChar c = m_line[k];
            if (c == QChar::LineSeparator)
                m_lineSoFar = LineSoFar::blank;
            else if (isSpaceOrTab(c) && m_lineSoFar == LineSoFar::blank)
                continue;
            else if (c >= u'0' && c <= u'9' && m_lineSoFar != LineSoFar::other)
                m_lineSoFar = LineSoFar::digits;
            else
                m_lineSoFar = LineSoFar::other;
        }
    }

    // Whether the backslash at `at` keeps Markdown syntax as text, as Markdown writers escape
    // it: a backslash before a character that would start a span anywhere, or a block at the
    // start of a line. Any other backslash before punctuation ("\d+\.\d+", "\"") says nothing
    // about the text being Markdown.
    bool escapeIsMarkdown(qsizetype at) const {
        const QChar escaped = m_line[at + 1];
        switch (escaped.unicode()) {
        case u'*':
        case u'_':
        case u'`':
        case u'[':
        case u']':
        case u'~':
        case u'<':
        case u'&':
            return true;
        case u'\\':
            return at + 2 < m_line.size() && isAsciiPunctuation(m_line[at + 2]);
        case u'#':
        case u'>':
        case u'-':
        case u'+':
        case u'=':
            return m_lineSoFar == LineSoFar::blank;
        case u'.':
        case u')':
            return m_lineSoFar == LineSoFar::digits;
        default:
            return false;
        }
    }

    void flushPlain() {
        if (m_plain.isEmpty())
            return;
        m_nodes.push_back({Node::Plain, m_plain, {}, 0});
        m_plain.clear();
    }

    void addAtom(AttributedText atom) {
        flushPlain();
        m_nodes.push_back({Node::Atom, {}, std::move(atom), 0});
        m_hasSpan = true;
    }

    // A run of n backticks closed by the next run of exactly n; an unclosed run is text.
    qsizetype codeSpan(qsizetype at) {
        qsizetype end = at;
        while (end < m_line.size() && m_line[end] == u'`')
            ++end;
        const qsizetype length = end - at;
        const qsizetype close = m_backticks.next(length, at);
        if (close < 0) {
            m_plain.append(QStringView(m_line).mid(at, length));
            return end;
        }
        QString content = m_line.mid(end, close - end);
        // One space each side makes room for backticks at the edges of the content.
        if (content.size() >= 2 && content.front() == u' ' && content.back() == u' ' &&
            !isBlank(content))
            content = content.mid(1, content.size() - 2);
        addAtom(AttributedText(content, inlineCodeAttributes()));
        return close + length;
    }

    qsizetype delimiterRun(qsizetype at) {
        const QChar c = m_line[at];
        qsizetype end = at;
        while (end < m_line.size() && m_line[end] == c)
            ++end;
        const qsizetype length = end - at;
        const QString characters = m_line.mid(at, length);
        // Strikethrough is written with exactly two tildes.
        if (c == u'~' && length != 2) {
            m_plain.append(characters);
            return end;
        }
        flushPlain();
        const Flanking f = flanking(m_line, at, end);
        m_nodes.push_back({Node::Run, characters, {}, int(length)});
        if (f.left || f.right) {
            const qsizetype previous =
                m_delimiters.empty() ? -1 : qsizetype(m_delimiters.size()) - 1;
            m_delimiters.push_back(
                {qsizetype(m_nodes.size()) - 1, c, int(length), f.left, f.right, previous, -1});
            if (previous >= 0)
                m_delimiters[previous].next = qsizetype(m_delimiters.size()) - 1;
        }
        return end;
    }

    void unlink(qsizetype d) {
        Delimiter& entry = m_delimiters[d];
        if (entry.previous >= 0)
            m_delimiters[entry.previous].next = entry.next;
        if (entry.next >= 0)
            m_delimiters[entry.next].previous = entry.previous;
        if (m_first == d)
            m_first = entry.next;
    }

    static bool ruleOfThreeAllows(const Delimiter& opener, const Delimiter& closer) {
        if (opener.character != u'*' || !(opener.canClose || closer.canOpen))
            return true;
        return (opener.length + closer.length) % 3 != 0 ||
               (opener.length % 3 == 0 && closer.length % 3 == 0);
    }

    // CommonMark's pairing of delimiter runs. The lowest opener worth looking at is remembered
    // per kind of closer, so a line of many unpaired runs stays linear.
    void pairDelimiters() {
        if (m_delimiters.empty())
            return;
        m_first = 0;
        std::array<qsizetype, 12> bottom;
        bottom.fill(-1);
        const auto bottomIndex = [](const Delimiter& closer) {
            return (closer.character == u'~' ? 6 : 0) + (closer.canOpen ? 3 : 0) +
                   closer.length % 3;
        };
        qsizetype closer = m_first;
        while (closer >= 0) {
            Delimiter& c = m_delimiters[closer];
            if (!c.canClose) {
                closer = c.next;
                continue;
            }
            qsizetype& floor = bottom[bottomIndex(c)];
            qsizetype opener = c.previous;
            while (opener > floor) {
                const Delimiter& o = m_delimiters[opener];
                if (o.character == c.character && o.canOpen && m_nodes[o.node].remaining > 0 &&
                    ruleOfThreeAllows(o, c))
                    break;
                opener = o.previous;
            }
            if (opener <= floor) {
                floor = c.previous;
                const qsizetype next = c.next;
                if (!c.canOpen)
                    unlink(closer);
                closer = next;
                continue;
            }
            Delimiter& o = m_delimiters[opener];
            Node& openerNode = m_nodes[o.node];
            Node& closerNode = m_nodes[c.node];
            const int used = c.character == u'~'                                      ? 2
                             : openerNode.remaining >= 2 && closerNode.remaining >= 2 ? 2
                                                                                      : 1;
            const unsigned trait = c.character == u'~' ? Strike : used == 2 ? Bold : Italic;
            m_spans.push_back({o.node, c.node, trait});
            m_hasSpan = true;
            openerNode.remaining -= used;
            closerNode.remaining -= used;
            // Runs between the two can no longer pair with anything outside them.
            for (qsizetype between = o.next; between >= 0 && between != closer;) {
                const qsizetype next = m_delimiters[between].next;
                unlink(between);
                between = next;
            }
            if (openerNode.remaining == 0)
                unlink(opener);
            if (closerNode.remaining == 0) {
                const qsizetype next = c.next;
                unlink(closer);
                closer = next;
            }
        }
    }

    AttributedText build() {
        // How many spans of each trait cover each node: +1 after the opener, -1 at the closer.
        std::vector<std::array<int, 3>> change(m_nodes.size() + 1, {0, 0, 0});
        for (const Span& span : m_spans) {
            const int index = span.trait == Bold ? 0 : span.trait == Italic ? 1 : 2;
            ++change[span.openerNode + 1][index];
            --change[span.closerNode][index];
        }
        AttributedText out;
        std::array<int, 3> depth{0, 0, 0};
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            for (int t = 0; t < 3; ++t)
                depth[t] += change[i][t];
            const unsigned traits = (depth[0] > 0 ? Bold : 0u) | (depth[1] > 0 ? Italic : 0u) |
                                    (depth[2] > 0 ? Strike : 0u);
            const Node& node = m_nodes[i];
            switch (node.kind) {
            case Node::Plain:
                out.append(node.text, spanAttributes(traits));
                break;
            case Node::Run:
                if (node.remaining > 0)
                    out.append(node.text.left(node.remaining), spanAttributes(traits));
                break;
            case Node::Atom: {
                AttributedText atom = node.atom;
                if (traits != 0)
                    addTraits(atom, traits);
                out.append(atom);
                break;
            }
            }
        }
        if (out.isEmpty())
            out.append(QString(), baseAttributes());
        return out;
    }

    static void addTraits(AttributedText& text, unsigned traits) {
        text.transformAttributes(text.fullRange(), [&](TextAttributes& attributes) {
            if (traits & (Bold | Italic)) {
                TextFont font = TextAttr::font(attributes).value_or(PasteBlockStyles::bodyFont());
                if (traits & Bold)
                    font = font.withBold(true);
                if (traits & Italic)
                    font = font.withItalic(true);
                attributes.insert(TextKey::Font, QVariant::fromValue(font));
            }
            if (traits & Strike)
                attributes.insert(TextKey::StrikethroughStyle, 1);
        });
    }

    bool link(qsizetype at, qsizetype& next) {
        const qsizetype bracket = m_closeBracket.find(at + 1);
        if (bracket < 0 || bracket == at + 1)
            return false;
        if (bracket + 1 >= m_line.size() || m_line[bracket + 1] != u'(')
            return false;
        const qsizetype paren = m_closeParen.find(bracket + 2);
        if (paren < 0 || paren == bracket + 2)
            return false;
        const QString text = m_line.mid(at + 1, bracket - at - 1);
        const LinkValidationResult result =
            LinkExtension::validate(m_line.mid(bracket + 2, paren - bracket - 2));
        switch (result.kind) {
        case LinkValidationResult::Kind::valid: {
            // The link's text has spans of its own; it holds no "]", so no link inside it.
            AttributedText shown = InlineParser(text).run().text;
            shown.addAttribute(TextKey::Link, result.url, shown.fullRange());
            addAtom(std::move(shown));
            next = paren + 1;
            return true;
        }
        // The pasted words themselves never reach the log, which is exported: only their length.
        case LinkValidationResult::Kind::blockedScheme:
            Log::warning(Log::Category::editor,
                         QStringLiteral("Blocked link with disallowed scheme in Markdown paste"),
                         {{QStringLiteral("scheme"), result.scheme},
                          {QStringLiteral("linkTextLength"), QString::number(text.size())}});
            return false;
        case LinkValidationResult::Kind::invalidURL:
            Log::warning(Log::Category::editor,
                         QStringLiteral("Rejected malformed URL in Markdown paste"),
                         {{QStringLiteral("linkTextLength"), QString::number(text.size())}});
            return false;
        case LinkValidationResult::Kind::emptyURL:
            return false;
        }
        return false;
    }

    const QString& m_line;
    BacktickRuns m_backticks;
    UnescapedFinder m_closeBracket;
    ForwardFinder m_closeParen;
    std::vector<Node> m_nodes;
    std::vector<Delimiter> m_delimiters;
    std::vector<Span> m_spans;
    qsizetype m_first = -1;
    QString m_plain;
    bool m_hasSpan = false;
    bool m_hasEscape = false;
    LineSoFar m_lineSoFar = LineSoFar::blank;
};

struct Heading {
    int level = 0;
    QString text;
};

std::optional<Heading> headingOf(const QString& line) {
    int hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    if (hashes < 1 || hashes > 6 || hashes >= line.size() || line[hashes] != u' ')
        return std::nullopt;
    return Heading{hashes, trimSpacesAndTabs(QStringView(line).mid(hashes + 1)).toString()};
}

// Whether a line begins a block of its own (a heading, quote or item), so it cannot carry on
// the line before it after a hard break.
bool startsBlock(const QString& line) {
    return headingOf(line) || line.startsWith(u"> ") || line.startsWith(u"- ") ||
           line.startsWith(u"* ") || parseOrderedItem(line);
}

// ---- fenced code

// A line of three or more backticks, trimmed of spaces and tabs, and what follows them. A fence
// that opens may name a language; one that closes holds nothing else. Text after the backticks
// that holds a backtick itself makes no fence: "```npm install x```" is inline code.
struct FenceLine {
    qsizetype backticks = 0; // 0: no fence
    bool canClose = false;
};

FenceLine fenceOf(QStringView line) {
    const QStringView trimmed = trimSpacesAndTabs(line);
    qsizetype count = 0;
    while (count < trimmed.size() && trimmed[count] == u'`')
        ++count;
    if (count < 3 || trimmed.mid(count).contains(u'`'))
        return {};
    return {count, count == trimmed.size()};
}

// The fenced code blocks of the lines: for each line that opens one, the line that closes it.
// A fence that nothing closes is no fence: its line stays text and the lines after it are read
// as they are, so a stray fence never swallows the rest of a paste.
std::vector<qsizetype> pairFences(const std::vector<FenceLine>& fences) {
    const qsizetype n = qsizetype(fences.size());
    // The longest closing fence at or after each line, so a fence that nothing closes is told
    // at once and many of them stay linear.
    std::vector<qsizetype> longestCloserFrom(n + 1, 0);
    for (qsizetype i = n - 1; i >= 0; --i)
        longestCloserFrom[i] =
            std::max(longestCloserFrom[i + 1], fences[i].canClose ? fences[i].backticks : 0);
    std::vector<qsizetype> closing(n, -1);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype length = fences[i].backticks;
        if (length == 0 || longestCloserFrom[i + 1] < length)
            continue;
        qsizetype j = i + 1;
        while (!(fences[j].canClose && fences[j].backticks >= length))
            ++j;
        closing[i] = j;
        i = j;
    }
    return closing;
}

// ---- blocks

class BlockBuilder {
public:
    // Starts a block after `blankLines` blank lines: one blank line only separates blocks, as
    // Markdown writes them; each further one is an empty paragraph.
    void startBlock(qsizetype blankLines) {
        if (m_out.isEmpty())
            return;
        m_out.append(QString(1 + std::max<qsizetype>(blankLines - 1, 0), u'\n'), baseAttributes());
    }

    void endLine() {
        if (!m_out.isEmpty())
            m_out.append(QStringLiteral("\n"), baseAttributes());
    }

    void heading(const Heading& heading) {
        const qsizetype start = m_out.length();
        m_out.append(parseInline(heading.text).text);
        const TextRange range{start, m_out.length() - start};
        m_out.addAttribute(TextKey::Font,
                           QVariant::fromValue(PasteBlockStyles::headingFont(heading.level)),
                           range);
        m_out.addAttribute(TextKey::Heading, heading.level, range);
    }

    void quote(const QString& text) {
        const qsizetype start = m_out.length();
        m_out.append(parseInline(text).text);
        const TextRange range{start, m_out.length() - start};
        m_out.addAttributes(
            {{TextKey::ForegroundColor, QVariant::fromValue(PasteBlockStyles::quoteColor())},
             {TextKey::ParagraphStyle,
              QVariant::fromValue(PasteBlockStyles::quoteParagraphStyle())},
             {TextKey::BlockQuote, true}},
            range);
    }

    void task(bool checked, const QString& text) {
        const qsizetype start = m_out.length();
        m_out.append(checked ? QStringLiteral("☑ ") : QStringLiteral("☐ "), baseAttributes());
        m_out.append(parseInline(text).text);
        m_out.addAttribute(TextKey::TaskItem, checked, {start, m_out.length() - start});
    }

    void item(const QString& marker, const QString& text) {
        m_out.append(marker, baseAttributes());
        m_out.append(parseInline(text).text);
    }

    // Returns whether the paragraph held a span.
    bool paragraph(const QString& line) {
        InlineResult result = parseInline(line);
        m_out.append(result.text);
        return result.hasSpan || result.hasEscape;
    }

    void codeBlock(const QStringList& lines) {
        m_out.append(lines.join(u'\n'), codeBlockAttributes());
    }

    AttributedText& result() { return m_out; }

private:
    AttributedText m_out;
};

// A line ending in two or more spaces breaks the line without ending the paragraph: the next
// line carries on after a line separator, unless it is blank or begins a block of its own.
QString withHardBreaks(const QStringList& lines, const std::vector<qsizetype>& closing,
                       qsizetype& at) {
    QString text = lines[at];
    while (text.endsWith(QLatin1String("  ")) && at + 1 < lines.size()) {
        const QString& next = lines[at + 1];
        if (isBlank(next) || closing[at + 1] >= 0 || startsBlock(next))
            break;
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        text = text.left(end) + QChar(QChar::LineSeparator) + next;
        ++at;
    }
    return text;
}

} // namespace

bool looksLikeMarkdown(QStringView text) {
    // A decimal digit (any script) directly before ". ".
    for (qsizetype dot = text.indexOf(u". "); dot >= 0; dot = text.indexOf(u". ", dot + 1)) {
        if (dot == 0)
            continue;
        char32_t before = text[dot - 1].unicode();
        if (QChar::isLowSurrogate(before) && dot >= 2 && text[dot - 2].isHighSurrogate())
            before = QChar::surrogateToUcs4(text[dot - 2], text[dot - 1]);
        if (QChar::isDigit(before))
            return true;
    }
    for (const QString& marker : detectionMarkers()) {
        if (text.contains(marker))
            return true;
    }
    for (qsizetype slash = text.indexOf(u'\\'); slash >= 0 && slash + 1 < text.size();
         slash = text.indexOf(u'\\', slash + 1)) {
        if (isAsciiPunctuation(text[slash + 1]))
            return true;
    }
    return false;
}

std::optional<OrderedItem> parseOrderedItem(QStringView line) {
    const qsizetype dot = line.indexOf(u'.');
    if (dot <= 0 || dot + 1 >= line.size() || line[dot + 1] != u' ')
        return std::nullopt;
    qint64 number = 0;
    for (const QChar c : line.first(dot)) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (number > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    return OrderedItem{number, line.mid(dot + 2).toString()};
}

InlineResult parseInline(const QString& line) {
    if (line.isEmpty())
        return {AttributedText(QString(), baseAttributes()), false};
    return InlineParser(line).run();
}

std::optional<AttributedText> interpret(const AttributedText& pasted) {
    return interpret(pasted.string());
}

std::optional<AttributedText> interpret(const QString& text) {
    if (text.size() > InterchangeLimits::maxInputBytes / qsizetype(sizeof(QChar))) {
        Log::warning(Log::Category::editor, QStringLiteral("Markdown paste too large to interpret"),
                     {{QStringLiteral("length"), QString::number(text.size())}});
        return std::nullopt;
    }
    if (!looksLikeMarkdown(text))
        return std::nullopt;

    QStringList lines = text.split(u'\n');
    // The line feed that ends the last line is not a line of its own.
    const bool endsWithLineFeed = lines.size() > 1 && lines.back().isEmpty();
    if (endsWithLineFeed)
        lines.removeLast();
    std::vector<FenceLine> fences;
    fences.reserve(size_t(lines.size()));
    for (const QString& line : lines)
        fences.push_back(fenceOf(line));
    const std::vector<qsizetype> closing = pairFences(fences);

    BlockBuilder out;
    bool found = false;
    qsizetype blankLines = 0;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        if (isBlank(lines[at])) {
            ++blankLines;
            continue;
        }
        out.startBlock(blankLines);
        blankLines = 0;
        if (closing[at] >= 0) {
            out.codeBlock(lines.mid(at + 1, closing[at] - at - 1));
            found = true;
            at = closing[at];
            continue;
        }
        const QString& line = lines[at];
        if (const auto heading = headingOf(line)) {
            out.heading(*heading);
            found = true;
            continue;
        }
        const QString joined = withHardBreaks(lines, closing, at);
        if (joined.startsWith(u"> ")) {
            out.quote(joined.mid(2));
        } else if (joined.startsWith(u"- [ ] ")) {
            out.task(false, joined.mid(6));
        } else if (joined.startsWith(u"- [x] ") || joined.startsWith(u"- [X] ")) {
            out.task(true, joined.mid(6));
        } else if (joined.startsWith(u"- ") || joined.startsWith(u"* ")) {
            out.item(QStringLiteral("• "), joined.mid(2));
        } else if (const auto item = parseOrderedItem(joined)) {
            out.item(QString::number(item->number) + QStringLiteral(". "), item->rest);
        } else {
            found = out.paragraph(joined) || found;
            continue;
        }
        found = true;
    }
    // Blank lines at the end keep the paste ending on a line of its own.
    if (blankLines > 0 || endsWithLineFeed)
        out.endLine();
    // An empty result would replace the paste with nothing; keeping the paste is better.
    if (!found || out.result().isEmpty())
        return std::nullopt;
    return std::move(out.result());
}

} // namespace penwick::MarkdownInterpreter
