#include "webeditor/core/WebEditorState.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace penwick {
namespace {

QVariantMap allTrue() {
    QVariantMap map;
    for (const QString& name : WebEditorState::flagNames()) {
        map.insert(name, true);
    }
    return map;
}

// The seventeen flags in the page's order, as one string of 0 and 1.
QString flags(const WebEditorState& s) {
    QString out;
    for (const QString& name : WebEditorState::flagNames()) {
        out += s.property(name.toUtf8().constData()).toBool() ? '1' : '0';
    }
    return out;
}

TEST(WebEditorState, StartsAsAnEmptyLeftAlignedParagraph) {
    WebEditorState s;
    EXPECT_EQ(WebEditorState::flagNames().size(), 17);
    EXPECT_EQ(flags(s), "00000000000000100");
    EXPECT_FALSE(s.isReady());
    EXPECT_FALSE(s.failedToLoad());
    EXPECT_FALSE(s.loadErrorMessage());
    EXPECT_FALSE(s.pendingLinkRequest());
}

TEST(WebEditorState, ApplySetsEveryFlagWithFallbacksForMissingOrMistypedKeys) {
    struct Case {
        const char* name;
        QVariantMap body;
        const char* expected;
    };
    const Case cases[] = {
        {"empty body resets", {}, "00000000000000100"},
        {"bold alone", {{"isBold", true}}, "10000000000000100"},
        {"centre keeps the left fallback", {{"isAlignCenter", true}}, "00000000000000110"},
        {"a string is no Boolean", {{"isItalic", QStringLiteral("true")}}, "00000000000000100"},
        {"null and nested values",
         {{"isCode", QVariant()}, {"isLink", QVariantMap{}}},
         "00000000000000100"},
        {"two headings at once", {{"isHeading1", true}, {"isHeading3", true}}, "00000001010000100"},
        {"unknown keys are ignored", {{"isSuperscript", true}}, "00000000000000100"},
        {"left reported false", {{"isAlignLeft", false}}, "00000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebEditorState s;
        s.apply(allTrue());
        s.setIsReady(true);
        s.apply(c.body);
        EXPECT_EQ(flags(s), c.expected);
        EXPECT_TRUE(s.isReady());
    }
}

TEST(WebEditorState, OnlyChangingWritesNotify) {
    WebEditorState s;
    QSignalSpy bold(&s, &WebEditorState::isBoldChanged);
    QSignalSpy left(&s, &WebEditorState::isAlignLeftChanged);
    QSignalSpy message(&s, &WebEditorState::loadErrorMessageChanged);
    const QVariantMap body{{"isBold", true}};
    s.apply(body);
    s.apply(body);
    EXPECT_EQ(bold.count(), 1);
    EXPECT_EQ(left.count(), 0);
    s.setLoadErrorMessage(QStringLiteral("x"));
    s.setLoadErrorMessage(QStringLiteral("x"));
    s.setLoadErrorMessage(std::nullopt);
    EXPECT_EQ(message.count(), 2);
}

TEST(WebEditorState, LinkRequestsAreEqualOnlyToTheirCopies) {
    const WebEditorLinkRequest a{QUuid::createUuid(), "t", 1, 2};
    const WebEditorLinkRequest b{QUuid::createUuid(), "t", 1, 2};
    const WebEditorLinkRequest copy = a;
    EXPECT_NE(a, b);
    EXPECT_EQ(a, copy);
    EXPECT_EQ(qHash(a), qHash(copy));
    WebEditorState s;
    QSignalSpy changed(&s, &WebEditorState::pendingLinkRequestChanged);
    s.setPendingLinkRequest(a);
    s.setPendingLinkRequest(copy);
    s.setPendingLinkRequest(b);
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace penwick
