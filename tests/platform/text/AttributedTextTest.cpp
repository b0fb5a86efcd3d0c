#include "platform/text/AttributedText.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

const TextAttributes kBold{{TextKey::Font, QVariant::fromValue(TextFont{}.withBold(true))}};
const TextAttributes kRed{{TextKey::ForegroundColor, QColor(Qt::red)}};

// Renders runs as "text[keys]|…" so expectations read at a glance.
QString shape(const AttributedText& text) {
    QStringList parts;
    for (const auto& run : text.runs()) {
        QStringList keys = run.attributes.keys();
        parts << text.string().mid(run.range.location, run.range.length) + '[' + keys.join(',') +
                     ']';
    }
    return parts.join('|');
}

} // namespace

TEST(AttributedText, KeepsRunsMaximalThroughEdits) {
    AttributedText text(QStringLiteral("hello world"));
    text.addAttributes(kBold, {0, 5});
    text.addAttributes(kBold, {5, 1});
    EXPECT_EQ(shape(text), "hello [font]|world[]");
    text.removeAttribute(TextKey::Font, {0, 6});
    EXPECT_EQ(text.runCount(), 1);
    EXPECT_EQ(shape(text), "hello world[]");
}

TEST(AttributedText, AttributeReportsLongestRangeOfEqualValue) {
    AttributedText text(QStringLiteral("aaabbbccc"));
    text.addAttributes(kRed, {0, 6});
    text.addAttributes(kBold, {3, 3});
    TextRange range;
    EXPECT_EQ(text.attribute(TextKey::ForegroundColor, 4, &range), QColor(Qt::red));
    EXPECT_EQ(range, (TextRange{0, 6}));
    EXPECT_FALSE(text.attribute(TextKey::Font, 7, &range).isValid());
    EXPECT_EQ(range, (TextRange{6, 3}));
    text.attributesAt(4, &range);
    EXPECT_EQ(range, (TextRange{3, 3}));
    EXPECT_TRUE(text.attributesAt(9, &range).isEmpty());
    EXPECT_TRUE(text.attributesAt(-1).isEmpty());
}

TEST(AttributedText, ReplaceSplicesRuns) {
    struct Case {
        TextRange range;
        QString inserted;
        QString expected;
    };
    const Case cases[] = {
        {{2, 0}, "XY", "ab[]|XY[foregroundColor]|cd[]|ef[font]"},
        {{4, 0}, "XY", "abcd[]|XY[foregroundColor]|ef[font]"},
        {{1, 4}, "XY", "a[]|XY[foregroundColor]|f[font]"},
        {{0, 6}, "XY", "XY[foregroundColor]"},
        {{3, 2}, "", "abc[]|f[font]"},
        {{6, 0}, "XY", "abcd[]|ef[font]|XY[foregroundColor]"},
        {{5, 0}, "XY", "abcd[]|e[font]|XY[foregroundColor]|f[font]"},
        {{2, 100}, "", "ab[]"},
        {{5, 1}, "", "abcd[]|e[font]"},
        {{4, 2}, "", "abcd[]"},
        {{0, 6}, "", ""},
    };
    for (const auto& c : cases) {
        AttributedText text(QStringLiteral("abcdef"));
        text.addAttributes(kBold, {4, 2});
        text.replace(c.range, AttributedText(c.inserted, kRed));
        EXPECT_EQ(shape(text), c.expected) << c.range;
    }
}

TEST(AttributedText, ReplaceWithStringTakesNeighbouringAttributes) {
    AttributedText text(QStringLiteral("ab"));
    text.addAttributes(kBold, {1, 1});
    text.replace(TextRange{1, 1}, QStringLiteral("XY")); // first replaced character
    EXPECT_EQ(shape(text), "a[]|XY[font]");
    text.replace(TextRange{1, 0}, QStringLiteral("-")); // character before
    EXPECT_EQ(shape(text), "a-[]|XY[font]");
    text.replace(TextRange{0, 0}, QStringLiteral(">")); // at the start: character after
    EXPECT_EQ(shape(text), ">a-[]|XY[font]");
}

TEST(AttributedText, CopiesAreIndependentValues) {
    AttributedText original(QStringLiteral("abc"), kRed);
    AttributedText copy = original;
    copy.addAttributes(kBold, {0, 1});
    copy.append(QStringLiteral("d"));
    EXPECT_EQ(shape(original), "abc[foregroundColor]");
    EXPECT_EQ(shape(copy), "a[font,foregroundColor]|bc[foregroundColor]|d[]");
    EXPECT_NE(original, copy);
    original.replace(original.fullRange(), original); // self-replacement
    EXPECT_EQ(shape(original), "abc[foregroundColor]");
}

TEST(AttributedText, MidAndAppendRoundTrip) {
    AttributedText text(QStringLiteral("one two three"));
    text.addAttributes(kBold, {4, 3});
    text.addAttributes(kRed, {6, 5});
    AttributedText rebuilt;
    for (qsizetype i = 0; i < text.length(); i += 2) {
        rebuilt.append(text.mid(i, 2));
    }
    EXPECT_EQ(rebuilt, text);
    const AttributedText before = rebuilt;
    rebuilt.append(rebuilt); // appending to itself
    EXPECT_EQ(rebuilt.mid(0, before.length()), before);
    EXPECT_EQ(rebuilt.mid(before.length()), before);
    EXPECT_EQ(before, text);
    EXPECT_EQ(shape(text.mid(5, 3)), "w[font]|o[font,foregroundColor]| [foregroundColor]");
    EXPECT_TRUE(text.mid(40, 3).isEmpty());
}

TEST(AttributedText, EnumerateAttributeVisitsEqualValueSpans) {
    AttributedText text(QStringLiteral("aabbccdd"));
    text.addAttributes(kBold, {0, 4});
    text.addAttributes(kRed, {2, 4}); // splits runs without changing the font value
    QList<QPair<bool, TextRange>> seen;
    text.enumerateAttribute(TextKey::Font, {1, 6}, [&](const QVariant& value, TextRange r) {
        seen.append({value.isValid(), r});
        return true;
    });
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], qMakePair(true, TextRange{1, 3}));
    EXPECT_EQ(seen[1], qMakePair(false, TextRange{4, 3}));
    int visits = 0;
    text.enumerateRuns(text.fullRange(), [&](TextRange, const TextAttributes&) {
        ++visits;
        return false;
    });
    EXPECT_EQ(visits, 1);
}

TEST(AttributedText, ParagraphRangeFollowsTerminators) {
    struct Case {
        QString text;
        TextRange range;
        TextRange expected;
    };
    const Case cases[] = {
        {"ab\ncd\nef", {4, 0}, {3, 3}},
        {"ab\ncd\nef", {3, 3}, {3, 3}}, // ends on a terminator: the next paragraph stays out
        {"ab\ncd\nef", {1, 3}, {0, 6}},
        {"ab\ncd\nef", {7, 0}, {6, 2}},
        {"ab\ncd\n", {6, 0}, {6, 0}}, // the empty last paragraph
        {"ab\r\ncd", {1, 0}, {0, 4}}, // CRLF is one terminator
        {"ab\r\ncd", {3, 0}, {0, 4}},
        {"ab\u2028cd\u2029ef", {4, 0}, {0, 6}}, // a line break is not a paragraph end
        {"ab\rcd", {3, 1}, {3, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AttributedText::paragraphRange(c.text, c.range), c.expected)
            << c.text.toStdString() << c.range;
    }
}
