// What "Copy as Markdown" writes reads back to the same document through the program's own
// Markdown reader and through a CommonMark reader (cmark, whose HTML the program's HTML reader
// then reads), so the copy means the same wherever it is pasted.
#include "HtmlTestSupport.h"
#include "editor/interchange/HTMLTreeConverter.h"
#include "editor/interchange/MarkdownInterpreter.h"
#include "editor/interchange/MarkdownSerializer.h"
#include "platform/text/TextLists.h"

#include <cmark.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace penwick;
using namespace penwick::test;

namespace {

// The structure both readers can carry: items are told by their marker text, as the Markdown
// reader writes them without list attributes.
QStringList structure(const AttributedText& text) {
    QStringList lines = describe(text);
    for (QString& line : lines) {
        for (const char* prefix : {"bullet:1 ", "ordered:1 "}) {
            if (line.startsWith(QLatin1String(prefix)))
                line = QStringLiteral("p ") + line.mid(qsizetype(strlen(prefix)));
        }
    }
    return lines;
}

QString commonMarkHtml(const QString& markdown) {
    const QByteArray utf8 = markdown.toUtf8();
    char* html = cmark_markdown_to_html(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT);
    const QString out = QString::fromUtf8(html);
    std::free(html);
    return out;
}

AttributedText boldItalic(const QString& text) {
    return run(text, fontWith([](TextFont f) { return f.withBold(true).withItalic(true); }));
}

AttributedText boldCode(const QString& text) {
    return run(text, fontWith([](TextFont f) { return f.withBold(true).withMonospace(true); }));
}

AttributedText boldLink(const QString& text, const QString& url) {
    return run(text, [&](TextAttributes& a) {
        fontWith([](TextFont f) { return f.withBold(true); })(a);
        a.insert(TextKey::Link, QUrl(url));
    });
}

AttributedText codeLine(const QString& text) {
    TextFont font;
    font.pointSize = 12;
    font.monospace = true;
    return line(
        {run(text, [&](TextAttributes& a) { a.insert(TextKey::Font, QVariant::fromValue(font)); })},
        {{TextKey::CodeBlock, true}});
}

AttributedText quoteLine(const QString& text) {
    return line(text, {{TextKey::BlockQuote, true}});
}

AttributedText item(const QString& marker, std::initializer_list<AttributedText> content,
                    const QString& type = QStringLiteral("bullet")) {
    AttributedText runs = run(marker);
    for (const AttributedText& piece : content)
        runs.append(piece);
    return line({runs}, listItem(1, type));
}

struct Document {
    const char* name;
    std::function<AttributedText()> build;
    bool commonMark; // CommonMark has no strikethrough, task items or empty paragraphs
};

void PrintTo(const Document& document, std::ostream* out) {
    *out << document.name;
}

// Copies `original` as Markdown and reads the copy back through the program's own reader (text
// that does not read as Markdown is pasted as it is) and, with `commonMark`, through cmark.
void expectReadsBack(const AttributedText& original, bool commonMark = true) {
    const QString markdown =
        MarkdownSerializer::serialize(original, DocumentAnnotations::extract(original));
    SCOPED_TRACE(markdown.toStdString());
    const QStringList expected = structure(original);

    const auto own = MarkdownInterpreter::interpret(markdown);
    EXPECT_EQ(structure(own.value_or(AttributedText(markdown))), expected)
        << "through the program's own reader";

    if (!commonMark)
        return;
    const QString html = commonMarkHtml(markdown);
    const auto common = withoutPasteMarker(HTMLTreeConverter::convert(html));
    ASSERT_TRUE(common) << html.toStdString();
    EXPECT_EQ(structure(*common), expected) << "through cmark:\n" << html.toStdString();
}

class MarkdownCopy : public testing::TestWithParam<Document> {};

TEST_P(MarkdownCopy, ReadsBackToTheSameDocument) {
    expectReadsBack(GetParam().build(), GetParam().commonMark);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, MarkdownCopy,
    testing::Values(
        Document{"paragraphs",
                 [] {
                     return document({line("First paragraph."),
                                      line({run("Second with "), bold("bold"), run(" and "),
                                            italic("italic"), run(" words.")})});
                 },
                 true},
        Document{"nestedEmphasis",
                 [] {
                     return document(
                         {line({run("This "), bold("is bold "), boldItalic("and italic"),
                                run(" after.")}),
                          line({boldItalic("Both"), bold(" then bold"), run(", "),
                                italic("italic "), boldItalic("then both"), run(".")})});
                 },
                 true},
        Document{"codeSpans",
                 [] {
                     return document(
                         {line({run("Run "), mono("make test"), run(" or "), mono("a `tick` here"),
                                run(" and "), mono("`edge`"), run(".")}),
                          line({bold("Bold "), boldCode("code")})});
                 },
                 true},
        Document{"links",
                 [] {
                     return document(
                         {line({run("See "), linked("the docs", "https://example.com/docs"),
                                run(" and "), boldLink("bold link", "https://example.com/b"),
                                run(", or "), linked("mail", "mailto:a@example.com"), run(".")})});
                 },
                 true},
        Document{"headingsAndBody",
                 [] {
                     return document({heading("Release notes", 1), line("Intro text."),
                                      heading("Details", 3), line("More.")});
                 },
                 true},
        Document{"codeBlock",
                 [] {
                     return document({line("Example:"), codeLine("int main() {"),
                                      codeLine("    return 0; // **not bold** - not a list"),
                                      codeLine("}"), codeLine("# not a heading ```"),
                                      line("After the code.")});
                 },
                 true},
        Document{"quotes",
                 [] {
                     return document({quoteLine("First quoted line."), quoteLine("Second one."),
                                      line("After the quote.")});
                 },
                 true},
        Document{"lists",
                 [] {
                     return document(
                         {line("Shopping:"), item("• ", {run("Milk")}),
                          item("• ", {bold("Bread"), run(" and butter")}), line("Steps:"),
                          item("1. ", {run("First")}, TextList::OrderedType),
                          item("2. ", {italic("Second")}, TextList::OrderedType), line("Done.")});
                 },
                 true},
        Document{"hardBreak",
                 [] {
                     return document({line({run("Line one\u2028line "), bold("two")}),
                                      quoteLine("Quoted\u2028on two lines")});
                 },
                 true},
        Document{
            "strikeTasksAndEmptyParagraphs",
            [] {
                return document(
                    {line({run("Now "),
                           run("gone", [](auto& a) { a.insert(TextKey::StrikethroughStyle, 1); })}),
                     line(""), line(""), line("☐ Open task", {{TextKey::TaskItem, false}}),
                     line("☑ Done task", {{TextKey::TaskItem, true}}), line(""), line("End.")});
            },
            false}),
    [](const auto& info) { return std::string(info.param.name); });

// Text that happens to look like Markdown syntax is written so it reads back as text: a
// paragraph, item, quote or heading whose words are "- x" or "*x*" keeps them as words.
struct TextCase {
    const char* name;
    std::function<AttributedText(const QString&)> block;
    bool holdsBreaks = true; // a heading is one line
    bool styled = false;     // the words have a look of their own
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class MarkdownCopyOfSyntax : public testing::TestWithParam<TextCase> {};

TEST_P(MarkdownCopyOfSyntax, ReadsBackAsTheSameText) {
    static const char* const kTexts[] = {"- x",
                                         "+ x",
                                         "* x",
                                         "-",
                                         "1. x",
                                         "12) x",
                                         "# x",
                                         "###### x",
                                         "#",
                                         "> x",
                                         "*x*",
                                         "**x**",
                                         "_x_",
                                         "__x__",
                                         "~~x~~",
                                         "`x`",
                                         "```",
                                         "~~~",
                                         "[x](https://example.com)",
                                         "![x](https://example.com/a.png)",
                                         "[x]: https://example.com",
                                         "---",
                                         "- - -",
                                         "***",
                                         "___",
                                         "===",
                                         "- [ ] x",
                                         "a\\*b*",
                                         "a\\-b",
                                         "C:\\Users\\x",
                                         "end\\",
                                         "<b>x</b>",
                                         "<https://example.com>",
                                         "a &amp; b &#65;",
                                         "x #",
                                         "1.5 and 2 * 3",
                                         "snake_case_name",
                                         "a\u2028- b",
                                         "a\u2028# b",
                                         "a\u2028===",
                                         "a\u2028---"};
    for (const char* raw : kTexts) {
        const QString words = QString::fromUtf8(raw);
        if (!GetParam().holdsBreaks && words.contains(QChar::LineSeparator))
            continue;
        // "1. " opening a paragraph is the editor's own list marker, whose look Markdown does
        // not write.
        if (GetParam().styled && words.front().isDigit() && words.contains(u". "))
            continue;
        SCOPED_TRACE(words.toStdString());
        expectReadsBack(GetParam().block(words));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, MarkdownCopyOfSyntax,
    testing::Values(
        TextCase{"paragraph", [](const QString& t) { return document({line(t)}); }},
        TextCase{"afterParagraph",
                 [](const QString& t) {
                     return document({line({bold("Intro")}), line(t)});
                 }},
        TextCase{"bulletItem",
                 [](const QString& t) {
                     return document({item("• ", {run(t)}), item("• ", {run("next")})});
                 }},
        TextCase{"quote", [](const QString& t) { return document({quoteLine(t)}); }},
        TextCase{"italicParagraph", [](const QString& t) { return document({line({italic(t)})}); },
                 true, true},
        TextCase{"heading", [](const QString& t) { return document({heading(t, 2)}); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
