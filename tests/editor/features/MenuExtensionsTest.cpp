#include "MenusHarness.h"

#include "editor/features/BubbleMenuExtension.h"
#include "editor/features/DragHandleExtension.h"
#include "editor/features/FloatingMenuExtension.h"
#include "editor/features/GapCursorExtension.h"

using namespace penwick;
using penwick::test::MenusHarness;

namespace {

constexpr double W = HeadlessTextView::CharacterWidth;
constexpr double H = HeadlessTextView::LineHeight;

struct MenuExtensionsTest : MenusHarness {
    std::shared_ptr<BubbleMenuExtension> bubble = context.extension<BubbleMenuExtension>();
    std::shared_ptr<FloatingMenuExtension> floating = context.extension<FloatingMenuExtension>();
    QStringList events;
    QList<QRectF> rects;

    void SetUp() override {
        MenusHarness::SetUp();
        ASSERT_TRUE(bubble && floating);
        bubble->onShow = [this](const QRectF& rect) {
            events.append("bubble.show");
            rects.append(rect);
        };
        bubble->onHide = [this] { events.append("bubble.hide"); };
        floating->onShow = [this](const QRectF& rect) {
            events.append("floating.show");
            rects.append(rect);
        };
        floating->onHide = [this] { events.append("floating.hide"); };
    }
    QStringList takeEvents() {
        rects.clear();
        return std::exchange(events, {});
    }
};

TEST_F(MenuExtensionsTest, TheBubbleMenuFollowsANonEmptySelectionAndHidesOnce) {
    load("one two three");
    takeEvents();
    select(4, 3);
    EXPECT_EQ(takeEvents(), QStringList{"bubble.show"});
    select(4, 5);
    ASSERT_EQ(events, QStringList{"bubble.show"}) << "extending shows again";
    EXPECT_EQ(rects.first(), QRectF(4 * W, 0, 5 * W, H)) << "the selection's first rectangle";
    takeEvents();
    select(6);
    EXPECT_EQ(takeEvents(), QStringList{"bubble.hide"});
    select(2);
    EXPECT_TRUE(takeEvents().isEmpty()) << "no repeated hide";
    EXPECT_FALSE(bubble->isVisible());
}

TEST_F(MenuExtensionsTest, LosingFocusHidesTheBubbleMenuButNotTheFloatingMenu) {
    load("word\n\nmore");
    select(0, 4);
    select(5);
    ASSERT_TRUE(floating->isVisible());
    select(0, 4);
    ASSERT_TRUE(bubble->isVisible());
    takeEvents();
    context.notifyBlur();
    EXPECT_EQ(takeEvents(), QStringList{"bubble.hide"});
    EXPECT_FALSE(bubble->isVisible());
    context.notifyBlur();
    EXPECT_TRUE(takeEvents().isEmpty());

    select(5);
    context.notifyBlur();
    EXPECT_TRUE(floating->isVisible());
}

TEST_F(MenuExtensionsTest, TheFloatingMenuShowsBesideEmptyOrBlankLines) {
    struct Case {
        QString text;
        qsizetype caret;
        bool shows;
    };
    // "a\n" at 2: after the final line break the caret is on an empty paragraph.
    const QList<Case> cases{
        {"", 0, true},        {"  \t", 1, true}, {"a\n", 2, true},  {"a\n\nb", 2, true},
        {"a\n \nb", 3, true}, {"a", 1, false},   {"  x", 0, false}, {"a\n.\nb", 2, false},
    };
    for (const Case& c : cases) {
        load(c.text, {c.caret, 0});
        floating->onUpdate(context);
        EXPECT_EQ(floating->isVisible(), c.shows) << c.text.toStdString() << " @" << c.caret;
        if (c.shows) {
            ASSERT_FALSE(rects.isEmpty());
            EXPECT_EQ(rects.last().height(), H);
            EXPECT_EQ(rects.last().width(), 0) << "the caret's rectangle";
        }
    }
    load("a\n\nb", {2, 0});
    takeEvents();
    type("x");
    EXPECT_EQ(takeEvents(), QStringList{"floating.hide"}) << "typing into the line hides it";
    select(0, 1);
    EXPECT_FALSE(floating->isVisible());
}

TEST_F(MenuExtensionsTest, WithoutCallbacksTheFlagsStillFollow) {
    bubble->onShow = nullptr;
    bubble->onHide = nullptr;
    floating->onShow = nullptr;
    floating->onHide = nullptr;
    load("abc\n");
    select(0, 2);
    EXPECT_TRUE(bubble->isVisible());
    select(4);
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_TRUE(floating->isVisible());
}

TEST_F(MenuExtensionsTest, WithoutAViewBothMenusHide) {
    load("a\n");
    select(0, 1);
    ASSERT_TRUE(bubble->isVisible());
    takeEvents();
    context.setTextView(nullptr);
    bubble->onSelectionUpdate(context);
    floating->onUpdate(context);
    EXPECT_EQ(takeEvents(), QStringList{"bubble.hide"});
    EXPECT_FALSE(bubble->isVisible());
}

TEST(MenuExtensions, PrioritiesAndTheDragHandleDeclareOnlyTheirFields) {
    EXPECT_EQ(BubbleMenuExtension().priority(), 210);
    EXPECT_EQ(FloatingMenuExtension().priority(), 220);
    const auto handle = std::make_shared<DragHandleExtension>();
    EXPECT_EQ(handle->name(), "dragHandle");
    EXPECT_EQ(handle->priority(), 230);
    EXPECT_TRUE(handle->commands().isEmpty());
    EXPECT_TRUE(handle->keyBindings().isEmpty());
    EXPECT_FALSE(handle->hoveredParagraphRange);
    EXPECT_EQ(GapCursorExtension().priority(), 260);
}

// A document whose third line holds only a rule; the gap cursor alone is installed, so no other
// binding takes the arrows.
struct GapCursorTest : testing::Test {
    VirtualScheduler scheduler;
    EditorCollaborators collaborators{scheduler, scheduler, nullptr};
    HeadlessEditorAssembly editor{collaborators, {std::make_shared<GapCursorExtension>()}};
    TextStorage& storage = editor.view().storage();

    void SetUp() override { SystemLog::shared().setEchoEnabled(false); }

    // `text` with every U+FFFC carrying a rule attachment.
    void load(const QString& text, TextRange selection) {
        AttributedText content(text);
        TextAttachment rule;
        rule.kind = QStringLiteral("horizontalRule");
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == AttachmentCharacter)
                content.addAttribute(TextKey::Attachment, QVariant::fromValue(rule), {i, 1});
        }
        storage.setAttributedText(content);
        storage.setSelectedRange(selection);
    }
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        return editor.context().dispatchKey(key, modifiers);
    }
    qsizetype caret() { return storage.selectedRange().location; }
};

TEST_F(GapCursorTest, ArrowsJumpOverAnAttachmentOnItsOwnLine) {
    const QString text = QString("ab\n") + AttachmentCharacter + QString("\ncd");
    struct Case {
        qsizetype location;
        qsizetype length;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<qsizetype> caretAfter; // nothing: the key is passed on
    };
    const QList<Case> cases{
        {2, 0, Qt::Key_Down, Qt::NoModifier, 4},  // end of the line above: past the rule
        {4, 0, Qt::Key_Up, Qt::NoModifier, 2},    // directly after the rule: back above
        {0, 0, Qt::Key_Down, Qt::NoModifier, {}}, // elsewhere on the line above
        {3, 0, Qt::Key_Down, Qt::NoModifier, {}}, // before the rule: the probe is the break
        {5, 0, Qt::Key_Up, Qt::NoModifier, {}},    {2, 0, Qt::Key_Down, Qt::ShiftModifier, {}},
        {4, 0, Qt::Key_Up, Qt::ShiftModifier, {}}, {2, 0, Qt::Key_Down, Qt::ControlModifier, {}},
        {2, 3, Qt::Key_Down, Qt::NoModifier, 4}, // a selection's start counts; it collapses
    };
    for (const Case& c : cases) {
        load(text, {c.location, c.length});
        const bool handled = press(c.key, c.modifiers);
        EXPECT_EQ(handled, c.caretAfter.has_value()) << c.location << " key " << c.key;
        if (c.caretAfter) {
            EXPECT_EQ(storage.selectedRange(), TextRange(*c.caretAfter, 0)) << c.location;
        } else {
            EXPECT_EQ(storage.selectedRange(), TextRange(c.location, c.length));
        }
    }
}

TEST_F(GapCursorTest, EdgesOfTheDocument) {
    load(QString(AttachmentCharacter) + "\nx", {1, 0});
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_EQ(caret(), 0) << "a rule at the very start: the caret goes to 0";

    load("ab\n" + QString(AttachmentCharacter), {2, 0});
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(caret(), 4) << "a rule at the very end: the caret ends the text";

    load("", {0, 0});
    EXPECT_FALSE(press(Qt::Key_Down));
    EXPECT_FALSE(press(Qt::Key_Up));

    // A binding that outlives its extension passes the key on.
    load("ab\n" + QString(AttachmentCharacter), {2, 0});
    auto gone = std::make_shared<GapCursorExtension>();
    const QList<KeyBinding> bindings = gone->keyBindings();
    ASSERT_TRUE(bindings.first().handler(editor.context())) << "while it lives it moves";
    storage.setSelectedRange({2, 0});
    gone.reset();
    EXPECT_FALSE(bindings.first().handler(editor.context()));
    EXPECT_EQ(caret(), 2);

    // A lone U+FFFC without an attachment value is ordinary text.
    storage.setAttributedText(AttributedText(QString("ab\n") + AttachmentCharacter + "\n"));
    storage.setSelectedRange({2, 0});
    EXPECT_FALSE(press(Qt::Key_Down));
}

} // namespace
