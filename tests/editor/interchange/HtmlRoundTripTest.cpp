// Attributed text with its annotations written as HTML and read back: what the editor copies
// must paste back as it was, here and in the web editor that reads and writes the same HTML.
#include "HtmlTestSupport.h"
#include "editor/interchange/HTMLSerializer.h"
#include "editor/interchange/HTMLTreeConverter.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

struct RoundTrip {
    const char* name;
    AttributedText text;
};

class HtmlRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(HtmlRoundTrip, ReadsBackWhatItWrote) {
    const AttributedText& original = GetParam().text;
    const QString html =
        HTMLSerializer::serialize(original, DocumentAnnotations::extract(original));
    const auto back = withoutPasteMarker(HTMLTreeConverter::convert(html));
    ASSERT_TRUE(back) << html.toStdString();
    QString expected = original.string();
    expected.chop(1); // the final line feed
    EXPECT_EQ(back->string(), expected) << html.toStdString();
    EXPECT_EQ(describe(*back), describe(original)) << html.toStdString();
    EXPECT_EQ(HTMLSerializer::serialize(*back, DocumentAnnotations::extract(*back)), html)
        << "writing what was read gives the same HTML";
}

const AttributedText kPng = imageRun(pngBytes(4, 3));

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlRoundTrip,
    testing::Values(
        RoundTrip{"headingsAndParagraphs",
                  document({heading("Title", 1), line("Intro text"), heading("Part", 3),
                            heading("Small", 6), line("More")})},
        RoundTrip{"inlineFormatting",
                  document({line({run("a "), bold("bold"), run(" "), italic("it"), run(" "),
                                  with("under", TextKey::UnderlineStyle, 1), run(" "),
                                  with("struck", TextKey::StrikethroughStyle, 1), run(" "),
                                  mono("code()"), run(" <&> \"q\"")})})},
        RoundTrip{"links",
                  document({line({linked("site", "https://example.com/a?b=1&c=2"), run(" and "),
                                  linked("mail", "mailto:me@example.com")})})},
        RoundTrip{"bulletsAtThreeLevels", document({line("• One", listItem(1, "bullet")),
                                                    line("◦ Two", listItem(2, "bullet")),
                                                    line("▪ Three", listItem(3, "bullet")),
                                                    line("• Four", listItem(1, "bullet"))})},
        RoundTrip{
            "orderedAtTwoLevels",
            document({line("1. a", listItem(1, "ordered")), line("a. b", listItem(2, "ordered")),
                      line("b. c", listItem(2, "ordered")), line("2. d", listItem(1, "ordered"))})},
        RoundTrip{"listThatSkipsALevel", document({line("• a", listItem(1, "bullet")),
                                                   line("▪ c", listItem(3, "bullet"))})},
        RoundTrip{"tasks", document({line("☑ done", listItem(1, "task", true)),
                                     line("☐ open", listItem(1, "task", false))})},
        RoundTrip{"codeBlock",
                  document({line("if (a < b && c)", {{TextKey::CodeBlock, true}}),
                            line("  return;", {{TextKey::CodeBlock, true}}), line("after")})},
        RoundTrip{"quote",
                  document({line("quoted one", {{TextKey::BlockQuote, true}}),
                            line({bold("quoted"), run(" two")}, {{TextKey::BlockQuote, true}})})},
        RoundTrip{"image", document({line({run("see "), kPng, run(" here")})})},
        RoundTrip{"beyondTheBmp",
                  document({heading("😀 heading 𝄞", 2), line({bold("😀𝄞"), run(" 🇺🇳 tail")}),
                            line("• 🧪 item", listItem(1, "bullet"))})},
        RoundTrip{"lineBreakInsideAParagraph", document({line("first\u2028second")})}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
