// The two paste rules of the full and standard editors: interpretation of pasted content by the
// flavour it came from, then sanitising into the editor's own look.
#include "editor/core/EditorContext.h"
#include "editor/features/ContentInterpreterExtension.h"
#include "editor/features/PasteSanitizationExtension.h"
#include "editor/interchange/RunDescription.h"
#include "platform/text/MemoryTextStorage.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace penwick;

namespace {

TextAttributes withFont(TextFont font) {
    TextAttributes attributes = EditorContext::defaultTypingAttributes();
    attributes.insert(TextKey::Font, QVariant::fromValue(font));
    return attributes;
}

TextAttributes sized(double points) {
    return withFont(TextFont{QString(), points});
}

// "Big" in 26 points over "body" in 13: a heading to the rich text interpreter; "# Big" to the
// Markdown one.
AttributedText pasted(const QVariant& source, const QString& first = QStringLiteral("# Big\n"),
                      double firstSize = 13, double restSize = 13) {
    AttributedText text(first, sized(firstSize));
    text.append(QStringLiteral("body"), sized(restSize));
    if (source.isValid())
        text.addAttribute(TextKey::PasteSource, source, text.fullRange());
    return text;
}

struct RouteCase {
    const char* name;
    std::function<AttributedText()> content;
    const char* route; // the route's log line, "" when none ran
    bool transformed;
};

void PrintTo(const RouteCase& value, std::ostream* out) {
    *out << value.name;
}

class InterpreterRoutes : public testing::TestWithParam<RouteCase> {};

TEST_P(InterpreterRoutes, FollowThePasteSource) {
    test::LogCapture log;
    const auto result = ContentInterpreterExtension::interpretContent(GetParam().content());
    const QString route = QString::fromUtf8(GetParam().route);
    for (const char* each : {"interpretMarkdown done", "interpretRichText done"})
        EXPECT_EQ(log.contains(each), route == each) << each;
    EXPECT_EQ(result.has_value(), GetParam().transformed);
    if (result && !route.isEmpty()) {
        EXPECT_EQ(result->attribute(TextKey::Heading, 0), 1)
            << test::describe(*result).toStdString();
    }
    EXPECT_TRUE(log.contains(QStringLiteral("ContentInterpreter done")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterpreterRoutes,
    testing::Values(
        RouteCase{"PlainIsMarkdown", [] { return pasted(QStringLiteral("plain")); },
                  "interpretMarkdown done", true},
        RouteCase{"PlainWithoutMarkdownStaysAsItIs",
                  [] { return pasted(QStringLiteral("plain"), QStringLiteral("Big\n")); },
                  "interpretMarkdown done", false},
        RouteCase{"HtmlIsRichText",
                  [] { return pasted(QStringLiteral("html"), QStringLiteral("Big\n"), 26); },
                  "interpretRichText done", true},
        RouteCase{"RtfIsRichText",
                  [] { return pasted(QStringLiteral("rtf"), QStringLiteral("Big\n"), 26); },
                  "interpretRichText done", true},
        RouteCase{"ContainerIsRichText",
                  [] { return pasted(QStringLiteral("rtfd"), QStringLiteral("Big\n"), 26); },
                  "interpretRichText done", true},
        RouteCase{"ArchivedIsRichText",
                  [] { return pasted(QStringLiteral("attributed"), QStringLiteral("Big\n"), 26); },
                  "interpretRichText done", true},
        RouteCase{"SlackIsNotInterpreted", [] { return pasted(QStringLiteral("slack")); }, "",
                  false},
        RouteCase{"SizesRoundingAlikeAreMarkdown",
                  [] { return pasted(QVariant(), QStringLiteral("# Big\n"), 12.2, 11.8); },
                  "interpretMarkdown done", true},
        RouteCase{"TwoSizesAreRichText",
                  [] { return pasted(QVariant(), QStringLiteral("Big\n"), 26, 12); },
                  "interpretRichText done", true},
        RouteCase{"AnImageLabelGoesByHeuristic",
                  [] { return pasted(QStringLiteral("image"), QStringLiteral("Big\n"), 26); },
                  "interpretRichText done", true},
        RouteCase{"ASourceThatIsNoStringGoesByHeuristic", [] { return pasted(5); },
                  "interpretMarkdown done", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContentInterpreter, PreAnnotatedContentIsOnlyUnmarked) {
    test::LogCapture log;
    AttributedText marked = pasted(QStringLiteral("plain"));
    marked.addAttribute(TextKey::PreAnnotated, true, {0, 1});
    const auto result = ContentInterpreterExtension::interpretContent(marked);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->string(), marked.string()) << "the Markdown was not read";
    EXPECT_FALSE(result->attribute(TextKey::PreAnnotated, 0).isValid());
    EXPECT_EQ(result->attribute(TextKey::PasteSource, 0), "plain") << "left for sanitising";
    EXPECT_TRUE(log.contains("pre-annotated content, skipping interpreter"));

    AttributedText middle = pasted(QStringLiteral("plain"));
    middle.addAttribute(TextKey::PreAnnotated, true, {3, 1});
    const auto interpreted = ContentInterpreterExtension::interpretContent(middle);
    ASSERT_TRUE(interpreted);
    EXPECT_EQ(interpreted->attribute(TextKey::Heading, 0), 1) << "only the first character counts";
}

TEST(ContentInterpreter, EmptyContentIsNothingAndSilent) {
    test::LogCapture log;
    EXPECT_FALSE(ContentInterpreterExtension::interpretContent(AttributedText()));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(ContentInterpreter, SlackContentIsLoggedAsNotTransformed) {
    test::LogCapture log;
    ContentInterpreterExtension::interpretContent(pasted(QStringLiteral("slack")));
    EXPECT_TRUE(log.contains("ContentInterpreter dispatching {length=10, source=slack}"));
    EXPECT_TRUE(log.contains("transformed=false"));
}

// ---- sanitising

TextFont fontAfterSanitising(const TextAttributes& attributes) {
    AttributedText text("word\n", attributes);
    return TextAttr::font(PasteSanitizationExtension::sanitize(text)->attributesAt(0))
        .value_or(TextFont{"none"});
}

TEST(PasteSanitization, FontsBecomeTheDefaultKeepingBoldAndItalic) {
    const TextFont base = EditorContext::defaultFont();
    const TextFont bold = base.withBold(true);
    struct Case {
        const char* name;
        TextAttributes in;
        TextFont expected;
    } cases[] = {
        {"bold serif", withFont(TextFont{"Serif", 18, TextFont::Bold}), bold},
        {"italic", withFont(TextFont{"Serif", 11, TextFont::Regular, true}), base.withItalic(true)},
        {"bold italic", withFont(TextFont{"Sans", 9, TextFont::Semibold, true}),
         bold.withItalic(true)},
        {"monospaced", withFont(TextFont{"Mono", 12, TextFont::Regular, false, true}), base},
        {"no font", TextAttributes{}, base},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fontAfterSanitising(c.in), c.expected) << c.name;

    const TextFont heading{QString(), 28, TextFont::Bold};
    TextAttributes inHeading = withFont(heading);
    inHeading.insert(TextKey::Heading, 1);
    EXPECT_EQ(fontAfterSanitising(inHeading), heading);
    const TextFont code{"Mono", 12, TextFont::Regular, false, true};
    TextAttributes inCode = withFont(code);
    inCode.insert(TextKey::CodeBlock, true);
    EXPECT_EQ(fontAfterSanitising(inCode), code);
}

TEST(PasteSanitization, KeepsOnlyLinksOfAllowedSchemes) {
    test::LogCapture log;
    struct Case {
        QVariant link;
        bool kept;
    } cases[] = {
        {QUrl("HTTPS://example.com"), true},
        {QStringLiteral("mailto:a@b.c"), true},
        {QUrl("javascript:alert(1)"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QUrl("ftp://host/x"), false},
        {QStringLiteral("page.html"), false},
        {42, false},
    };
    AttributedText text(QString(), EditorContext::defaultTypingAttributes());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text.append(QStringLiteral("abc(link)"), EditorContext::defaultTypingAttributes());
    for (int i = 0; i < int(std::size(cases)); ++i)
        text.addAttribute(TextKey::Link, cases[i].link, {i * 9 + 3, 6});
    const auto result = PasteSanitizationExtension::sanitize(text);
    ASSERT_TRUE(result);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(result->attribute(TextKey::Link, i * 9 + 3).isValid(), cases[i].kept) << i;
    EXPECT_EQ(log.count("Stripped non-allowed link from paste"), 5);
    EXPECT_TRUE(log.contains(QString::fromUtf8("{range=21–27, scheme=javascript}")));
    EXPECT_TRUE(log.contains(QString::fromUtf8("{range=48–54, scheme=unknown}")));
    EXPECT_TRUE(log.contains(QString::fromUtf8("{range=57–63, scheme=unknown}")));
}

TEST(PasteSanitization, ParagraphsTakeTheStyleAndColourOfTheirKind) {
    TextAttributes red = EditorContext::defaultTypingAttributes();
    red.insert(TextKey::ForegroundColor, QColor(Qt::red));
    AttributedText text("plain\nquote\nitem\nboth\ncode\n", red);
    text.addAttribute(TextKey::BlockQuote, true, {6, 6});
    text.addAttribute(TextKey::ListLevel, 2, {12, 5});
    text.addAttribute(TextKey::BlockQuote, true, {17, 5});
    text.addAttribute(TextKey::ListLevel, 1, {17, 5});
    text.addAttribute(TextKey::CodeBlock, true, {22, 5});
    text.addAttribute(TextKey::PasteSource, QStringLiteral("html"), text.fullRange());
    const auto result = PasteSanitizationExtension::sanitize(text);
    ASSERT_TRUE(result);
    const auto styleAt = [&](qsizetype i) {
        return *TextAttr::paragraphStyle(result->attributesAt(i));
    };
    const auto colourAt = [&](qsizetype i) {
        return TextAttr::color(result->attributesAt(i), TextKey::ForegroundColor)->name();
    };
    EXPECT_EQ(styleAt(0), EditorContext::defaultParagraphStyle());
    EXPECT_EQ(colourAt(0), "#1d1d1f");
    EXPECT_EQ(styleAt(8), PasteSanitizationExtension::blockQuoteStyle());
    EXPECT_EQ(styleAt(8).headIndent, 20);
    EXPECT_EQ(colourAt(8), "#4a4a4f");
    EXPECT_EQ(styleAt(13).headIndent, 28);
    EXPECT_EQ(styleAt(13).firstLineHeadIndent, 28);
    EXPECT_EQ(styleAt(13).minimumLineHeight, 19);
    EXPECT_EQ(styleAt(13).maximumLineHeight, 19);
    EXPECT_EQ(styleAt(13).paragraphSpacing, 4);
    EXPECT_EQ(colourAt(13), "#1d1d1f");
    EXPECT_EQ(styleAt(18), PasteSanitizationExtension::blockQuoteStyle()) << "quote wins";
    EXPECT_EQ(styleAt(24).headIndent, 16);
    EXPECT_EQ(styleAt(24).paragraphSpacingBefore, 6);
    EXPECT_EQ(colourAt(24), "#1d1d1f");
    bool marked = false;
    result->enumerateAttribute(TextKey::PasteSource, result->fullRange(),
                               [&](const QVariant& value, TextRange) {
                                   marked |= value.isValid();
                                   return true;
                               });
    EXPECT_FALSE(marked);
    EXPECT_FALSE(PasteSanitizationExtension::sanitize(AttributedText()));
}

TEST(PasteSanitization, LoadedDocumentsLoseOtherLinksWithOneLine) {
    test::LogCapture log;
    MemoryTextStorage clean(AttributedText("safe text"));
    clean.addAttribute(TextKey::Link, QUrl("https://a.b"), {0, 4});
    PasteSanitizationExtension::stripDisallowedLinks(clean);
    EXPECT_TRUE(clean.attribute(TextKey::Link, 0).isValid());
    EXPECT_TRUE(log.lines().isEmpty());

    MemoryTextStorage loaded(AttributedText("one two three"));
    loaded.addAttribute(TextKey::Link, QUrl("ftp://a"), {0, 3});
    loaded.addAttribute(TextKey::Link, QStringLiteral("ftp://b"), {4, 3});
    loaded.addAttribute(TextKey::Link, 7, {8, 5});
    PasteSanitizationExtension::stripDisallowedLinks(loaded);
    for (qsizetype i : {0, 4, 8})
        EXPECT_FALSE(loaded.attribute(TextKey::Link, i).isValid());
    EXPECT_EQ(log.lines(), QStringList({"Stripped non-allowed links on load {count=3, "
                                        "schemes=ftp, ftp, unknown}"}));
}

} // namespace
