#include "editor/core/DocumentAnnotations.h"
#include "TestExtensions.h"
#include "platform/log/SystemLog.h"
#include "platform/text/MemoryTextStorage.h"
#include "support/LogCapture.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace penwick;
using Annotations = DocumentAnnotations;

namespace {

const QStringList kContentKeys{TextKey::Heading,   TextKey::CodeBlock, TextKey::BlockQuote,
                               TextKey::TaskItem,  TextKey::Mention,   TextKey::Comment,
                               TextKey::ListLevel, TextKey::ListType};

QByteArray fixtureBytes(const char* name) {
    QFile file(QStringLiteral(PENWICK_EDITOR_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// A fixture document: its text and runs of [location, length, key, value].
AttributedText fixtureDocument(const char* name) {
    const QJsonObject root = QJsonDocument::fromJson(fixtureBytes(name)).object();
    AttributedText text(root.value("text").toString(),
                        {{TextKey::Font, QVariant::fromValue(TextFont{"Serif", 12})}});
    for (const QJsonValue& run : root.value("runs").toArray()) {
        const QJsonArray r = run.toArray();
        const QJsonValue value = r[3];
        const QVariant variant = value.isBool()     ? QVariant(value.toBool())
                                 : value.isDouble() ? QVariant(value.toInt())
                                                    : QVariant(value.toString());
        text.addAttribute(r[2].toString(), variant, {r[0].toInt(), r[1].toInt()});
    }
    return text;
}

// The content attributes of every character, for comparing documents key by key.
QList<TextAttributes> contentAttributes(const AttributedText& text) {
    QList<TextAttributes> result;
    for (qsizetype i = 0; i < text.length(); ++i) {
        TextAttributes attributes;
        for (const QString& key : kContentKeys) {
            const QVariant value = text.attribute(key, i);
            if (value.isValid())
                attributes.insert(key, value);
        }
        result.append(attributes);
    }
    return result;
}

AttributedText stripped(const AttributedText& text) {
    AttributedText copy = text;
    for (const QString& key : kContentKeys)
        copy.removeAttribute(key, copy.fullRange());
    return copy;
}

class RoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(RoundTrip, ExtractEncodeDecodeApplyRestoresEveryKey) {
    const AttributedText original = fixtureDocument(GetParam());
    const Annotations extracted = Annotations::extract(original);
    ASSERT_FALSE(extracted.isEmpty());
    const auto bytes = extracted.encoded();
    ASSERT_TRUE(bytes.has_value());
    const Annotations decoded = Annotations::decode(bytes);
    EXPECT_EQ(decoded, extracted);

    AttributedText restored = stripped(original);
    decoded.apply(restored);
    EXPECT_EQ(contentAttributes(restored), contentAttributes(original));
    EXPECT_EQ(restored, original) << "fonts and everything else stay as they were";

    MemoryTextStorage storage(stripped(original));
    decoded.apply(storage);
    EXPECT_EQ(contentAttributes(storage.attributedText()), contentAttributes(original));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip,
                         testing::Values("every-key.json", "headings-and-lists.json"));

TEST(AnnotationsExtract, EveryKeyFixtureKeepsEachListItemsOwnKind) {
    const Annotations a = Annotations::extract(fixtureDocument("every-key.json"));
    ASSERT_EQ(a.listItems.size(), 5);
    using K = Annotations::ListKind;
    EXPECT_EQ(a.listItems[0].value, (Annotations::ListItemData{1, K::task, true}));
    EXPECT_EQ(a.listItems[1].value, (Annotations::ListItemData{1, K::task, false}));
    EXPECT_EQ(a.listItems[2].value, (Annotations::ListItemData{1, K::bullet, std::nullopt}));
    EXPECT_EQ(a.listItems[3].value, (Annotations::ListItemData{1, K::ordered, std::nullopt}));
    EXPECT_EQ(a.listItems[4].value.level, 2);
    ASSERT_EQ(a.mentions.size(), 2);
    EXPECT_EQ(a.mentions[0].value.type, Annotations::MentionType::variable);
    EXPECT_EQ(a.mentions[0].value.label, "{{first_name}}");
    EXPECT_EQ(a.mentions[1].value.type, Annotations::MentionType::user);
    EXPECT_EQ(a.taskItems.size(), 2);
    EXPECT_EQ(a.taskItems[1].value, false) << "unchecked tasks are captured";
}

TEST(AnnotationsExtract, EqualNeighboursMergeAndLevelsSplit) {
    const Annotations a = Annotations::extract(fixtureDocument("headings-and-lists.json"));
    ASSERT_EQ(a.headings.size(), 2);
    EXPECT_EQ(a.headings[0].range, (Annotations::CodableRange{0, 8}));
    EXPECT_EQ(a.headings[1].value, 3);
    ASSERT_EQ(a.listItems.size(), 1) << "two bullets of one level share an entry";
    EXPECT_EQ(a.listItems[0].range, (Annotations::CodableRange{14, 8}));
}

TEST(AnnotationsExtract, SkipsValuesThatDoNotQualify) {
    AttributedText text("ab\ncd\nefgh\n");
    text.addAttribute(TextKey::CodeBlock, false, {0, 2});
    text.addAttribute(TextKey::Heading, QStringLiteral("2"), {0, 3});
    text.addAttribute(TextKey::ListLevel, 1, {3, 8});
    text.addAttribute(TextKey::ListType, QStringLiteral("bullet"), {6, 5}); // "cd" has no type
    text.addAttribute(TextKey::TaskItem, true, {6, 5}); // not a task list: no checked state
    const Annotations a = Annotations::extract(text);
    EXPECT_TRUE(a.codeBlocks.isEmpty());
    EXPECT_TRUE(a.headings.isEmpty());
    ASSERT_EQ(a.listItems.size(), 1);
    EXPECT_EQ(a.listItems[0].range, (Annotations::CodableRange{6, 5}));
    EXPECT_FALSE(a.listItems[0].value.isChecked.has_value());
}

TEST(AnnotationsExtract, RangeIsClippedAndRelative) {
    AttributedText text("abcdefghijkl");
    text.addAttribute(TextKey::Heading, 1, {0, 12});
    text.addAttribute(TextKey::Mention, QStringLiteral("m"), {3, 4});
    const Annotations a = Annotations::extract(text, {5, 10});
    ASSERT_EQ(a.headings.size(), 1);
    EXPECT_EQ(a.headings[0].range, (Annotations::CodableRange{0, 7}));
    ASSERT_EQ(a.mentions.size(), 1);
    EXPECT_EQ(a.mentions[0].range, (Annotations::CodableRange{0, 2}));
    EXPECT_EQ(a.mentions[0].value.label, "fg");
    EXPECT_TRUE(Annotations::extract(text, {5, 0}).isEmpty());
    EXPECT_TRUE(Annotations::extract(text, {20, 3}).isEmpty());
    EXPECT_TRUE(Annotations::extract(AttributedText(), {0, 3}).isEmpty());
}

TEST(AnnotationsApply, SkipsEntriesOutsideTheTextAndHonoursOffset) {
    Annotations a;
    a.headings = {{{10, 5}, 1}, {{-1, 2}, 2}, {{0, -1}, 3}, {{0, 2}, 4}};
    AttributedText text(QString(12, 'x'));
    a.apply(text);
    EXPECT_EQ(text.attribute(TextKey::Heading, 0), 4);
    EXPECT_FALSE(text.attribute(TextKey::Heading, 11).isValid());

    Annotations b;
    b.comments = {{{0, 10}, "in"}, {{5, 10}, "out"}};
    AttributedText longer(QString(110, 'y'));
    b.apply(longer, 100);
    EXPECT_EQ(longer.attribute(TextKey::Comment, 100), "in");
    EXPECT_FALSE(longer.attribute(TextKey::Comment, 99).isValid());
    EXPECT_EQ(longer.attribute(TextKey::Comment, 109), "in");
}

TEST(AnnotationsApply, ListItemCheckedStateOverridesTaskEntry) {
    Annotations a;
    a.taskItems = {{{0, 3}, false}};
    a.listItems = {{{0, 3}, {1, Annotations::ListKind::task, true}}};
    AttributedText text("abc");
    a.apply(text);
    EXPECT_EQ(text.attribute(TextKey::TaskItem, 0), true);
    EXPECT_EQ(text.attribute(TextKey::ListType, 0), "task");
}

TEST(AnnotationsJson, EmptyValueWritesSevenEmptyArrays) {
    const Annotations empty;
    EXPECT_TRUE(empty.isEmpty());
    const QJsonObject root = QJsonDocument::fromJson(*empty.encoded()).object();
    EXPECT_EQ(root.size(), 7);
    for (const char* key : {"headings", "codeBlocks", "blockQuotes", "taskItems", "mentions",
                            "comments", "listItems"})
        EXPECT_TRUE(root.value(key).isArray() && root.value(key).toArray().isEmpty()) << key;
}

TEST(AnnotationsJson, StoredSidecarReadsAndIgnoresUnknownKeys) {
    const Annotations a = Annotations::decode(fixtureBytes("sidecar-stored.json"));
    EXPECT_EQ(a.headings.size(), 1);
    ASSERT_EQ(a.listItems.size(), 2);
    EXPECT_EQ(a.listItems[0].value.isChecked, true);
    EXPECT_FALSE(a.listItems[1].value.isChecked.has_value());
    EXPECT_FALSE(QString::fromUtf8(*a.encoded()).contains("unknownKey"));
    EXPECT_EQ(QString::fromUtf8(*a.encoded()).count("isChecked"), 1)
        << "an absent checked state stays absent";
}

struct BadJson {
    const char* label;
    QByteArray data;
};

class AnnotationsDecodeFailure : public testing::TestWithParam<BadJson> {};

TEST_P(AnnotationsDecodeFailure, GivesEmptyValueAndOneWarning) {
    SystemLog::shared().setEchoEnabled(false);
    const QString line = "Failed to decode annotations, returning empty";
    const int before = test::countLogLines(line);
    EXPECT_TRUE(Annotations::decode(GetParam().data).isEmpty()) << GetParam().label;
    EXPECT_EQ(test::countLogLines(line), before + 1) << GetParam().label;
}

QByteArray withList(const char* listItem) {
    return QByteArray(
               R"({"headings":[{"range":{"location":0,"length":1},"value":1}],"codeBlocks":[],"blockQuotes":[],"taskItems":[],"mentions":[],"comments":[],"listItems":[)") +
           listItem + "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnnotationsDecodeFailure,
    testing::Values(
        BadJson{"malformed", "{\"headings\":["}, BadJson{"not an object", "[]"},
        BadJson{
            "missing comments",
            R"({"headings":[],"codeBlocks":[],"blockQuotes":[],"taskItems":[],"mentions":[],"listItems":[]})"},
        BadJson{
            "unknown kind",
            withList(R"({"range":{"location":0,"length":1},"value":{"level":1,"kind":"roman"}})")},
        BadJson{
            "fractional level",
            withList(
                R"({"range":{"location":0,"length":1},"value":{"level":1.5,"kind":"bullet"}})")},
        BadJson{"missing range length",
                withList(R"({"range":{"location":0},"value":{"level":1,"kind":"bullet"}})")},
        BadJson{
            "checked of wrong type",
            withList(
                R"({"range":{"location":0,"length":1},"value":{"level":1,"kind":"task","isChecked":"yes"}})")}));

// A template that never had a side-car is the usual case, not a fault: nothing is logged for
// it, while bytes that are not a side-car are.
TEST(AnnotationsJson, AbsentBytesAreEmptyWithoutLog) {
    test::LogCapture log;
    EXPECT_TRUE(Annotations::decode(std::nullopt).isEmpty());
    EXPECT_EQ(log.lines(), QStringList()) << "absent bytes were logged";
    EXPECT_FALSE(Annotations::decode(withList("")).isEmpty());
    EXPECT_EQ(log.lines(), QStringList()) << "a valid side-car was logged";
    EXPECT_TRUE(Annotations::decode(QByteArray("not json")).isEmpty());
    EXPECT_EQ(log.lines().size(), 1) << "unreadable bytes are logged once";
}

} // namespace
