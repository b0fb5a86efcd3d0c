#include "editor/interchange/MarkdownInterpreter.h"

#include "editor/core/EditorContext.h"
#include "editor/extensions/LinkExtension.h"
#include "editor/interchange/InterchangeLimits.h"
#include "editor/interchange/PasteBlockStyles.h"
#include "logging/Log.h"

#include <QStringList>

#include <array>
#include <limits>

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

const TextAttributes& boldAttributes() {
    static const TextAttributes attributes = withFont(PasteBlockStyles::bodyFont().withBold(true));
    return attributes;
}

const TextAttributes& italicAttributes() {
    static const TextAttributes attributes =
        withFont(PasteBlockStyles::bodyFont().withItalic(true));
    return attributes;
}

const TextAttributes& inlineCodeAttributes() {
    static const TextAttributes attributes =
        withFont(PasteBlockStyles::bodyFont().withMonospace(true));
    return attributes;
}

const TextAttributes& strikeAttributes() {
    static const TextAttributes attributes = [] {
        TextAttributes a = baseAttributes();
        a.insert(TextKey::StrikethroughStyle, 1);
        return a;
    }();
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

QStringView trimSpacesAndTabs(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// The first occurrence of one marker at or after a position. The inline scan only moves
// forward, so a search that found the marker at q answers every later search starting at or
// before q, and one that found nothing answers every later one: each line is searched about
// once per marker instead of once per opening character, which keeps a line of ten thousand
// unclosed "[" or "*" linear.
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

class InlineParser {
public:
    explicit InlineParser(const QString& line)
        : m_line(line), m_bold(line, QStringLiteral("**")), m_strike(line, QStringLiteral("~~")),
          m_italic(line, QStringLiteral("*")), m_code(line, QStringLiteral("`")),
          m_closeBracket(line, QStringLiteral("]")), m_closeParen(line, QStringLiteral(")")) {}

    InlineResult run() {
        const qsizetype n = m_line.size();
        qsizetype i = 0;
        while (i < n) {
            const QStringView here = QStringView(m_line).mid(i);
            const QChar c = m_line[i];
            if (here.startsWith(u"**") && span(i, 2, m_bold, boldAttributes(), i))
                continue;
            if (here.startsWith(u"~~") && span(i, 2, m_strike, strikeAttributes(), i))
                continue;
            if (c == u'*' && !here.startsWith(u"**") && span(i, 1, m_italic, italicAttributes(), i))
                continue;
            if (c == u'`' && !here.startsWith(u"```") &&
                span(i, 1, m_code, inlineCodeAttributes(), i))
                continue;
            if (c == u'[' && link(i, i))
                continue;
            m_plain.append(c);
            ++i;
        }
        flushPlain();
        return {std::move(m_out), m_hasSpan};
    }

private:
    void flushPlain() {
        if (!m_plain.isEmpty()) {
            m_out.append(m_plain, baseAttributes());
            m_plain.clear();
        }
    }

    void emitSpan(const QString& text, const TextAttributes& attributes) {
        flushPlain();
        m_out.append(text, attributes);
        m_hasSpan = true;
    }

    // A span opened by `markerLength` characters at `at` and closed by the next occurrence of
    // the same marker; `next` receives the position after the closing marker.
    bool span(qsizetype at, qsizetype markerLength, ForwardFinder& closing,
              const TextAttributes& attributes, qsizetype& next) {
        const qsizetype start = at + markerLength;
        if (start >= m_line.size())
            return false;
        const qsizetype close = closing.find(start);
        if (close < 0 || close == start)
            return false;
        emitSpan(m_line.mid(start, close - start), attributes);
        next = close + markerLength;
        return true;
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
            TextAttributes attributes = baseAttributes();
            attributes.insert(TextKey::Link, result.url);
            emitSpan(text, attributes);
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
    ForwardFinder m_bold, m_strike, m_italic, m_code, m_closeBracket, m_closeParen;
    AttributedText m_out;
    QString m_plain;
    bool m_hasSpan = false;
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

class BlockBuilder {
public:
    void lineBreak() {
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
        return result.hasSpan;
    }

    void codeBlock(const QStringList& lines) {
        lineBreak();
        m_out.append(lines.join(u'\n'), codeBlockAttributes());
    }

    AttributedText& result() { return m_out; }

private:
    AttributedText m_out;
};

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

    BlockBuilder out;
    QStringList code;
    bool inCode = false;
    bool found = false;
    for (const QStringView lineView : QStringView(text).split(u'\n')) {
        if (trimSpacesAndTabs(lineView).startsWith(u"```")) {
            if (inCode) {
                out.codeBlock(code);
                found = true;
            }
            code.clear();
            inCode = !inCode;
            continue;
        }
        const QString line = lineView.toString();
        if (inCode) {
            code.append(line);
            continue;
        }
        out.lineBreak();
        if (const auto heading = headingOf(line)) {
            out.heading(*heading);
        } else if (line.startsWith(u"> ")) {
            out.quote(line.mid(2));
        } else if (line.startsWith(u"- [ ] ")) {
            out.task(false, line.mid(6));
        } else if (line.startsWith(u"- [x] ") || line.startsWith(u"- [X] ")) {
            out.task(true, line.mid(6));
        } else if (line.startsWith(u"- ") || line.startsWith(u"* ")) {
            out.item(QStringLiteral("• "), line.mid(2));
        } else if (const auto item = parseOrderedItem(line)) {
            out.item(QString::number(item->number) + QStringLiteral(". "), item->rest);
        } else {
            found = out.paragraph(line) || found;
            continue;
        }
        found = true;
    }
    // An unclosed fence still makes its lines a code block.
    if (inCode && !code.isEmpty()) {
        out.codeBlock(code);
        found = true;
    }
    // An empty result would replace the paste with nothing; keeping the paste is better.
    if (!found || out.result().isEmpty())
        return std::nullopt;
    return std::move(out.result());
}

} // namespace penwick::MarkdownInterpreter
