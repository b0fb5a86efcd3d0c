#include "editor/interchange/SlackDeltaConverter.h"

#include "editor/core/DocumentAnnotations.h"

#include "editor/interchange/RunDescription.h"
#include "palette/ThemeColors.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::describe;

namespace {

std::optional<AttributedText> convert(const char* json) {
    return SlackDeltaConverter::convert(QString::fromUtf8(json));
}

// describe() without the pre-annotation mark, which every result carries on its first
// character (checked on its own below).
QString shape(const char* json) {
    auto text = convert(json);
    if (!text)
        return QStringLiteral("none");
    EXPECT_TRUE(text->attribute(TextKey::PreAnnotated, 0).toBool());
    text->removeAttribute(TextKey::PreAnnotated, text->fullRange());
    return describe(*text);
}

struct Case {
    const char* name;
    const char* json;
    const char* expected;
};

class SlackDeltaTable : public ::testing::TestWithParam<Case> {};

TEST_P(SlackDeltaTable, Converts) {
    EXPECT_EQ(shape(GetParam().json), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlackDeltaTable,
    ::testing::Values(
        Case{"OnlyALineFeedGivesNothing", R"j({"ops":[{"insert":"\n"}]})j", "none"},
        Case{"Heading",
             R"j({"ops":[{"insert":"Title"},{"insert":"\n","attributes":{"header":1}}]})j",
             "«Title»{28pt B h1}"},
        Case{"HeadingLevels",
             R"j({"ops":[{"insert":"a"},{"insert":"\n","attributes":{"header":2}},
                 {"insert":"b"},{"insert":"\n","attributes":{"header":3}},
                 {"insert":"c"},{"insert":"\n","attributes":{"header":4}},
                 {"insert":"d"},{"insert":"\n","attributes":{"header":"1"}}]})j",
             "«a»{22pt B h2}«\n»{}«b»{18pt B h3}«\nc\nd»{}"},
        Case{"NumberedItems",
             R"j({"ops":[{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},
                 {"insert":"b"},{"insert":"\n","attributes":{"list":"ordered"}},
                 {"insert":"c"},{"insert":"\n","attributes":{"list":"ordered"}}]})j",
             "«1. a»{ordered1}«\n»{}«2. b»{ordered1}«\n»{}«3. c»{ordered1}"},
        Case{"NestedNumbersResumePerLevel",
             R"j({"ops":[{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},
                 {"insert":"b"},{"insert":"\n","attributes":{"list":"ordered","indent":1}},
                 {"insert":"c"},{"insert":"\n","attributes":{"list":"ordered"}},
                 {"insert":"d"},{"insert":"\n","attributes":{"list":"ordered","indent":1}},
                 {"insert":"e"},{"insert":"\n","attributes":{"list":"ordered","indent":2}},
                 {"insert":"plain\nf"},{"insert":"\n","attributes":{"list":"ordered"}}]})j",
             "«1. a»{ordered1}«\n»{}«a. b»{ordered2}«\n»{}«2. c»{ordered1}«\n»{}"
             "«b. d»{ordered2}«\n»{}«i. e»{ordered3}«\nplain\n»{}«3. f»{ordered1}"},
        Case{"BlocksRestartNumbering",
             R"j({"ops":[{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},
                 {"insert":"H"},{"insert":"\n","attributes":{"header":2}},
                 {"insert":"b"},{"insert":"\n","attributes":{"list":"ordered"}}]})j",
             "«1. a»{ordered1}«\n»{}«H»{22pt B h2}«\n»{}«1. b»{ordered1}"},
        Case{"BulletLevelsAndDeepIndent",
             R"j({"ops":[{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet"}},
                 {"insert":"b"},{"insert":"\n","attributes":{"list":"bullet","indent":1}},
                 {"insert":"c"},{"insert":"\n","attributes":{"list":"bullet","indent":2}},
                 {"insert":"d"},{"insert":"\n","attributes":{"list":"bullet","indent":3}},
                 {"insert":"e"},{"insert":"\n","attributes":{"list":"bullet","indent":40}},
                 {"insert":"f"},{"insert":"\n","attributes":{"list":"bullet","indent":-3}}]})j",
             "«• a»{bullet1}«\n»{}«◦ b»{bullet2}«\n»{}«▪ c»{bullet3}«\n»{}«• d»{bullet4}«\n»{}"
             "«◦ e»{bullet5}«\n»{}«• f»{bullet1}"},
        Case{"Tasks",
             R"j({"ops":[{"insert":"done"},{"insert":"\n","attributes":{"list":"checked"}},
                 {"insert":"open"},{"insert":"\n","attributes":{"list":"unchecked"}}]})j",
             "«☑ done»{done task1}«\n»{}«☐ open»{todo task1}"},
        Case{"CodeBlockValues",
             R"j({"ops":[{"insert":"x"},{"insert":"\n","attributes":{"code-block":"javascript"}},
                 {"insert":"y"},{"insert":"\n","attributes":{"code-block":false}},
                 {"insert":"z"},{"insert":"\n","attributes":{"code-block":1}}]})j",
             "«x»{12pt M code}«\n»{}«y»{12pt M code}«\nz»{}"},
        Case{"Quote",
             R"j({"ops":[{"insert":"q"},{"insert":"\n","attributes":{"blockquote":true}}]})j",
             "«q»{quote}"},
        Case{"InlineAttributes",
             R"j({"ops":[{"insert":"b","attributes":{"bold":true}},
                 {"insert":"i","attributes":{"italic":true}},
                 {"insert":"c","attributes":{"code":true,"bold":true,"italic":true}},
                 {"insert":"u","attributes":{"underline":true,"strike":true}},
                 {"insert":"n","attributes":{"bold":"yes","italic":1}}]})j",
             "«b»{B}«i»{I}«c»{M}«u»{S U}«n»{}"},
        Case{"LinksKeepOnlyWebAndMail",
             R"j({"ops":[{"insert":"a","attributes":{"link":"ftp:files"}},
                 {"insert":"b","attributes":{"link":"HTTPS://EXAMPLE.COM/x"}},
                 {"insert":"c","attributes":{"link":"mailto:a@b.org"}},
                 {"insert":"d","attributes":{"link":"javascript:alert(1)"}},
                 {"insert":"e","attributes":{"link":"file:///etc/passwd"}},
                 {"insert":"f","attributes":{"link":"not a url"}}]})j",
             "«a»{}«b»{link=https://example.com/x}«c»{link=mailto:a@b.org}«def»{}"},
        Case{"Embeds",
             R"j({"ops":[{"insert":{"user":"U1"}},{"insert":" "},{"insert":{"channel":"C1"}},
                 {"insert":" "},{"insert":{"emoji":"thumbsup"}},{"insert":{"emoji":"zz_top"}},
                 {"insert":{"emoji":"has space"}},{"insert":{"emoji":""}},
                 {"insert":{"slackemoji":{"text":":smile:"}}},
                 {"insert":{"emoji":"bad name","slackemoji":{"text":"smile"}}},
                 {"insert":{"unknown":"x"}},{"insert":7},
                 {"insert":{"user":"U2"},"attributes":{"bold":true}}]})j",
             "«@U1 #C1 👍:zz_top:😄»{}«@U2»{B}"},
        Case{"ShortcodesInText", R"j({"ops":[{"insert":"hi :smile: :nope:"}]})j",
             "«hi 😄 :nope:»{}"},
        Case{"BeyondTheBasicPlane",
             R"j({"ops":[{"insert":"𝄞 clef","attributes":{"bold":true}},
                 {"insert":"\n","attributes":{"header":2}},
                 {"insert":"😀 item"},{"insert":"\n","attributes":{"list":"bullet"}}]})j",
             "«𝄞 clef»{22pt B h2}«\n»{}«• 😀 item»{bullet1}"},
        Case{"TrailingLineFeedGoesOnlyOnce", R"j({"ops":[{"insert":"a\n\n"}]})j", "«a\n»{}"},
        Case{"EmptyLinesTakeNoBlock",
             R"j({"ops":[{"insert":"\n\n","attributes":{"list":"bullet"}},{"insert":"x"}]})j",
             "«\n\nx»{}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Slack puts a line's block attributes on its line feed, and sometimes on its text as well;
// the line is still one item with one marker.
TEST(SlackDeltaConverter, ListOnTextAndLineFeedGivesOneMarker) {
    EXPECT_EQ(shape(R"j({"ops":[{"insert":"item","attributes":{"list":"bullet"}},
                              {"insert":"\n","attributes":{"list":"bullet"}},
                              {"insert":"one","attributes":{"list":"ordered"}},
                              {"insert":"\n","attributes":{"list":"ordered"}},
                              {"insert":"two","attributes":{"list":"ordered"}},
                              {"insert":"\n","attributes":{"list":"ordered"}}]})j"),
              "«• item»{bullet1}«\n»{}«1. one»{ordered1}«\n»{}«2. two»{ordered1}");
    // The line feed's attributes are the line's own.
    EXPECT_EQ(shape(R"j({"ops":[{"insert":"x","attributes":{"list":"bullet"}},
                              {"insert":"\n","attributes":{"list":"checked"}}]})j"),
              "«☑ x»{done task1}");
    // A text operation that spans lines marks each of them once.
    EXPECT_EQ(shape(R"j({"ops":[{"insert":"a\nb","attributes":{"list":"bullet"}},
                              {"insert":"\n","attributes":{"list":"bullet"}}]})j"),
              "«• a»{bullet1}«\n»{}«• b»{bullet1}");
}

TEST(SlackDeltaConverter, LooksOfBlocks) {
    const auto text = convert(R"j({"ops":[{"insert":"a"},
        {"insert":"\n","attributes":{"list":"bullet","indent":2}},
        {"insert":"q"},{"insert":"\n","attributes":{"blockquote":true}}]})j");
    ASSERT_TRUE(text);
    ParagraphStyle list;
    list.headIndent = list.firstLineHeadIndent = 56;
    list.minimumLineHeight = list.maximumLineHeight = 22;
    list.paragraphSpacing = 8;
    EXPECT_EQ(TextAttr::paragraphStyle(text->attributesAt(0)), list); // the marker too
    EXPECT_EQ(TextAttr::paragraphStyle(text->attributesAt(2)), list);
    EXPECT_EQ(TextAttr::color(text->attributesAt(4), TextKey::ForegroundColor),
              Palette::systemSecondary());
    // Line feeds carry the base attributes.
    EXPECT_FALSE(text->hasAttribute(TextKey::ListType, 3));
    EXPECT_EQ(TextAttr::font(text->attributesAt(3))->pointSize, 13);
}

// List items come out in the editor's own list form, which its annotations keep.
TEST(SlackDeltaConverter, ListsReachTheAnnotations) {
    const auto text =
        convert(R"j({"ops":[{"insert":"a"},{"insert":"\n","attributes":{"list":"bullet"}},
        {"insert":"b"},{"insert":"\n","attributes":{"list":"ordered","indent":1}},
        {"insert":"c"},{"insert":"\n","attributes":{"list":"unchecked","indent":1}}]})j");
    ASSERT_TRUE(text);
    using Annotations = DocumentAnnotations;
    const Annotations annotations = Annotations::extract(*text);
    ASSERT_EQ(annotations.listItems.size(), 3);
    EXPECT_EQ(annotations.listItems[0].range, (Annotations::CodableRange{0, 3}));
    EXPECT_EQ(annotations.listItems[0].value,
              (Annotations::ListItemData{1, Annotations::ListKind::bullet, std::nullopt}));
    EXPECT_EQ(annotations.listItems[1].value,
              (Annotations::ListItemData{2, Annotations::ListKind::ordered, std::nullopt}));
    EXPECT_EQ(annotations.listItems[2].value,
              (Annotations::ListItemData{2, Annotations::ListKind::task, false}));
    ASSERT_EQ(annotations.taskItems.size(), 1);
    EXPECT_FALSE(annotations.taskItems[0].value);
}

TEST(SlackDeltaConverter, FirstCharacterIsMarkedPreAnnotated) {
    const auto text = convert(R"j({"ops":[{"insert":"😀 hi"}]})j");
    ASSERT_TRUE(text);
    EXPECT_EQ(describe(*text), "«😀»{pre}« hi»{}");
}

TEST(SlackDeltaConverter, RejectsMalformedDocumentsWithOneDebugLine) {
    test::LogCapture log;
    struct Bad {
        QString json;
        const char* message;
    };
    const QString fiveThousandOne = QStringLiteral("{\"ops\":[") +
                                    QStringLiteral("{\"insert\":\"x\"},").repeated(5000) +
                                    QStringLiteral("{\"insert\":\"y\"}]}");
    const QList<Bad> cases{
        {QStringLiteral("{\"ops\":"), "SlackDeltaConverter — JSON parse failed"},
        {QStringLiteral("[1]"), "SlackDeltaConverter — JSON is not a dictionary"},
        {QStringLiteral("{\"ops\":[]}"), "SlackDeltaConverter — invalid or empty ops array"},
        {QStringLiteral("{\"ops\":{}}"), "SlackDeltaConverter — invalid or empty ops array"},
        {QStringLiteral("{\"nope\":[{}]}"), "SlackDeltaConverter — invalid or empty ops array"},
        {QStringLiteral("{\"ops\":[{\"insert\":\"a\"},3]}"),
         "SlackDeltaConverter — invalid or empty ops array"},
        {fiveThousandOne, "SlackDeltaConverter — invalid or empty ops array"},
        {QStringLiteral("{\"ops\":[{\"insert\":\"\xD800\"}]}"),
         "SlackDeltaConverter — JSON too large or encoding failed"},
        {QStringLiteral("[").repeated(200) + QStringLiteral("]").repeated(200),
         "SlackDeltaConverter — JSON nested too deeply"},
    };
    for (const Bad& bad : cases) {
        log.clear();
        EXPECT_FALSE(SlackDeltaConverter::convert(bad.json)) << bad.message;
        const QStringList lines = log.lines(QStringLiteral("editor"));
        ASSERT_EQ(lines.size(), 2) << bad.message;
        EXPECT_TRUE(
            lines[0].startsWith(QStringLiteral("SlackDeltaConverter.convert {jsonLength=")));
        EXPECT_EQ(lines[1], QString::fromUtf8(bad.message));
        EXPECT_EQ(log.entries().back().type, LogType::debug);
    }
    // 5000 operations are still read.
    QString fiveThousand = fiveThousandOne;
    fiveThousand.remove(QStringLiteral(",{\"insert\":\"y\"}"));
    EXPECT_EQ(SlackDeltaConverter::convert(fiveThousand)->length(), 5000);
}

TEST(SlackDeltaConverter, LengthCap) {
    const QString head = QStringLiteral("{\"ops\":[{\"insert\":\"");
    const QString tail = QStringLiteral("\"}]}");
    const QString exact = head + QString(512000 - head.size() - tail.size(), u'x') + tail;
    ASSERT_EQ(exact.size(), 512000);
    EXPECT_TRUE(SlackDeltaConverter::convert(exact));
    test::LogCapture log;
    EXPECT_FALSE(SlackDeltaConverter::convert(head + u'x' + exact.mid(head.size())));
    EXPECT_TRUE(log.contains("SlackDeltaConverter — JSON too large or encoding failed"));
}

// A document as the Slack client writes it: nested bullet and numbered lists, links, a mention,
// emoji, a checklist, a code block and a quote.
TEST(SlackDeltaConverter, SlackClientDocument) {
    QFile file(QStringLiteral(PENWICK_INTERCHANGE_FIXTURES "/slack-delta.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    EXPECT_EQ(shape(json.constData()),
              "«Standup notes for »{}«Friday»{B}«, see »{}«the doc»{link=https://example.com/doc}"
              "« and ping @U024BE7LH 🎉\n»{}«• Done»{bullet1}«\n»{}«◦ Migrated the »{bullet2}"
              "«billing»{M bullet2}« service»{bullet2}«\n»{}«▪ Rolled back »{bullet3}"
              "«staging»{I bullet3}«\n»{}«• Next»{bullet1}«\n»{}«1. Review»{ordered1}«\n»{}"
              "«a. Security pass»{ordered2}«\n»{}«i. Check »{ordered3}"
              "«CVE list»{ordered3 link=https://example.com/cve}«\n»{}«b. Load test»{ordered2}"
              "«\n»{}«2. Release»{ordered1}«\n»{}«☑ Update changelog»{done task1}«\n»{}"
              "«☐ Tag 2.0 🚀»{todo task1}«\n»{}«make release»{12pt M code}«\n»{}"
              "«Ship it 𝄞 😄»{quote}«\nAsk in #C0G9QF9GW or »{}«here»{U}");
}

} // namespace
