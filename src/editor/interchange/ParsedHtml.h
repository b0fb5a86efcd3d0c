#pragma once

#include <QByteArray>
#include <QString>

#include <gumbo.h>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

namespace penwick {

// One HTML document parsed by gumbo, within limits set before and during the parse. Outside
// HTML is hostile input: its nesting is estimated from its tags before parsing
// (estimateHtmlNesting), and the parse itself allocates through an allocator that keeps count,
// so one that asks for more memory or time than its budget is abandoned where it stands. Every
// block the parser allocated is freed on destruction in one flat pass, so a deep tree costs no
// deep recursion. The tree is read-only and lives as long as the document.
class ParsedHtml {
public:
    struct Limits {
        int maxDepth = 512; // estimated nesting of elements
        // Estimated stack steps of scope checks, about a second of parsing at the base, plus an
        // average nesting of 40 for a five-byte tag, so long ordinary documents pass.
        qint64 baseWork = 40'000'000;
        qint64 workPerInputByte = 8;
        qint64 baseAllocationBytes = 64 << 20; // plus allocationBytesPerInputByte × input
        qint64 allocationBytesPerInputByte = 16;
        std::chrono::milliseconds baseTime{2000}; // plus timePerMegabyte × input
        std::chrono::milliseconds timePerMegabyte{150};
    };

    // The parsed document, or why there is none.
    static std::variant<std::unique_ptr<ParsedHtml>, QString> parse(const QByteArray& utf8,
                                                                    const Limits& limits);
    static std::variant<std::unique_ptr<ParsedHtml>, QString> parse(const QByteArray& utf8) {
        return parse(utf8, Limits());
    }

    ~ParsedHtml();
    ParsedHtml(const ParsedHtml&) = delete;
    ParsedHtml& operator=(const ParsedHtml&) = delete;

    // The body element; null for a document without one (a frameset).
    const GumboNode* body() const;
    // The document node, above the html element.
    const GumboNode* document() const;
    // A node's children: those of the document, an element or a template; null for the rest.
    static const GumboVector* children(const GumboNode* node);

    // Where something was written in the UTF-8 passed to parse(), as byte offsets into it.
    struct SourceRange {
        qsizetype start = 0;
        qsizetype length = 0;
        friend bool operator==(const SourceRange&, const SourceRange&) = default;
    };
    // An element's start tag as written ("<img alt='a>b' src=x>"); nothing for an element the
    // parser made up, or one whose tag does not lie within the source.
    std::optional<SourceRange> startTagSource(const GumboNode* element) const;
    const QByteArray& source() const { return m_source; }

private:
    struct Arena;
    ParsedHtml(QByteArray source, std::unique_ptr<Arena> arena, GumboOutput* output);

    QByteArray m_source; // the tree points into it
    std::unique_ptr<Arena> m_arena;
    GumboOutput* m_output;
};

} // namespace penwick
