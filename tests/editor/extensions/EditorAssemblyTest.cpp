// The editor as its assembly builds it for the app and for the tests: each collaborator reaches
// the part that uses it, and the change relay is the one that runs the input rules.
#include "EditorHarness.h"

#include "editor/extensions/CommentExtension.h"
#include "editor/extensions/SyntaxHighlightExtension.h"
#include "editor/features/EditorFeatures.h"

using namespace penwick;

namespace {

using EditorAssemblyTest = test::EditorHarness;

TEST_F(EditorAssemblyTest, InstallsThePresetOverItsOwnView) {
    EXPECT_EQ(context.extensions().size(), editorCatalogue(collaborators).fullPreset().size())
        << "every member the editor's catalogue can make";
    EXPECT_EQ(context.textView(), view);
    EXPECT_EQ(context.richTextCodec(), collaborators.codec.get());

    HeadlessEditorAssembly minimal(collaborators, ExtensionCatalogue::Preset::minimal);
    EXPECT_FALSE(minimal.context().extension<CommentExtension>());
    EXPECT_TRUE(minimal.context().extensionNamed("bold"));
}

TEST_F(EditorAssemblyTest, InputRulesRunOnTheSchedulersNextTurn) {
    load(QString("a -"));
    select(3);
    view->type(">");
    EXPECT_EQ(text(), "a ->") << "never inside the keystroke's own edit";
    scheduler.runPending();
    EXPECT_EQ(text(), "a →");
    EXPECT_EQ(context.lastEditDelta(), -1) << "the relay recorded the rule's edit";
}

TEST_F(EditorAssemblyTest, CollaboratorsReachTheExtensions) {
    scheduler.advanceSeconds(3600);
    load(QString("one two"), {4, 3});
    run("addComment");
    const auto comments = context.extension<CommentExtension>();
    ASSERT_EQ(comments->threads().size(), 1);
    EXPECT_EQ(comments->threads().first().comments.first().createdAt, scheduler.currentDateTime())
        << "stamped by the given clock";

    const auto highlighter = context.extension<SyntaxHighlightExtension>();
    load(QString());
    type("``` int x = 1");
    ASSERT_TRUE(at(TextKey::CodeBlock, 0).isValid());
    EXPECT_TRUE(highlighter->highlights().isEmpty()) << "the pass waits for a pause";
    scheduler.advanceSeconds(0.2);
    EXPECT_FALSE(highlighter->highlights().isEmpty()) << "run by the given scheduler";

    const auto saved = context.exportRichTextData();
    ASSERT_TRUE(saved) << "written by the given codec";
    HeadlessEditorAssembly plain({scheduler, scheduler, nullptr});
    plain.storage().setAttributedText(AttributedText("x"));
    EXPECT_FALSE(plain.context().exportRichTextData()) << "no codec, no rich form";
    plain.context().loadRTF(saved, std::nullopt, "fallback");
    EXPECT_EQ(plain.storage().string(), "fallback");
}

} // namespace
