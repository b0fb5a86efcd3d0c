#include "editor/core/EditorContext.h"
#include "FakeRichTextCodec.h"
#include "TestExtensions.h"
#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorChangeRelay.h"
#include "editor/core/HeadlessTextView.h"
#include "foundation/VirtualScheduler.h"
#include "platform/log/SystemLog.h"

#include <QProperty>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::probe;

namespace {

struct ContextFixture : testing::Test {
    std::unique_ptr<HeadlessTextView> view = std::make_unique<HeadlessTextView>();
    EditorContext context;
    std::shared_ptr<test::FakeRichTextCodec> codec = std::make_shared<test::FakeRichTextCodec>();

    void SetUp() override {
        SystemLog::shared().setEchoEnabled(false);
        context.setRichTextCodec(codec);
        context.setTextView(view.get());
    }
};

TEST(EditorContextDefaults, SharedStyles) {
    EXPECT_EQ(EditorContext::defaultFont().pointSize, 13);
    EXPECT_EQ(EditorContext::defaultTextColor(), QColor(0x1D, 0x1D, 0x1F));
    EXPECT_EQ(EditorContext::defaultParagraphStyle().paragraphSpacing, 14);
    const TextAttributes typing = EditorContext::defaultTypingAttributes();
    EXPECT_EQ(typing.size(), 3);
    EXPECT_EQ(TextAttr::font(typing), EditorContext::defaultFont());
}

TEST(EditorContextWithoutView, EverythingDegradesQuietly) {
    EditorContext context;
    EXPECT_EQ(context.textStorage(), nullptr);
    EXPECT_FALSE(context.attributedStringSnapshot().has_value());
    EXPECT_FALSE(context.attribute(TextKey::Heading, 0).isValid());
    EXPECT_FALSE(context.exportRichTextData().has_value());
    EXPECT_FALSE(context.insertText(AttributedText("x"), {0, 0}));
    EXPECT_FALSE(context.convertFromScreen({0, 0, 10, 10}).has_value());
    context.loadRTF(QByteArray("{\\rtf1 x}"), std::nullopt, "x");
    context.processInputRules({0, 1});
    context.announce("Bold on");
    context.updateToolbarState();
    EXPECT_FALSE(context.canUndo());
    UndoStep edit(context);
    EXPECT_FALSE(edit);
}

TEST_F(ContextFixture, PushesSettingsIntoTheView) {
    context.setEditable(false);
    context.setTextViewBackgroundColor(Qt::black);
    context.setTextViewAccessibilityIdentifier(QString("editor.id"));
    EXPECT_FALSE(view->isEditable());
    EXPECT_EQ(view->backgroundColor(), QColor(Qt::white)) << "reaches the view on configure";
    context.configureTextView();
    EXPECT_EQ(view->backgroundColor(), QColor(Qt::black));
    EXPECT_EQ(view->accessibilityIdentifier(), "editor.id");
    EXPECT_EQ(view->accessibilityLabel(), "") << "an absent label leaves the view's own";
    EXPECT_EQ(view->editorContext(), &context);

    int notified = 0;
    QObject::connect(&context, &EditorContext::isEditableChanged, [&] { ++notified; });
    context.setEditable(false);
    EXPECT_EQ(notified, 0);
}

TEST_F(ContextFixture, ViewIsHeldWeakly) {
    view.reset();
    EXPECT_EQ(context.textView(), nullptr);
    EXPECT_EQ(context.textStorage(), nullptr);
}

TEST_F(ContextFixture, AttributeAndSnapshotBounds) {
    EXPECT_FALSE(context.attributedStringSnapshot().has_value()) << "empty is nothing";
    view->storage().setAttributedText(AttributedText("ab", {{TextKey::Heading, 2}}));
    EXPECT_EQ(context.attribute(TextKey::Heading, 1), 2);
    EXPECT_FALSE(context.attribute(TextKey::Heading, 2).isValid());
    EXPECT_FALSE(context.attribute(TextKey::Heading, -1).isValid());
    EXPECT_FALSE(context.attribute(TextKey::CodeBlock, 0).isValid());
    EXPECT_EQ(context.attributedStringSnapshot()->string(), "ab");
}

TEST_F(ContextFixture, LoadReadsBothRichFormsWithAnnotationsAndLeavesNothingToUndo) {
    view->type("typed");
    context.updateToolbarState();
    EXPECT_TRUE(context.canUndo());

    DocumentAnnotations annotations;
    annotations.headings.append({{0, 5}, 1});
    for (const QByteArray& data :
         {QByteArray("{\\rtf1 Title body}"), QByteArray("RTFD{\\rtf1 Title body}")}) {
        context.loadRTF(data, annotations.encoded(), "fallback");
        EXPECT_EQ(view->storage().string(), "Title body") << data.constData();
        EXPECT_EQ(context.attribute(TextKey::Heading, 0), 1);
        EXPECT_FALSE(context.attribute(TextKey::Heading, 5).isValid());
        context.updateToolbarState();
        EXPECT_FALSE(context.canUndo());
    }
}

TEST_F(ContextFixture, LoadFallsBackToPlainTextInDefaultStyle) {
    context.loadRTF(QByteArray("not rtf"), std::nullopt, "plain words");
    EXPECT_EQ(view->storage().string(), "plain words");
    EXPECT_EQ(TextAttr::font(view->storage().attributesAt(0)), EditorContext::defaultFont());
    context.updateToolbarState();
    EXPECT_FALSE(context.canUndo());
}

TEST_F(ContextFixture, LoadStripsLinksOfOtherSchemes) {
    context.loadRTF(QByteArray("{\\rtf1 goodbad\x1f"
                               "0|4|https://a.example\x1f"
                               "4|3|ftp://b.example}"),
                    std::nullopt, "");
    EXPECT_TRUE(context.attribute(TextKey::Link, 0).isValid());
    EXPECT_FALSE(context.attribute(TextKey::Link, 4).isValid());
    EXPECT_EQ(view->storage().string(), "goodbad");
}

TEST_F(ContextFixture, ExportPrefersTheImageCarryingForm) {
    view->storage().setAttributedText(AttributedText("doc"));
    EXPECT_EQ(*context.exportRichTextData(), QByteArray("RTFD{\\rtf1 doc}"));
    codec->failRtfd = true;
    EXPECT_EQ(*context.exportRichTextData(), QByteArray("{\\rtf1 doc}"));
}

// Edits of extensions and typing share one history, so undo takes back exactly the last step.
TEST_F(ContextFixture, ProgrammaticEditIsOneUndoStepBesideTyping) {
    view->type("a->");
    {
        UndoStep edit(context);
        ASSERT_TRUE(edit);
        edit.storage()->replace({1, 2}, QStringLiteral("→"));
        edit.storage()->addAttribute(TextKey::Heading, 1, {0, 2});
    }
    view->type("b");
    EXPECT_EQ(view->storage().string(), "a→b");
    view->undo();
    EXPECT_EQ(view->storage().string(), "a→");
    view->undo();
    EXPECT_EQ(view->storage().string(), "a->");
    EXPECT_FALSE(view->storage().attribute(TextKey::Heading, 0).isValid());
    view->redo();
    EXPECT_EQ(view->storage().string(), "a→");
}

TEST_F(ContextFixture, InsertTextIsTypingLike) {
    view->storage().setAttributedText(AttributedText("hello world"));
    view->removeAllUndoActions();
    EXPECT_TRUE(context.insertText(AttributedText("there"), {6, 5}));
    EXPECT_EQ(view->storage().string(), "hello there");
    EXPECT_EQ(view->storage().selectedRange(), (TextRange{11, 0}));
    view->undo();
    EXPECT_EQ(view->storage().string(), "hello world");
}

// The live view's side of an announcement is checked with the live view (WickTextView).
TEST_F(ContextFixture, AnnounceIsHandedToTheView) {
    context.announce("Bold on");
    EXPECT_EQ(view->announcements(), QStringList({"Bold on"}));
}

// What views bind to: each property notifies once per real change and nobody for an equal
// write, and a binding follows it through typing, rules and loads.
TEST_F(ContextFixture, ObservableStateNotifiesRealChangesOnce) {
    VirtualScheduler scheduler;
    EditorChangeRelay relay(context, scheduler);
    QList<bool> processingSeen;
    auto extension = probe("rules");
    extension->toolbar("isBold", true);
    extension->inputRule("->$", [&](const InputRuleMatch& match, EditorContext& ctx) {
        processingSeen << ctx.isProcessingInputRule();
        UndoStep edit(ctx);
        edit.storage()->replace(match.range(), QStringLiteral("→"));
        return true;
    });
    context.setExtensions({extension});

    QMap<QString, int> notified;
    const auto count = [&](const char* name, auto signal) {
        QObject::connect(&context, signal, [&notified, name] { ++notified[name]; });
    };
    count("editable", &EditorContext::isEditableChanged);
    count("background", &EditorContext::textViewBackgroundColorChanged);
    count("identifier", &EditorContext::textViewAccessibilityIdentifierChanged);
    count("label", &EditorContext::textViewAccessibilityLabelChanged);
    count("toolbar", &EditorContext::toolbarStateChanged);
    count("canUndo", &EditorContext::canUndoChanged);
    count("canRedo", &EditorContext::canRedoChanged);
    count("processing", &EditorContext::isProcessingInputRuleChanged);
    count("loading", &EditorContext::isLoadingChanged);
    count("range", &EditorContext::lastEditedRangeChanged);
    count("delta", &EditorContext::lastEditDeltaChanged);
    QProperty<bool> undoable;
    undoable.setBinding(context.bindableCanUndo().makeBinding());
    QProperty<qsizetype> editEnd([&] {
        const auto range = context.bindableLastEditedRange().value();
        return range ? range->end() : qsizetype(-1);
    });
    QList<bool> loadingSeen;
    const QPropertyNotifier loadingNotifier =
        context.bindableIsLoading().addNotifier([&] { loadingSeen << context.isLoading(); });

    context.setEditable(true);
    context.setTextViewBackgroundColor(Qt::white);
    context.setTextViewAccessibilityIdentifier(std::nullopt);
    context.setTextViewAccessibilityLabel(std::nullopt);
    EXPECT_TRUE(notified.isEmpty()) << "every value was already held";

    context.setTextViewAccessibilityLabel(QStringLiteral("Body"));
    context.setTextViewAccessibilityLabel(QStringLiteral("Body"));
    EXPECT_EQ(notified.value("label"), 1);
    EXPECT_EQ(notified.value("identifier"), 0) << "each setting has its own signal";

    view->type("a");
    scheduler.runUntilIdle();
    EXPECT_EQ(notified.value("processing"), 2) << "on for the rules, then off";
    view->type("-");
    scheduler.runUntilIdle();
    EXPECT_EQ(notified.value("range"), 2);
    EXPECT_EQ(notified.value("delta"), 1) << "both edits added one character";
    EXPECT_EQ(notified.value("canUndo"), 1);
    EXPECT_EQ(notified.value("toolbar"), 1);
    EXPECT_TRUE(undoable.value());
    EXPECT_EQ(editEnd.value(), 2);

    view->type(">");
    scheduler.runUntilIdle();
    EXPECT_EQ(view->storage().string(), "a→");
    EXPECT_EQ(processingSeen, QList<bool>{true});
    EXPECT_EQ(notified.value("processing"), 6);
    EXPECT_EQ(context.lastEditDelta(), -1) << "the rule's own edit is the last one";

    context.loadRTF(QByteArray("{\\rtf1 loaded}"), std::nullopt, QString());
    EXPECT_EQ(loadingSeen, (QList<bool>{true, false}));
    context.updateToolbarState();
    EXPECT_FALSE(undoable.value()) << "a load leaves nothing to undo";
    EXPECT_EQ(notified.value("canUndo"), 2);
    EXPECT_EQ(notified.value("canRedo"), 0);

    EXPECT_TRUE(context.bindableCanUndo().isReadOnly());
    EXPECT_TRUE(context.bindableLastEditedRange().isReadOnly());
    EXPECT_TRUE(context.bindableIsEditable().isReadOnly()) << "written through setEditable only";
}

TEST_F(ContextFixture, ChangeRelayRecordsEditsAndQueuesRulesForTheNextTurn) {
    VirtualScheduler scheduler;
    EditorChangeRelay relay(context, scheduler);
    QStringList journal;
    auto extension = probe("rules", 100, &journal);
    int fired = 0;
    extension->inputRule("->$", [&](const InputRuleMatch& match, EditorContext& ctx) {
        ++fired;
        UndoStep edit(ctx);
        edit.storage()->replace(match.range(), QStringLiteral("→"));
        return true;
    });
    context.setExtensions({extension});
    journal.clear();

    view->type("a-");
    view->type(">");
    EXPECT_EQ(view->storage().string(), "a->") << "rules never run inside the edit";
    EXPECT_EQ(context.lastEditedRange(), (TextRange{2, 1}));
    EXPECT_EQ(context.lastEditDelta(), 1);
    EXPECT_TRUE(journal.contains("rules.update"));
    scheduler.runUntilIdle();
    EXPECT_EQ(view->storage().string(), "a→");
    EXPECT_EQ(fired, 1) << "the rule's own edit queues no further run";

    view->undo();
    scheduler.runUntilIdle();
    EXPECT_EQ(view->storage().string(), "a->") << "undo does not fire the rule again";

    journal.clear();
    view->storage().setSelectedRange({1, 0});
    EXPECT_EQ(journal, QStringList({"rules.selection"}));
}

// The same "->" reaching the end of a paragraph fires the rule only when the user typed it.
TEST_F(ContextFixture, OnlyTypedTextRunsTheInputRules) {
    VirtualScheduler scheduler;
    EditorChangeRelay relay(context, scheduler);
    const auto append = [](EditorContext& ctx) {
        UndoStep edit(ctx);
        edit.storage()->replace({edit.storage()->length(), 0}, QStringLiteral("->"));
        return true;
    };
    auto extension = probe("rules");
    extension->inputRule("->$", [](const InputRuleMatch& match, EditorContext& ctx) {
        UndoStep edit(ctx);
        edit.storage()->replace(match.range(), QStringLiteral("→"));
        return true;
    });
    extension->command("append", append);
    context.setExtensions({extension});

    const struct {
        const char* source;
        std::function<void()> edit;
        QString result;
    } cases[] = {
        {"typing", [&] { view->type("->"); }, "a→"},
        {"an insertion",
         [&] {
             context.insertText(AttributedText("->"), {1, 0});
         },
         "a->"},
        {"a command", [&] { context.executeCommand("append"); }, "a->"},
        {"an undo step", [&] { append(context); }, "a->"},
        {"a load", [&] { context.loadRTF(std::nullopt, std::nullopt, "a->"); }, "a->"},
    };
    for (const auto& c : cases) {
        view->storage().setAttributedText(AttributedText("a"));
        view->storage().setSelectedRange({1, 0});
        view->removeAllUndoActions();
        c.edit();
        scheduler.runUntilIdle();
        EXPECT_EQ(view->storage().string(), c.result) << c.source;
    }
    context.updateToolbarState();
    EXPECT_FALSE(context.canUndo()) << "a load with the relay attached leaves nothing to undo";
}

// However many undo steps a command, a key binding or an input rule opens, undo takes all of
// its edits back at once.
TEST_F(ContextFixture, CommandsBindingsAndRulesAreOneUndoStepEach) {
    const auto threeEdits = [](EditorContext& ctx) {
        for (int i = 0; i < 3; ++i) {
            UndoStep edit(ctx);
            edit.storage()->replace({0, 0}, QStringLiteral("x"));
        }
        return true;
    };
    auto extension = probe("steps");
    extension->command("three", threeEdits);
    extension->binding("j", KeyModifier::Command, threeEdits);
    extension->inputRule(
        "!$", [=](const InputRuleMatch&, EditorContext& ctx) { return threeEdits(ctx); });
    context.setExtensions({extension});

    const struct {
        const char* source;
        std::function<void()> run;
    } cases[] = {
        {"command", [&] { context.executeCommand("three"); }},
        {"key binding", [&] { context.dispatchKey(Qt::Key_J, Qt::ControlModifier); }},
        {"input rule",
         [&] {
             context.processInputRules({2, 1});
         }},
    };
    for (const auto& c : cases) {
        view->storage().setAttributedText(AttributedText("go!"));
        view->removeAllUndoActions();
        c.run();
        EXPECT_EQ(view->storage().string(), "xxxgo!") << c.source;
        view->undo();
        EXPECT_EQ(view->storage().string(), "go!") << c.source;
        EXPECT_FALSE(view->canUndo()) << c.source;
    }
}

TEST(HeadlessGeometry, FirstRectIsTheRangesPartOfItsFirstLine) {
    HeadlessTextView view(AttributedText("ab\ncdef"));
    const double w = HeadlessTextView::CharacterWidth;
    const double h = HeadlessTextView::LineHeight;
    EXPECT_EQ(view.firstRect({1, 1}), QRectF(w, 0, w, h));
    EXPECT_EQ(view.firstRect({1, 4}), QRectF(w, 0, w, h)) << "the first line only";
    EXPECT_EQ(view.firstRect({5, 0}), QRectF(2 * w, h, 0, h)) << "a caret";
    EXPECT_EQ(view.firstRect({0, 0}), QRectF(0, 0, 0, h));
    EXPECT_FALSE(view.firstRect({7, 1}));
}

} // namespace
