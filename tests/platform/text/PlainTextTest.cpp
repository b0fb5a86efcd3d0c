// The one plain-text form of rich text, over small documents built as the editor stores them.
#include "TextTestSupport.h"

#include "platform/text/PlainText.h"
#include "platform/text/TextLists.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

namespace penwick {
namespace {

const QString kObject = QString(AttachmentCharacter);

TextAttributes listItem(int level, const QString& type = TextList::BulletType) {
    return {{TextKey::ListLevel, level}, {TextKey::ListType, type}};
}

TextAttributes attachment(const QString& kind, const QByteArray& contents = {},
                          const QString& mime = {}) {
    TextAttachment a;
    a.kind = kind;
    a.contents = contents;
    a.mimeType = mime;
    return {{TextKey::Attachment, QVariant::fromValue(a)}};
}

QByteArray table(const QStringList& titles, const QList<QStringList>& rows) {
    QJsonArray columns;
    for (const QString& title : titles)
        columns.append(QJsonObject{{"id", "A"}, {"title", title}});
    QJsonArray body;
    for (const QStringList& row : rows) {
        QJsonArray cells;
        for (const QString& cell : row)
            cells.append(QJsonObject{{"id", "B"}, {"content", cell}});
        body.append(cells);
    }
    return QJsonDocument(QJsonObject{{"columns", columns}, {"rows", body}}).toJson();
}

AttributedText image() {
    return AttributedText(kObject, attachment({}, QByteArray("png bytes"), "image/png"));
}

struct Case {
    const char* name;
    std::function<AttributedText()> document;
    QString expected;
};

class PlainTextOf : public ::testing::TestWithParam<Case> {};

TEST_P(PlainTextOf, Document) {
    EXPECT_EQ(PlainText::of(GetParam().document()), GetParam().expected);
}

const Case kCases[] = {
    {"empty", [] { return AttributedText(); }, ""},
    {"paragraphs, every terminator",
     [] { return AttributedText("one\ntwo\r\nthree\rfour\u2029five"); },
     "one\ntwo\nthree\nfour\nfive"},
    {"a typed blank paragraph stays one blank line",
     [] { return AttributedText("Hello\n\nWorld\n\n\nEnd"); }, "Hello\n\nWorld\n\n\nEnd"},
    {"a last empty paragraph is kept", [] { return AttributedText("Hello\n"); }, "Hello\n"},
    {"line breaks inside a paragraph",
     [] { return AttributedText("Ann\u2028Lead\vTeam\u0085Here"); }, "Ann\nLead\nTeam\nHere"},
    {"bold inside a word and a link leave their text",
     [] {
         AttributedText t("Best regards, see the guide");
         TextFont bold;
         bold.weight = TextFont::Bold;
         t.addAttribute(TextKey::Font, QVariant::fromValue(bold), {2, 2});
         t.addAttribute(TextKey::Link, QUrl("https://example.com/guide"), {18, 9});
         return t;
     },
     "Best regards, see the guide"},
    {"nested bullets indent by level",
     [] {
         AttributedText t;
         t.append(TextList::bulletMarker(1) + "one\n", listItem(1));
         t.append(TextList::bulletMarker(2) + "two\n", listItem(2));
         t.append(TextList::bulletMarker(3) + "three\n", listItem(3));
         t.append(TextList::bulletMarker(1) + "four", listItem(1));
         return t;
     },
     "• one\n  ◦ two\n    ▪ three\n• four"},
    {"numbered items keep the numbers the list shows",
     [] {
         AttributedText t;
         t.append(TextList::orderedMarker(1, 1) + "first\n", listItem(1, TextList::OrderedType));
         t.append(TextList::orderedMarker(1, 2) + "inner\n", listItem(2, TextList::OrderedType));
         t.append(TextList::orderedMarker(2, 1) + "second", listItem(1, TextList::OrderedType));
         return t;
     },
     "1. first\n  a. inner\n2. second"},
    {"an image on its own line leaves no blank line",
     [] {
         AttributedText t("Before\n");
         t.append(image());
         t.append(QStringLiteral("\nAfter"));
         return t;
     },
     "Before\nAfter"},
    {"an image inside a line is left out",
     [] {
         AttributedText t("Logo");
         t.append(image());
         t.append(QStringLiteral(" here"));
         return t;
     },
     "Logo here"},
    {"a document of one image is empty", [] { return image(); }, ""},
    {"a rule is left out",
     [] {
         AttributedText t("Above\n");
         t.append(kObject, attachment(QStringLiteral("horizontalRule")));
         t.append(QStringLiteral("\nBelow"));
         return t;
     },
     "Above\nBelow"},
    {"a table is rows of tab-separated cells under its titles",
     [] {
         AttributedText t("Team\n");
         t.append(kObject, attachment(QStringLiteral("table"),
                                      table({"Name", "Role"}, {{"Ann", "Lead"}, {"Bo", ""}})));
         t.append(QStringLiteral("\nThanks"));
         return t;
     },
     "Team\nName\tRole\nAnn\tLead\nBo\t\nThanks"},
    {"a table without titles starts with its rows; cells stay on their row",
     [] {
         return AttributedText(kObject, attachment(QStringLiteral("table"),
                                                   table({"", ""}, {{"a\tb", "c\nd\u2028e"}})));
     },
     "a b\tc d e"},
    {"text beside a table goes on its own lines",
     [] {
         AttributedText t("Before");
         t.append(kObject, attachment(QStringLiteral("table"), table({"H"}, {{"x"}})));
         t.append(QStringLiteral("after"));
         return t;
     },
     "Before\nH\nx\nafter"},
    {"a table whose bytes are not a table is left out",
     [] {
         AttributedText t("A\n");
         t.append(kObject, attachment(QStringLiteral("table"), QByteArray("{nope")));
         t.append(QStringLiteral("\nB"));
         return t;
     },
     "A\nB"},
};

INSTANTIATE_TEST_SUITE_P(Documents, PlainTextOf, ::testing::ValuesIn(kCases), [](const auto& info) {
    QString name = QString::fromLatin1(info.param.name);
    for (QChar& c : name) {
        if (!c.isLetterOrNumber())
            c = u'_';
    }
    return name.toStdString();
});

TEST(PlainTextOfTable, RefusesWhatIsNoTable) {
    EXPECT_FALSE(PlainText::ofTable("[]"));
    EXPECT_FALSE(PlainText::ofTable(R"({"columns": 1, "rows": []})"));
    EXPECT_EQ(PlainText::ofTable(R"({"columns": [], "rows": []})"), QString());
}

// Words are what a reader counts: list markers and runs of punctuation alone are none.
TEST(PlainTextWordCount, CountsWordsNotMarkersOrLonePunctuation) {
    struct Case {
        const char* text;
        qint64 words;
    };
    const Case cases[] = {
        {"", 0},
        {" \t\n ", 0},
        {"one,  two\nthree", 3},
        {"tab\tand\u00A0no-break\u2003em\u3000ideographic", 5},
        {"emoji \U0001F44B counts", 3},
        {"\u2022 Milk\n\u2022 Bread", 2},
        {"  \u25E6 Nested\n    \u25AA Deeper", 2},
        {"\u2610 Open\n\u2611 Done\n\u2612 Crossed", 3},
        {"1. First\n12. Second", 2},
        {"In 2024. Then 3.5 and 7", 6},
        {"ok. Fine", 2},
        {"a \u2022 b \u2014 c - d ... e & f !?", 6},
        {"\u2022", 0},
        {"C++ and #tag and 50% and $5", 7},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(PlainText::wordCount(text), c.words) << c.text;
    }
}

} // namespace
} // namespace penwick
