#include "EditorHarness.h"

#include "editor/extensions/BlockExtensions.h"
#include "editor/extensions/SyntaxHighlightExtension.h"
#include "foundation/VirtualScheduler.h"

using namespace penwick;
using penwick::test::EditorHarness;

namespace {

using BlockTest = EditorHarness;

AttributedText plain(const QString& text) {
    return AttributedText(text, EditorContext::defaultTypingAttributes());
}

bool isRuleAttachment(const QVariant& value) {
    return value.value<TextAttachment>().kind == HorizontalRuleExtension::attachmentKind;
}

TEST_F(BlockTest, TypedBlockMarkersInAnEmptyLastParagraph) {
    struct Case {
        QString typed;
        QString key;
        QVariant value;
    };
    const QList<Case> cases{
        {"> ", TextKey::BlockQuote, true},
        {"``` ", TextKey::CodeBlock, true},
        {"## ", TextKey::Heading, 2},
        {"###### ", TextKey::Heading, 6},
    };
    for (const Case& c : cases) {
        load(QString("before\n"), {7, 0});
        type(c.typed);
        EXPECT_EQ(text(), "before\n\n") << c.typed.toStdString();
        EXPECT_EQ(at(c.key, 7), c.value) << c.typed.toStdString();
        EXPECT_EQ(storage().selectedRange(), TextRange(7, 0));
        EXPECT_EQ(storage().typingAttributes().value(c.key), c.value)
            << "typing continues the block";
    }
    EXPECT_EQ(TextAttr::font(storage().typingAttributes())->pointSize, 13);
    load(QString("x"), {0, 0});
    type("> ");
    EXPECT_EQ(text(), "> x") << "the paragraph must be exactly the marker";
}

TEST_F(BlockTest, TypedBlockMarkerInAParagraphWithABreak) {
    load(QString("\nafter"), {0, 0});
    type("## ");
    EXPECT_EQ(text(), "\nafter");
    EXPECT_EQ(at(TextKey::Heading, 0), 2);
    EXPECT_EQ(fontAt(0).pointSize, 22);
    EXPECT_FALSE(at(TextKey::Heading, 1).isValid());
}

TEST_F(BlockTest, ThreeDashesMakeARuleNotADash) {
    load(QString(), {0, 0});
    type("---");
    EXPECT_EQ(text(), QString("\n") + AttachmentCharacter + "\n");
    EXPECT_TRUE(isRuleAttachment(at(TextKey::Attachment, 1)));
    view->undo();
    EXPECT_EQ(text(), "---") << "the dashes going and the rule coming are one step";
    load(QString("word"), {4, 0});
    type("--");
    EXPECT_EQ(text(), "word\u2014") << "after text the dash still converts";
}

TEST_F(BlockTest, QuoteToggle) {
    AttributedText content = plain("quoted\nplain");
    content.addAttribute(TextKey::BlockQuote, true, {0, 7});
    load(content, {0, 9});
    run("toggleBlockQuote");
    EXPECT_FALSE(at(TextKey::BlockQuote, 0).isValid());
    EXPECT_FALSE(at(TextKey::BlockQuote, 8).isValid()) << "the first paragraph decides";
    EXPECT_EQ(at(TextKey::ForegroundColor, 8).value<QColor>(), EditorContext::defaultTextColor());
    EXPECT_EQ(styleAt(0).paragraphSpacing, 0);
    EXPECT_EQ(lastAnnouncement(), "Block quote removed");
    run("toggleBlockQuote");
    EXPECT_EQ(at(TextKey::BlockQuote, 10), true);
    EXPECT_EQ(at(TextKey::ForegroundColor, 0).value<QColor>(), BlockQuoteExtension::mutedColor());
    EXPECT_EQ(styleAt(10).headIndent, 24);
    EXPECT_EQ(lastAnnouncement(), "Block quote");
    select(3, 0);
    context.updateToolbarState();
    EXPECT_TRUE(context.toolbarState().value("isBlockQuote"));
    select(text().size(), 0);
    context.updateToolbarState();
    EXPECT_FALSE(context.toolbarState().value("isBlockQuote")) << "nothing at the very end";
}

TEST_F(BlockTest, ReturnLeavesEmptyBlocks) {
    struct Case {
        QString command;
        QString key;
        QVariant value;
    };
    const QList<Case> cases{{"exitBlockQuote", TextKey::BlockQuote, true},
                            {"exitHeading", TextKey::Heading, 1},
                            {"exitCodeBlock", TextKey::CodeBlock, true},
                            {"exitHeading", TextKey::Heading, QStringLiteral("odd")}};
    for (const Case& c : cases) {
        AttributedText content = plain("x\n  \nend");
        content.addAttribute(c.key, c.value, {0, 5});
        load(content, {2, 0});
        EXPECT_TRUE(run(c.command)) << c.command.toStdString();
        EXPECT_EQ(text(), "x\n\nend");
        EXPECT_FALSE(at(c.key, 2).isValid());
        EXPECT_EQ(storage().typingAttributes(), EditorContext::defaultTypingAttributes());
        select(0, 0);
        EXPECT_FALSE(run(c.command)) << "a paragraph with text stays";
    }
}

TEST_F(BlockTest, ExitCodeBlockTakesTwoEmptyLines) {
    AttributedText content = plain("code\n\n\nend");
    content.addAttribute(TextKey::CodeBlock, true, {0, 7});
    load(content, {6, 0});
    EXPECT_TRUE(run("exitCodeBlock"));
    EXPECT_EQ(text(), "code\n\nend");
    EXPECT_EQ(at(TextKey::CodeBlock, 0), true);
    EXPECT_FALSE(at(TextKey::CodeBlock, 5).isValid());
}

TEST_F(BlockTest, CodeBlockToggleActions) {
    load(QString("one two\nnext"), {0, 8});
    run("toggleCodeBlock");
    EXPECT_EQ(at(TextKey::CodeBlock, 3), true);
    EXPECT_EQ(fontAt(3), CodeBlockExtension::codeFont());
    EXPECT_EQ(styleAt(0).headIndent, 16);
    EXPECT_FALSE(at(TextKey::CodeBlock, 9).isValid());
    EXPECT_EQ(lastAnnouncement(), "Code block on");

    load(QString("one two three"), {4, 3});
    run("toggleCodeBlock");
    EXPECT_FALSE(at(TextKey::CodeBlock, 4).isValid()) << "a few words get inline code";
    EXPECT_TRUE(fontAt(4).monospace);
    EXPECT_TRUE(at(TextKey::BackgroundColor, 4).isValid());
    run("toggleCodeBlock");
    EXPECT_FALSE(fontAt(4).monospace);
    EXPECT_FALSE(at(TextKey::BackgroundColor, 4).isValid());
    EXPECT_EQ(lastAnnouncement(), "Code block off");

    load(QString("abc"), {1, 0});
    run("toggleCodeBlock");
    EXPECT_TRUE(TextAttr::font(storage().typingAttributes())->monospace);
    EXPECT_EQ(lastAnnouncement(), "Code block on");
    run("toggleCodeBlock");
    EXPECT_FALSE(TextAttr::font(storage().typingAttributes())->monospace);
    EXPECT_EQ(lastAnnouncement(), "Code block off");
}

TEST_F(BlockTest, CodeBlockToggleAtACaretInsideTakesTheBlockOff) {
    load(QString("let x = 1\nafter"), {0, 10});
    run("toggleCodeBlock");
    select(4, 0);
    run("toggleCodeBlock");
    EXPECT_EQ(lastAnnouncement(), "Code block off");
    EXPECT_FALSE(at(TextKey::CodeBlock, 4).isValid()) << "what is announced has happened";
    EXPECT_FALSE(fontAt(4).monospace);
    EXPECT_EQ(styleAt(0).headIndent, 0);
}

TEST_F(BlockTest, HeadingCommandsAndKeys) {
    load(QString("Title\nbody"), {1, 0});
    // Ctrl+Shift+3 arrives as '#': the binding matches the key code of 3.
    EXPECT_TRUE(context.dispatchKey(Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(at(TextKey::Heading, 0), 3);
    EXPECT_EQ(fontAt(0).pointSize, 18);
    EXPECT_TRUE(fontAt(0).isBold());
    EXPECT_EQ(lastAnnouncement(), "Heading level 3");
    EXPECT_TRUE(context.toolbarState().value("isHeading"));
    EXPECT_TRUE(context.dispatchKey(Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(at(TextKey::Heading, 0), 1) << "another level replaces the heading";
    run("setHeading1");
    EXPECT_FALSE(at(TextKey::Heading, 0).isValid());
    EXPECT_EQ(fontAt(0).pointSize, 13);
    EXPECT_EQ(lastAnnouncement(), "Heading removed");
    for (int level = 1; level <= 6; ++level) {
        EXPECT_TRUE(
            context.dispatchKey(Qt::Key_0 + level, Qt::ControlModifier | Qt::ShiftModifier));
        EXPECT_EQ(at(TextKey::Heading, 0), level);
    }
}

TEST_F(BlockTest, PrepareHeadingEnter) {
    load(plain("Heading\n"));
    HeadingExtension::applyHeading(1, {0, 8}, storage());
    select(3, 0);
    EXPECT_TRUE(run("prepareHeadingEnter"));
    EXPECT_EQ(storage().typingAttributes().value(TextKey::Heading), 1);
    EXPECT_EQ(TextAttr::font(storage().typingAttributes())->pointSize, 28);
    select(7, 0);
    EXPECT_TRUE(run("prepareHeadingEnter"));
    EXPECT_FALSE(storage().typingAttributes().contains(TextKey::Heading));
    EXPECT_EQ(TextAttr::font(storage().typingAttributes())->pointSize, 13);
    storage().addAttribute(TextKey::Heading, QStringLiteral("odd"), {0, 8});
    EXPECT_FALSE(run("prepareHeadingEnter"));
}

TEST_F(BlockTest, HorizontalRuleCommandReplacesTheSelection) {
    load(QString("abcdef"), {2, 2});
    run("insertHorizontalRule");
    EXPECT_EQ(text(), QString("ab\n") + AttachmentCharacter + "\nef");
    EXPECT_TRUE(view->canUndo()) << "inserted as an edit of the view";
}

TEST_F(BlockTest, Alignment) {
    load(QString("a\nb\nc"), {0, 5});
    run("setAlignCenter");
    for (qsizetype i : {0, 2, 4})
        EXPECT_EQ(styleAt(i).alignment, ParagraphStyle::Center);
    EXPECT_EQ(TextAttr::paragraphStyle(storage().typingAttributes())->alignment,
              ParagraphStyle::Center);
    EXPECT_TRUE(context.toolbarState().value("alignCenter"));
    load(QString("a"), {0, 0});
    context.updateToolbarState();
    EXPECT_FALSE(context.toolbarState().value("alignLeft")) << "natural sets no flag";
    load(AttributedText("a"), {0, 0});
    context.updateToolbarState();
    EXPECT_TRUE(context.toolbarState().value("alignLeft")) << "no style reads as left";
}

TEST(SyntaxHighlight, PatternsAndTheirOrder) {
    const QColor keyword(0xAF, 0x52, 0xDE), string(0xC4, 0x1A, 0x16), comment(0x5D, 0x6C, 0x79),
        number(0x1C, 0x00, 0xCF), type(0x0B, 0x4F, 0x79), plain(0x1D, 0x1D, 0x1F);
    const auto colourAt = [](const QString& code, qsizetype index) {
        for (const HighlightSpan& span : SyntaxHighlightExtension::highlightSpans(code)) {
            if (span.range.contains(index))
                return span.color;
        }
        return QColor();
    };
    const QList<std::tuple<QString, qsizetype, QColor>> cases{
        {"let x = 1", 0, keyword}, {"let x = 1", 4, plain},   {"x = 3.14", 6, number},
        {"x2", 1, plain},          {"\"a // b\"", 1, string}, {"\"a // b\"", 4, comment},
        {"// return", 4, keyword}, {"True", 0, type},         {"true", 0, keyword},
        {"# note", 3, comment},    {"'it'", 1, string},       {"\"open", 1, plain},
    };
    for (const auto& [code, index, colour] : cases)
        EXPECT_EQ(colourAt(code, index), colour) << code.toStdString() << " @" << index;
}

TEST(SyntaxHighlight, OnePassAfterABurstAndNothingInTheDocument) {
    VirtualScheduler scheduler;
    HeadlessTextView view;
    EditorContext context;
    context.setTextView(&view);
    auto highlighter = std::make_shared<SyntaxHighlightExtension>(scheduler);
    context.setExtensions({highlighter});
    AttributedText content("plain\nlet x\n", EditorContext::defaultTypingAttributes());
    content.addAttribute(TextKey::CodeBlock, true, {6, 6});
    view.storage().setAttributedText(content);
    int passes = 0;
    highlighter->onHighlightsChanged = [&] { ++passes; };
    for (int i = 0; i < 10; ++i) {
        context.notifyUpdate();
        scheduler.advanceSeconds(0.1);
    }
    EXPECT_EQ(passes, 0);
    scheduler.advanceSeconds(0.2);
    EXPECT_EQ(passes, 1);
    ASSERT_FALSE(highlighter->highlights().isEmpty());
    EXPECT_EQ(highlighter->highlights().first().range, TextRange(6, 3));
    EXPECT_EQ(view.storage().attributedText(), content) << "colours stay out of the document";
}

} // namespace

#include "platform/text/DocumentTextStorage.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

TEST(SyntaxHighlight, ColoursAreTheEditorsSyntaxDecorations) {
    VirtualScheduler scheduler;
    AttributedText content("plain\nlet x\n", EditorContext::defaultTypingAttributes());
    content.addAttribute(TextKey::CodeBlock, true, {6, 6});
    EditorContext context;
    HeadlessTextView view(content);
    context.setTextView(&view);
    auto highlighter = std::make_shared<SyntaxHighlightExtension>(scheduler);
    context.setExtensions({highlighter});
    highlighter->highlightCodeBlocks(context);

    const auto& colours = context.decorations().decorations(DecorationKind::syntax);
    ASSERT_FALSE(colours.isEmpty());
    EXPECT_EQ(colours.first().range, TextRange(6, 3));
    EXPECT_EQ(colours.first().foreground, QColor(0xAF, 0x52, 0xDE));
    EXPECT_FALSE(colours.first().background.isValid());
    EXPECT_EQ(view.storage().attributedText(), content) << "the colours are not part of the text";

    // An edit drops the colours it touched at once; the next pass puts them back, also when
    // the text came back to what was coloured before.
    view.storage().replace({6, 3}, QStringLiteral("var"));
    EXPECT_TRUE(context.decorations().decorations(DecorationKind::syntax).first().range.location >
                6);
    view.storage().replace({6, 3}, QStringLiteral("let"));
    highlighter->highlightCodeBlocks(context);
    EXPECT_EQ(context.decorations().decorations(DecorationKind::syntax).first().range,
              TextRange(6, 3));
}

} // namespace
