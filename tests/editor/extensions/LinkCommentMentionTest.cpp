#include "EditorHarness.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/extensions/CommentExtension.h"
#include "editor/extensions/LinkExtension.h"
#include "editor/extensions/MentionExtension.h"

using namespace penwick;
using penwick::test::EditorHarness;

namespace {

using Kind = LinkValidationResult::Kind;

TEST(LinkValidation, OneRuleForEveryTarget) {
    struct Case {
        QString input;
        Kind kind;
        QString detail; // the stored URL, or the blocked scheme
    };
    const QList<Case> cases{
        {"  example.com  ", Kind::valid, "https://example.com"},
        {"example.com/path?q=1", Kind::valid, "https://example.com/path?q=1"},
        {"example.com:8080", Kind::valid, "https://example.com:8080"},
        {"localhost:3000", Kind::blockedScheme, "localhost"},
        {"HTTPS://Example.com", Kind::valid, "https://example.com"},
        {"mailto:a@b.org", Kind::valid, "mailto:a@b.org"},
        {"ftp://host/x", Kind::blockedScheme, "ftp"},
        {"file:///etc/passwd", Kind::blockedScheme, "file"},
        {"javascript:alert(1)", Kind::blockedScheme, "javascript"},
        {"", Kind::emptyURL, ""},
        {" \n\t ", Kind::emptyURL, ""},
        {"http://exa mple.com", Kind::invalidURL, ""},
    };
    for (const Case& c : cases) {
        const LinkValidationResult result = LinkExtension::validate(c.input);
        EXPECT_EQ(result.kind, c.kind) << c.input.toStdString();
        if (c.kind == Kind::valid) {
            EXPECT_EQ(result.url.toString(QUrl::FullyEncoded), c.detail) << c.input.toStdString();
        }
        if (c.kind == Kind::blockedScheme) {
            EXPECT_EQ(result.scheme, c.detail);
        }
    }
    EXPECT_EQ(LinkExtension::validate("ftp://x").errorMessage(), "'ftp:' links are not allowed");
    EXPECT_EQ(LinkValidationResult::invalid().errorMessage(), "Invalid URL format");
    EXPECT_FALSE(LinkValidationResult::empty().errorMessage());
}

TEST(LinkAnchor, CaretAndSelection) {
    EXPECT_EQ(LinkExtension::anchorRange({5, 0}, 5), TextRange(4, 1));
    EXPECT_EQ(LinkExtension::anchorRange({0, 0}, 0), TextRange(0, 0));
    EXPECT_EQ(LinkExtension::anchorRange({1, 0}, 5), TextRange(1, 1));
    EXPECT_EQ(LinkExtension::anchorRange({1, 9}, 5), TextRange(1, 4));
}

using LinkTest = EditorHarness;

TEST_F(LinkTest, InsertLinkReplacesTheSelection) {
    load(QString("see here now"), {4, 4});
    auto result = LinkExtension::insertLink("example.com", "there", context);
    EXPECT_TRUE(result.isValid());
    EXPECT_EQ(text(), "see there now");
    EXPECT_EQ(at(TextKey::Link, 5).toUrl(), QUrl("https://example.com"));
    EXPECT_EQ(at(TextKey::UnderlineStyle, 5), 1);

    select(0, 0);
    LinkExtension::insertLink("example.org", "", context);
    EXPECT_TRUE(text().startsWith("example.orgsee")) << "the target as typed is the text";

    const QString before = text();
    EXPECT_EQ(LinkExtension::insertLink("file:///x", "x", context).kind, Kind::blockedScheme);
    EXPECT_EQ(text(), before);
    EditorContext bare;
    EXPECT_EQ(LinkExtension::insertLink("example.com", "x", bare).kind, Kind::invalidURL);
}

// The popover is anchored on the view's rectangle of the anchor range (a grid of 8 by 16 here).
TEST_F(LinkTest, CommandKOpensTheEditorAtTheAnchor) {
    load(QString("hello"), {1, 3});
    QString shown = "unset";
    QRectF anchor;
    context.extension<LinkExtension>()->onShowLinkPopover = [&](const QString& selected,
                                                                const QRectF& rect) {
        shown = selected;
        anchor = rect;
    };
    EXPECT_TRUE(context.dispatchKey(Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(shown, "ell");
    EXPECT_EQ(anchor, QRectF(8, 0, 24, 16));
    select(5, 0);
    EXPECT_TRUE(run("insertLink"));
    EXPECT_EQ(shown, "");
    EXPECT_EQ(anchor, QRectF(32, 0, 8, 16)) << "at the end, on the last character";
}

using CommentTest = EditorHarness;

TEST_F(CommentTest, AddSelectAndResolve) {
    auto comments = context.extension<CommentExtension>();
    QList<std::optional<QUuid>> selected;
    comments->onSelectThread = [&](const std::optional<CommentThread>& thread) {
        selected.append(thread ? std::optional<QUuid>(thread->id) : std::nullopt);
    };
    load(QString("one two three"), {4, 0});
    EXPECT_TRUE(run("addComment"));
    EXPECT_TRUE(comments->threads().isEmpty()) << "an empty selection adds nothing";

    select(4, 3);
    run("addComment");
    ASSERT_EQ(comments->threads().size(), 1);
    const CommentThread thread = comments->threads().first();
    EXPECT_EQ(thread.comments.first().author, "Me");
    EXPECT_EQ(at(TextKey::Comment, 5), CommentExtension::threadKey(thread.id));
    EXPECT_EQ(CommentExtension::threadKey(thread.id).size(), 36);
    EXPECT_EQ(selected.last(), thread.id);

    select(7, 0);
    context.notifySelectionUpdate();
    EXPECT_EQ(selected.last(), std::nullopt) << "the caret right after the stretch is outside";
    select(4, 0);
    context.notifySelectionUpdate();
    EXPECT_EQ(selected.last(), thread.id);

    // Text typed before the stretch moves it away from the range it was made with.
    select(0, 0);
    view->type("new ");
    select(9, 0);
    run("resolveComment");
    EXPECT_TRUE(comments->threads().first().isResolved);
    for (qsizetype i = 0; i < text().size(); ++i)
        EXPECT_FALSE(at(TextKey::Comment, i).isValid()) << "mark left at " << i;
    EXPECT_EQ(selected.last(), std::nullopt);
}

TEST_F(CommentTest, HighlightRendererFollowsTheAttribute) {
    const auto renderers = context.blockBackgroundRenderers();
    const auto it = std::find_if(renderers.cbegin(), renderers.cend(), [](const auto& renderer) {
        return renderer->attributeKey() == TextKey::Comment;
    });
    ASSERT_NE(it, renderers.cend());
}

using MentionTest = EditorHarness;

TEST_F(MentionTest, TriggersFollowTyping) {
    auto mentions = context.extension<MentionExtension>();
    QStringList queries;
    QList<QRectF> rects;
    int dismissed = 0;
    mentions->onTrigger = [&](const QString& query, const QRectF& rect) {
        queries.append(query);
        rects.append(rect);
    };
    mentions->onDismiss = [&] { ++dismissed; };
    load(QString(), {0, 0});
    type("@");
    EXPECT_TRUE(mentions->isTracking());
    EXPECT_EQ(mentions->triggerLocation(), 0);
    type("ab");
    EXPECT_EQ(queries, QStringList({"", "a", "ab"}));
    EXPECT_EQ(rects, QList<QRectF>({{0, 0, 0, 16}, {16, 0, 0, 16}, {24, 0, 0, 16}}))
        << "the trigger's place, then the caret's";
    type("@");
    EXPECT_EQ(mentions->triggerLocation(), 0) << "a second @ keeps the open trigger";
    type(" ");
    EXPECT_FALSE(mentions->isTracking());
    EXPECT_EQ(dismissed, 1);

    load(QString(), {0, 0});
    queries.clear();
    type("{{ab");
    EXPECT_EQ(mentions->triggerType(), MentionExtension::TriggerType::braces);
    EXPECT_EQ(queries, QStringList({"", "a", "ab"}));
    storage().replace({2, 2}, QString());
    context.notifyUpdate();
    EXPECT_TRUE(mentions->isTracking()) << "deleting the query keeps the trigger";
    storage().replace({0, 2}, QString());
    context.notifyUpdate();
    EXPECT_FALSE(mentions->isTracking());
}

TEST_F(MentionTest, InsertReplacesTriggerAndQuery) {
    auto mentions = context.extension<MentionExtension>();
    load(QString("hi "), {3, 0});
    type("@ab");
    EXPECT_TRUE(run("insertMention"));
    EXPECT_EQ(text(), "hi {{variable}}");
    EXPECT_EQ(at(TextKey::Mention, 4), "placeholder");
    EXPECT_FALSE(mentions->isTracking());
    const auto annotations = DocumentAnnotations::extract(storage().attributedText());
    ASSERT_EQ(annotations.mentions.size(), 1);
    EXPECT_EQ(annotations.mentions.first().value.type, DocumentAnnotations::MentionType::variable);

    select(0, 2);
    run("insertMention");
    EXPECT_EQ(text(), "{{variable}} {{variable}}");
}

} // namespace
