#include "editor/interchange/HtmlNestingScan.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace penwick {

namespace {

using Name = std::uint64_t;

// What the tree builder does with an element, as far as nesting goes.
enum Flag : std::uint32_t {
    Void = 1 << 0,            // never stays open
    ClosesParagraph = 1 << 1, // its start tag closes an open p
    Heading = 1 << 2,
    ScopeBoundary = 1 << 3, // a search for an element to close stops here
    TablePart = 1 << 4,
    TableBoundary = 1 << 5, // a table part's search stops here
    RawText = 1 << 6,       // content is text up to its own end tag
    ForeignRoot = 1 << 7,   // svg, math: self-closing tags count inside
    ListItem = 1 << 8,
    ListItemBoundary = 1 << 9,
    Definition = 1 << 10, // dd, dt
    Cell = 1 << 11,       // td, th
    Row = 1 << 12,
    Section = 1 << 13, // tbody, thead, tfoot
    Option = 1 << 14,
    OptGroup = 1 << 15,
    Paragraph = 1 << 16,
    DefinitionList = 1 << 17,
    PlainText = 1 << 18,
};

constexpr char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

constexpr Name kHashStart = 14695981039346656037ull;

constexpr Name hashStep(Name hash, char c) {
    return (hash ^ static_cast<unsigned char>(lower(c))) * 1099511628211ull;
}

Name nameOf(std::string_view text) {
    Name hash = kHashStart;
    for (const char c : text)
        hash = hashStep(hash, c);
    return hash;
}

const QHash<Name, std::uint32_t>& flagTable() {
    static const QHash<Name, std::uint32_t> table = [] {
        QHash<Name, std::uint32_t> t;
        const auto mark = [&t](std::initializer_list<std::string_view> names, std::uint32_t flag) {
            for (const std::string_view name : names)
                t[nameOf(name)] |= flag;
        };
        mark({"area",   "base",  "basefont", "bgsound", "br",     "col",  "embed", "frame",
              "hr",     "image", "img",      "input",   "keygen", "link", "meta",  "param",
              "source", "track", "wbr",      "html",    "head",   "body"},
             Void);
        mark({"address", "article", "aside", "blockquote", "center",     "details",   "dialog",
              "dir",     "div",     "dl",    "fieldset",   "figcaption", "figure",    "footer",
              "header",  "hgroup",  "main",  "menu",       "nav",        "ol",        "p",
              "section", "summary", "ul",    "h1",         "h2",         "h3",        "h4",
              "h5",      "h6",      "pre",   "listing",    "form",       "plaintext", "table",
              "hr",      "xmp",     "li",    "dd",         "dt"},
             ClosesParagraph);
        mark({"h1", "h2", "h3", "h4", "h5", "h6"}, Heading);
        mark({"applet", "caption", "table", "td", "th", "marquee", "object", "template", "button",
              "svg", "math"},
             ScopeBoundary);
        mark({"table", "caption", "colgroup", "tbody", "thead", "tfoot", "tr", "td", "th"},
             TablePart);
        mark({"table", "template"}, TableBoundary);
        mark({"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"},
             RawText);
        mark({"svg", "math"}, ForeignRoot);
        mark({"li"}, ListItem);
        mark({"ul", "ol"}, ListItemBoundary);
        mark({"dd", "dt"}, Definition);
        mark({"dl"}, DefinitionList);
        mark({"td", "th"}, Cell);
        mark({"tr"}, Row);
        mark({"tbody", "thead", "tfoot"}, Section);
        mark({"option"}, Option);
        mark({"optgroup"}, OptGroup);
        mark({"p"}, Paragraph);
        mark({"plaintext"}, PlainText);
        return t;
    }();
    return table;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

class Scanner {
public:
    Scanner(QByteArrayView html, int depthLimit, qint64 workLimit)
        : m_html(html), m_flags(flagTable()), m_depthLimit(depthLimit), m_workLimit(workLimit) {}

    HtmlNestingEstimate run() {
        qsizetype at = 0;
        while (!m_result.exceeded) {
            at = m_html.indexOf('<', at);
            if (at < 0 || at + 1 >= m_html.size())
                break;
            at = token(at + 1);
        }
        return m_result;
    }

private:
    struct Entry {
        Name name;
        std::uint32_t flags;
    };
    struct Tag {
        Name name;
        std::uint32_t flags;
    };

    // Reads the markup after a "<" at `at`; returns where scanning goes on.
    qsizetype token(qsizetype at) {
        const char c = m_html[at];
        if (c == '!') {
            if (m_html.sliced(at).startsWith("!--"))
                return skipPast(at + 3, "-->");
            if (m_html.sliced(at).startsWith("![CDATA["))
                return skipPast(at + 8, "]]>");
            return skipPast(at, ">");
        }
        if (c == '?')
            return skipPast(at, ">");
        if (c == '/') {
            if (at + 1 >= m_html.size() || !isAlpha(m_html[at + 1]))
                return skipPast(at, ">");
            const auto [tag, next] = tagName(at + 1);
            const qsizetype end = skipAttributes(next).first;
            endTag(tag);
            count();
            return end;
        }
        if (!isAlpha(c))
            return at;
        const auto [tag, next] = tagName(at);
        const auto [end, selfClosing] = skipAttributes(next);
        const bool foreign = m_foreignDepth > 0;
        startTag(tag, selfClosing);
        count();
        if (foreign)
            return end;
        if (tag.flags & PlainText)
            return m_html.size();
        if (tag.flags & RawText)
            return skipRawText(end, tag.name);
        return end;
    }

    std::pair<Tag, qsizetype> tagName(qsizetype at) const {
        Name hash = kHashStart;
        while (at < m_html.size() && !isSpace(m_html[at]) && m_html[at] != '/' &&
               m_html[at] != '>') {
            hash = hashStep(hash, m_html[at]);
            ++at;
        }
        return {{hash, m_flags.value(hash, 0)}, at};
    }

    // Past the attributes and the closing ">", quoted values honoured as the tokenizer does.
    std::pair<qsizetype, bool> skipAttributes(qsizetype at) const {
        bool selfClosing = false;
        while (at < m_html.size()) {
            const char c = m_html[at];
            if (c == '>')
                return {at + 1, selfClosing};
            if (c == '/') {
                selfClosing = at + 1 < m_html.size() && m_html[at + 1] == '>';
                ++at;
                continue;
            }
            if (isSpace(c)) {
                ++at;
                continue;
            }
            selfClosing = false;
            while (at < m_html.size() && !isSpace(m_html[at]) && m_html[at] != '/' &&
                   m_html[at] != '>' && m_html[at] != '=')
                ++at;
            while (at < m_html.size() && isSpace(m_html[at]))
                ++at;
            if (at >= m_html.size() || m_html[at] != '=')
                continue;
            ++at;
            while (at < m_html.size() && isSpace(m_html[at]))
                ++at;
            if (at < m_html.size() && (m_html[at] == '"' || m_html[at] == '\'')) {
                const qsizetype close = m_html.indexOf(m_html[at], at + 1);
                at = close < 0 ? m_html.size() : close + 1;
            } else {
                while (at < m_html.size() && !isSpace(m_html[at]) && m_html[at] != '>')
                    ++at;
            }
        }
        return {at, selfClosing};
    }

    qsizetype skipPast(qsizetype at, QByteArrayView terminator) const {
        const qsizetype found = m_html.indexOf(terminator, at);
        return found < 0 ? m_html.size() : found + terminator.size();
    }

    // A raw text element's content runs to its own end tag, which is then read as a tag.
    qsizetype skipRawText(qsizetype at, Name name) const {
        while ((at = m_html.indexOf("</", at)) >= 0) {
            if (tagName(at + 2).first.name == name)
                return at;
            at += 2;
        }
        return m_html.size();
    }

    int depth() const { return int(m_stack.size()) + 2; }

    void push(const Tag& tag) {
        m_stack.push_back({tag.name, tag.flags});
        m_foreignDepth += (tag.flags & ForeignRoot) ? 1 : 0;
        m_result.maxDepth = std::max(m_result.maxDepth, depth());
        if (m_result.maxDepth > m_depthLimit)
            m_result.exceeded = true;
    }

    void truncate(size_t size) {
        for (size_t i = size; i < m_stack.size(); ++i)
            m_foreignDepth -= (m_stack[i].flags & ForeignRoot) ? 1 : 0;
        m_stack.resize(size);
    }

    void count() {
        m_result.work += depth();
        if (m_result.work > m_workLimit)
            m_result.exceeded = true;
    }

    // Pops through an element that `match` accepts, searching from the top and not past one
    // with a `stop` flag: the nearest such element, or with `deepest` the lowest one found.
    template <class Match> void popThrough(Match match, std::uint32_t stop, bool deepest = false) {
        std::optional<size_t> found;
        for (size_t i = m_stack.size(); i-- > 0;) {
            if (match(m_stack[i])) {
                found = i;
                if (!deepest)
                    break;
                continue;
            }
            if (m_stack[i].flags & stop)
                break;
        }
        if (found)
            truncate(*found);
    }

    static auto having(std::uint32_t flags) {
        return [flags](const Entry& e) { return (e.flags & flags) != 0; };
    }

    void startTag(const Tag& tag, bool selfClosing) {
        // Inside svg and math, elements close themselves with "/>" and nothing else applies.
        if (m_foreignDepth > 0 || (tag.flags & ForeignRoot)) {
            if (!selfClosing)
                push(tag);
            return;
        }
        const std::uint32_t f = tag.flags;
        if (f & Void)
            return;
        if (f & ClosesParagraph)
            popThrough(having(Paragraph), ScopeBoundary);
        if ((f & Heading) && !m_stack.empty() && (m_stack.back().flags & Heading))
            truncate(m_stack.size() - 1);
        if (f & ListItem)
            popThrough(having(ListItem), ListItemBoundary | ScopeBoundary);
        else if (f & Definition)
            popThrough(having(Definition), DefinitionList | ScopeBoundary);
        else if (f & Cell)
            popThrough(having(Cell), TableBoundary, true);
        else if (f & Row)
            popThrough(having(Row | Cell), TableBoundary, true);
        else if (f & Section)
            popThrough(having(Section | Row | Cell), TableBoundary, true);
        else if (f & (Option | OptGroup)) {
            if (!m_stack.empty() && (m_stack.back().flags & Option))
                truncate(m_stack.size() - 1);
            if ((f & OptGroup) && !m_stack.empty() && (m_stack.back().flags & OptGroup))
                truncate(m_stack.size() - 1);
        }
        push(tag);
    }

    void endTag(const Tag& tag) {
        if (tag.flags & Void)
            return;
        const Name name = tag.name;
        popThrough([name](const Entry& e) { return e.name == name; },
                   (tag.flags & TablePart) ? std::uint32_t(TableBoundary)
                                           : std::uint32_t(ScopeBoundary));
    }

    QByteArrayView m_html;
    const QHash<Name, std::uint32_t>& m_flags;
    int m_depthLimit;
    qint64 m_workLimit;
    std::vector<Entry> m_stack;
    int m_foreignDepth = 0;
    HtmlNestingEstimate m_result;
};

} // namespace

HtmlNestingEstimate estimateHtmlNesting(QByteArrayView html, int depthLimit, qint64 workLimit) {
    return Scanner(html, depthLimit, workLimit).run();
}

} // namespace penwick
