#include "editor/interchange/MarkdownSerializer.h"

#include "editor/core/EditorContext.h"
#include "editor/interchange/MarkdownInterpreter.h"
#include "editor/interchange/RunDescription.h"
#include "platform/text/TextLists.h"

#include <gtest/gtest.h>

#include <functional>

using namespace penwick;
using penwick::test::describe;

namespace {

using Annotations = DocumentAnnotations;

// Text in the form the editor holds it, built piece by piece from its default attributes.
class EditorText {
public:
    EditorText& add(const QString& text, const TextAttributes& extra = {}) {
        TextAttributes attributes = EditorContext::defaultTypingAttributes();
        attributes.insert(extra);
        m_text.append(text, attributes);
        return *this;
    }
    EditorText& bold(const QString& text, TextAttributes extra = {}) {
        extra.insert(TextKey::Font, font(EditorContext::defaultFont().withBold(true)));
        return add(text, extra);
    }
    EditorText& heading(const QString& text, int level) {
        return add(text, {{TextKey::Heading, level},
                          {TextKey::Font, font(TextFont{QString(), 28, TextFont::Bold})}});
    }
    EditorText& listItem(const QString& marker, const QString& text, int level,
                         const QString& type) {
        return add(marker + text, {{TextKey::ListLevel, level}, {TextKey::ListType, type}});
    }
    EditorText& task(const QString& text, bool checked) {
        return add((checked ? QStringLiteral("☑ ") : QStringLiteral("☐ ")) + text,
                   {{TextKey::TaskItem, checked},
                    {TextKey::ListType, QStringLiteral("task")},
                    {TextKey::ListLevel, 1}});
    }
    EditorText& code(const QString& text) {
        TextFont mono;
        mono.pointSize = 12;
        mono.monospace = true;
        return add(text, {{TextKey::CodeBlock, true}, {TextKey::Font, font(mono)}});
    }
    EditorText& quote(const QString& text) { return add(text, {{TextKey::BlockQuote, true}}); }
    EditorText& link(const QString& text, const QString& url) {
        return add(text, {{TextKey::Link, QUrl(url)}});
    }
    EditorText& image() {
        TextAttachment png;
        png.mimeType = QStringLiteral("image/png");
        png.contents = QByteArray("\x89PNG", 4);
        return add(QString(AttachmentCharacter), {{TextKey::Attachment, QVariant::fromValue(png)}});
    }
    EditorText& nl() { return add(QStringLiteral("\n")); }

    const AttributedText& text() const { return m_text; }

    static QVariant font(const TextFont& f) { return QVariant::fromValue(f); }

private:
    AttributedText m_text;
};

QString serialize(const AttributedText& text) {
    return MarkdownSerializer::serialize(text, Annotations::extract(text));
}

struct RoundTrip {
    const char* name;
    std::function<EditorText()> build;
    const char* markdown; // what the serializer writes
    const char* back;     // describe() of what the interpreter reads from it
};

class MarkdownRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The two directions are not symmetric by design: the interpreter writes list items as marker
// text without list attributes, and the serializer writes no nesting. Each row pins what a trip
// through Markdown keeps.
TEST_P(MarkdownRoundTrip, TextToMarkdownAndBack) {
    const RoundTrip& row = GetParam();
    const AttributedText text = row.build().text();
    const QString markdown = serialize(text);
    EXPECT_EQ(markdown, QString::fromUtf8(row.markdown));
    EXPECT_EQ(describe(MarkdownInterpreter::interpret(markdown)), QString::fromUtf8(row.back));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MarkdownRoundTrip,
    ::testing::Values(
        RoundTrip{"Heading", [] { return EditorText().heading("Title", 1); }, "# **Title**",
                  "«Title»{28pt B h1}"},
        RoundTrip{"BulletsAtThreeLevels",
                  [] {
                      return EditorText()
                          .listItem("• ", "one\n", 1, "bullet")
                          .listItem("◦ ", "two\n", 2, "bullet")
                          .listItem("▪ ", "three\n", 3, "bullet")
                          .listItem("• ", "four", 4, "bullet");
                  },
                  "- one\n\n◦ two\n\n▪ three\n\n- four", "«• one\n◦ two\n▪ three\n• four»{}"},
        RoundTrip{"NumbersAtThreeLevels",
                  [] {
                      return EditorText()
                          .listItem("1. ", "one\n", 1, "ordered")
                          .listItem("a. ", "sub\n", 2, "ordered")
                          .listItem("iv. ", "deeper\n", 3, "ordered")
                          .listItem("2. ", "two", 1, "ordered");
                  },
                  "1. one\n\na. sub\n\niv. deeper\n\n2. two",
                  "«1. one\na. sub\niv. deeper\n2. two»{}"},
        RoundTrip{"Tasks", [] { return EditorText().task("todo\n", false).task("done", true); },
                  "- [ ] todo\n- [x] done", "«☐ todo»{todo}«\n»{}«☑ done»{done}"},
        RoundTrip{"Quote", [] { return EditorText().quote("Wise words\n").add("after"); },
                  "> Wise words\n\nafter", "«Wise words»{quote}«\nafter»{}"},
        RoundTrip{"CodeBlocksAreFenced",
                  [] {
                      return EditorText()
                          .add("Run:\n")
                          .code("let x = 1\n")
                          .code("\n")
                          .code("# y = **2** ```\n")
                          .add("done");
                  },
                  "Run:\n\n````\nlet x = 1\n\n# y = **2** ```\n````\n\ndone",
                  "«Run:\n»{}«let x = 1\n\n# y = **2** ```»{12pt M code}«\ndone»{}"},
        RoundTrip{"Links",
                  [] {
                      return EditorText()
                          .add("see ")
                          .link("site", "https://example.com/a_(b)")
                          .add(" or ")
                          .link("mail", "mailto:a@b.org")
                          .add(" not ")
                          .link("this", "javascript:alert(1)");
                  },
                  "see [site](https://example.com/a_(b%29) or [mail](mailto:a@b.org) not this",
                  "«see »{}«site»{link=https://example.com/a_(b%29}« or »{}"
                  "«mail»{link=mailto:a@b.org}« not this»{}"},
        RoundTrip{"ImageCharacterGoesOutUnchanged",
                  [] { return EditorText().add("pic ").image().add(" ").bold("end"); },
                  "pic \uFFFC **end**", "«pic \uFFFC »{}«end»{B}"},
        RoundTrip{"BeyondTheBasicPlane",
                  [] {
                      return EditorText()
                          .heading("😀 𝄞", 2)
                          .nl()
                          .listItem("• ", "𝒳 ", 1, "bullet")
                          .bold("𝔹old");
                  },
                  "## **😀 𝄞**\n\n- 𝒳 **𝔹old**", "«😀 𝄞»{22pt B h2}«\n• 𝒳 »{}«𝔹old»{B}"},
        RoundTrip{"InlineMarks",
                  [] {
                      TextFont bi = EditorContext::defaultFont().withBold(true).withItalic(true);
                      TextFont mono = EditorContext::defaultFont().withMonospace(true);
                      return EditorText()
                          .add("x", {{TextKey::Font, EditorText::font(bi)}})
                          .add(" ")
                          .add("gone", {{TextKey::StrikethroughStyle, 1}})
                          .add(" ")
                          .add("c", {{TextKey::Font, EditorText::font(mono)}});
                  },
                  "***x*** ~~gone~~ `c`", "«x»{B I}« »{}«gone»{S}« »{}«c»{M}"},
        // A span stays open across the runs that keep it, and white space at a span's edge
        // goes outside its markers, where a reader can still see the span.
        RoundTrip{"EmphasisNests",
                  [] {
                      TextFont bi = EditorContext::defaultFont().withBold(true).withItalic(true);
                      return EditorText()
                          .add("This ")
                          .bold("is bold ")
                          .add("and italic", {{TextKey::Font, EditorText::font(bi)}})
                          .add(", ")
                          .bold(" spaced ")
                          .add("end");
                  },
                  "This **is bold *and italic***,  **spaced** end",
                  "«This »{}«is bold »{B}«and italic»{B I}«,  »{}«spaced»{B}« end»{}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkdownSerializer, EmptyTextGivesNothing) {
    EXPECT_EQ(MarkdownSerializer::serialize(AttributedText(), {}), "");
}

TEST(MarkdownSerializer, BlocksComeFromTheAnnotations) {
    const AttributedText text(QStringLiteral("Big\n☒ done\ncode **x**\n\nplain"));
    Annotations annotations;
    annotations.headings.append({{0, 3}, 9});
    annotations.taskItems.append({{4, 6}, true});
    annotations.codeBlocks.append({{11, 10}, true});
    EXPECT_EQ(MarkdownSerializer::serialize(text, annotations),
              "###### Big\n\n- [x] done\n\n```\ncode **x**\n```\n\n\nplain");
    // An entry belongs to every paragraph it touches; the first entry of a kind wins.
    annotations = {};
    annotations.headings.append({{2, 3}, 2});
    annotations.headings.append({{0, 1}, 1});
    EXPECT_EQ(
        MarkdownSerializer::serialize(AttributedText(QStringLiteral("ab\ncd\nef")), annotations),
        "## ab\n\n## cd\n\nef");
    // A heading outranks a quote and a task on the same paragraph; unchecked tasks are open.
    annotations = {};
    annotations.blockQuotes.append({{0, 1}, true});
    annotations.taskItems.append({{3, 1}, false});
    annotations.headings.append({{3, 1}, 3});
    EXPECT_EQ(MarkdownSerializer::serialize(AttributedText(QStringLiteral("q\n\nt")), annotations),
              "> q\n\n\n### t");
}

TEST(MarkdownSerializer, MarkersAndBreaks) {
    EXPECT_EQ(serialize(AttributedText(QStringLiteral("007. x\n• b\n◦ c"))), "7. x\n\n- b\n\n◦ c");
    EXPECT_EQ(serialize(AttributedText(QStringLiteral("one\u2028two"))), "one  \ntwo");
    EXPECT_EQ(serialize(AttributedText(QStringLiteral("a\r\nb\u2029c\n"))), "a\n\nb\n\nc");
    // Items of one list follow each other; empty paragraphs at the ends keep nothing apart.
    EXPECT_EQ(serialize(AttributedText(QStringLiteral("\n• a\n• b\n\n• c\n1. d\n \n"))),
              "- a\n- b\n\n\n- c\n\n1. d");
    // Syntax that would be read is escaped, the rest is left as it is.
    EXPECT_EQ(serialize(AttributedText(QStringLiteral("* not # item 2 * 3 a_b _"))),
              "\\* not # item 2 * 3 a_b \\_");
}

TEST(MarkdownSerializer, LinksAreCheckedAndEscaped) {
    EditorText text;
    text.link("a", "https://x.org/[1]").add(" ").link("b", "ftp://x.org").add(" ");
    text.add("c", {{TextKey::Link, QStringLiteral("https://y.org/p)q")}});
    EXPECT_EQ(serialize(text.text()), "[a](https://x.org/%5B1%5D) b [c](https://y.org/p%29q)");
}

// Many annotated paragraphs must not cost paragraphs × entries.
TEST(MarkdownSerializer, ManyAnnotatedParagraphs) {
    EditorText text;
    for (int i = 0; i < 20000; ++i)
        text.heading(QStringLiteral("h"), 1 + i % 6).nl().quote(QStringLiteral("q\n"));
    const QString markdown = serialize(text.text());
    EXPECT_EQ(markdown.count(QStringLiteral("> q")), 20000);
    EXPECT_TRUE(markdown.startsWith(QStringLiteral("# **h**\n\n> q\n\n## **h**\n\n> q\n\n###")));
}

} // namespace
