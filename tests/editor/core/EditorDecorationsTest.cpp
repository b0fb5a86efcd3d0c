#include "editor/core/EditorDecorations.h"
#include "editor/core/EditorContext.h"
#include "editor/core/HeadlessTextView.h"
#include "editor/core/TextChange.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

TEST(TextChange, RangesFollowOrLeaveWithAChange) {
    struct Case {
        const char* what;
        TextChange change;
        TextRange range;
        std::optional<TextRange> followed;
        TextRange covered;
    };
    const TextRange r{10, 5};
    const QList<Case> cases{
        {"insert before", {2, 0, 3}, r, TextRange{13, 5}, {13, 5}},
        {"insert at start", {10, 0, 3}, r, TextRange{13, 5}, {10, 8}},
        {"insert inside", {12, 0, 3}, r, std::nullopt, {10, 8}},
        {"insert at end", {15, 0, 3}, r, r, {10, 8}},
        {"insert after", {20, 0, 3}, r, r, r},
        {"delete before", {2, 3, 0}, r, TextRange{7, 5}, {7, 5}},
        {"delete across start", {8, 4, 0}, r, std::nullopt, {8, 3}},
        {"delete inside", {11, 2, 0}, r, std::nullopt, {10, 3}},
        {"delete up to start", {7, 3, 0}, r, TextRange{7, 5}, {7, 5}},
        // A long stretch replaced by a short one: what lay in its tail must not come back
        // as if it were the new text.
        {"replace shorter over it", {8, 10, 2}, r, std::nullopt, {8, 2}},
        {"same length inside", {11, 2, 2}, r, std::nullopt, r},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change.follow(c.range), c.followed) << c.what;
        EXPECT_EQ(c.change.cover(c.range), c.covered) << c.what;
    }
    EXPECT_EQ(TextChange::fromReport({4, 2}, -3).oldLength, 5);
}

TEST(EditorDecorations, KindsKeepTheirOwnSetsAndVisitBottomFirst) {
    EditorDecorations layer;
    QSignalSpy changed(&layer, &EditorDecorations::changed);
    layer.set(DecorationKind::search, {{{5, 2}, Qt::yellow, {}}, {{0, 2}, Qt::yellow, {}}});
    layer.set(DecorationKind::comments, {{{0, 10}, Qt::gray, {}}});
    layer.set(DecorationKind::personalData, {{{40, 3}, Qt::green, {}}, {{9, 0}, Qt::red, {}}});
    layer.set(DecorationKind::search, layer.decorations(DecorationKind::search));
    EXPECT_EQ(changed.count(), 3) << "an equal set notifies nobody";
    EXPECT_EQ(layer.decorations(DecorationKind::search).first().range, TextRange(0, 2))
        << "kept by location";
    EXPECT_EQ(layer.decorations(DecorationKind::personalData).size(), 1) << "empty ranges left out";

    QList<std::pair<DecorationKind, TextRange>> seen;
    layer.visit({1, 5}, [&](DecorationKind kind, const Decoration& d) {
        seen.append({kind, d.range});
    });
    const QList<std::pair<DecorationKind, TextRange>> expected{
        {DecorationKind::comments, {0, 10}},
        {DecorationKind::search, {0, 2}},
        {DecorationKind::search, {5, 2}},
    };
    EXPECT_EQ(seen, expected);

    layer.clear(DecorationKind::search);
    EXPECT_TRUE(layer.decorations(DecorationKind::search).isEmpty());
    EXPECT_EQ(layer.decorations(DecorationKind::comments).size(), 1) << "other kinds untouched";
}

TEST(EditorDecorations, FollowTheEditsOfTheContextsDocument) {
    HeadlessTextView view(AttributedText("one two three"));
    EditorContext context;
    context.setTextView(&view);
    auto& layer = context.decorations();
    layer.set(DecorationKind::search, {{{4, 3}, Qt::yellow, {}}, {{8, 5}, Qt::yellow, {}}});
    view.storage().replace({0, 0}, QStringLiteral(">> "));
    EXPECT_EQ(layer.decorations(DecorationKind::search).first().range, TextRange(7, 3));
    view.storage().replace({12, 1}, QStringLiteral("H"));
    ASSERT_EQ(layer.decorations(DecorationKind::search).size(), 1) << "same-length replacement";
    view.storage().addAttribute(TextKey::Link, QUrl("https://a.example"), {7, 3});
    EXPECT_EQ(layer.decorations(DecorationKind::search).first().range, TextRange(7, 3))
        << "attribute edits leave decorations alone";

    HeadlessTextView other(AttributedText("x"));
    context.setTextView(&other);
    EXPECT_TRUE(layer.isEmpty()) << "a new document starts undecorated";
}

} // namespace
