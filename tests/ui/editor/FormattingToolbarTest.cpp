// The native editor's formatting row, offscreen: which buttons light for which toolbar state, what
// Undo and Redo do with and without a text view, and the row at work over the template editor's
// live native pane (marks, lists, headings and undo through the buttons, the lights following the
// caret).
#include "EditorTestSupport.h"

#include "editor/core/EditorContext.h"
#include "editor/core/EditorExtension.h"
#include "editor/core/RichTextCodec.h"
#include "editor/features/SearchReplaceBarModel.h"
#include "editor/view/SearchReplaceBar.h"
#include "editor/view/WickTextView.h"
#include "ui/editor/FormattingToolbar.h"
#include "ui/editor/NativeTemplatePane.h"
#include "ui/editor/TemplateEditorLayer.h"
#include "ui/editor/TemplateEditorView.h"
#include "webeditor/view/WebEditorToolbar.h"

#include <QLineEdit>
#include <QWidget>

using namespace penwick;

namespace {

// Reports a toolbar state set by the test, and counts how often it was asked.
class StateStub final : public EditorExtension {
public:
    QString name() const override { return QStringLiteral("stateStub"); }
    ToolbarState toolbarState(EditorContext&) override {
        ++asked;
        return state;
    }
    ToolbarState state;
    int asked = 0;
};

QStringList lit(FormattingToolbarView& view) {
    QStringList labels;
    for (const auto& item : FormattingToolbarModel::items()) {
        if (item.kind != FormattingToolbarItem::Kind::button)
            continue;
        auto* button = view.button(FormattingToolbarModel::identifierFor(item.label));
        EXPECT_TRUE(button) << item.label.toStdString();
        if (button && button->isHighlighted()) {
            EXPECT_TRUE(button->isSelected()) << "lit buttons report the selected state";
            labels.append(item.label);
        }
    }
    return labels;
}

struct StubbedToolbar {
    StubbedToolbar() {
        stub = std::make_shared<StateStub>();
        context.setExtensions({stub});
        view = std::make_unique<FormattingToolbarView>(context);
    }
    void show(const ToolbarState& state) {
        stub->state = state;
        context.updateToolbarState();
    }
    EditorContext context;
    std::shared_ptr<StateStub> stub;
    std::unique_ptr<FormattingToolbarView> view;
};

TEST(FormattingToolbar, LightsExactlyTheButtonsWhoseKeyIsTrue) {
    StubbedToolbar bar;
    struct Case {
        const char* name;
        ToolbarState state;
        QStringList lit;
    };
    ToolbarState everything;
    for (const char* key :
         {"isHeading", "isBold", "isItalic", "isUnderline", "isStrikethrough", "isBulletList",
          "isOrderedList", "isBlockQuote", "isCodeBlock", "alignLeft", "alignCenter", "alignRight",
          "isHighlight", "isLink", "isHorizontalRule", "canUndo", "canRedo"})
        everything.insert(QString::fromLatin1(key), true);
    const Case cases[] = {
        {"empty", {}, {}},
        {"mixed",
         {{"isBold", true}, {"isItalic", false}, {"alignCenter", true}},
         {"Bold", "Align center"}},
        {"everything",
         everything,
         {"Heading", "Bold", "Italic", "Underline", "Strikethrough", "Bullet list", "Numbered list",
          "Block quote", "Code block", "Align left", "Align center", "Align right"}},
        {"back to plain", {{"isBold", false}}, {}},
    };
    for (const Case& c : cases) {
        bar.show(c.state);
        EXPECT_EQ(lit(*bar.view), c.lit) << c.name;
    }
}

TEST(FormattingToolbar, ItemsInOrderWithTheirIdentifiersAndNoTooltips) {
    QStringList row;
    for (const auto& item : FormattingToolbarModel::items()) {
        switch (item.kind) {
        case FormattingToolbarItem::Kind::separator:
            row.append(QStringLiteral("|"));
            break;
        case FormattingToolbarItem::Kind::spacer:
            row.append(QStringLiteral("~"));
            break;
        case FormattingToolbarItem::Kind::button:
            row.append(FormattingToolbarModel::identifierFor(item.label).mid(15));
            break;
        }
    }
    EXPECT_EQ(row.join(' '),
              "undo redo | heading bold italic underline strikethrough highlight | bulletlist "
              "numberedlist blockquote horizontalrule | insertlink codeblock | alignleft "
              "aligncenter alignright ~");
    EditorContext context;
    FormattingToolbarView view(context);
    for (const char* id : {"editor_toolbar_heading", "editor_toolbar_horizontalrule",
                           "editor_toolbar_bulletlist", "editor_toolbar_insertlink"}) {
        auto* button = view.button(QString::fromLatin1(id));
        ASSERT_TRUE(button) << id;
        EXPECT_TRUE(button->toolTip().isEmpty()) << id;
        EXPECT_FALSE(button->accessibleName().isEmpty()) << id;
    }
    EXPECT_EQ(view.button("editor_toolbar_bulletlist")->accessibleName(), "Bullet list");
}

TEST(FormattingToolbar, UndoAndRedoWithoutATextViewOnlyRefreshTheState) {
    StubbedToolbar bar;
    bar.show({{"isBold", true}});
    const int asked = bar.stub->asked;
    bar.stub->state = {{"isItalic", true}};
    bar.view->button("editor_toolbar_undo")->activate();
    EXPECT_EQ(bar.stub->asked, asked + 1);
    EXPECT_EQ(lit(*bar.view), QStringList{"Italic"});
    bar.view->button("editor_toolbar_redo")->activate();
    EXPECT_EQ(bar.stub->asked, asked + 2);
    // A command nobody registered changes nothing and is not an error.
    bar.view->model().trigger(*FormattingToolbarModel::item("Bold"));
    EXPECT_EQ(lit(*bar.view), QStringList{"Italic"});
}

class FormattingToolbarPaneTest : public test::EditorTest {
protected:
    FormattingToolbarPaneTest() {
        m_host.resize(1000, 700);
        m_layer = std::make_unique<TemplateEditorLayer>(
            TemplateEditorLayer::Services{[this] { return m_store; }, &m_clock, &m_clock,
                                          &m_defaults},
            &m_host);
        store().fetchCategories();
        EXPECT_TRUE(m_layer->createTemplate(collection(QStringLiteral("Work"))));
    }
    ~FormattingToolbarPaneTest() override { m_layer.reset(); }

    NativeTemplatePane& pane() { return m_layer->editor()->pane(); }
    WickTextView& view() { return pane().textView(); }
    TextStorage& storage() { return view().storage(); }
    void click(const char* id) {
        auto* button = pane().toolbar().button(QString::fromLatin1(id));
        ASSERT_TRUE(button) << id;
        button->activate();
    }
    bool isLit(const char* id) {
        return pane().toolbar().button(QString::fromLatin1(id))->isHighlighted();
    }
    void type(const QString& text) {
        view().insertText(AttributedText(text, view().typingAttributes()),
                          storage().selectedRange());
        m_clock.runPending();
    }
    bool boldAt(qsizetype index) {
        return storage().attribute(TextKey::Font, index).value<TextFont>().isBold();
    }

    QWidget m_host;
    std::unique_ptr<TemplateEditorLayer> m_layer;
};

TEST_F(FormattingToolbarPaneTest, BoldFromTheButtonMarksTheTextAndTheLightFollowsTheCaret) {
    type(QStringLiteral("plain "));
    click("editor_toolbar_bold");
    EXPECT_TRUE(isLit("editor_toolbar_bold")) << "bold at the caret lights at once";
    type(QStringLiteral("strong"));
    EXPECT_FALSE(boldAt(2));
    EXPECT_TRUE(boldAt(8));
    EXPECT_TRUE(isLit("editor_toolbar_bold"));
    EXPECT_TRUE(m_layer->editor()->model().state().isDirty());

    storage().setSelectedRange({2, 0});
    EXPECT_FALSE(isLit("editor_toolbar_bold"));
    storage().setSelectedRange({9, 0});
    EXPECT_TRUE(isLit("editor_toolbar_bold"));

    // A selection is flipped; Undo from the row puts it back in one step.
    storage().setSelectedRange({0, 5});
    click("editor_toolbar_italic");
    EXPECT_TRUE(storage().attribute(TextKey::Font, 1).value<TextFont>().italic);
    EXPECT_TRUE(isLit("editor_toolbar_italic"));
    click("editor_toolbar_undo");
    EXPECT_FALSE(storage().attribute(TextKey::Font, 1).value<TextFont>().italic);
    EXPECT_EQ(storage().string(), "plain strong");
    click("editor_toolbar_redo");
    EXPECT_TRUE(storage().attribute(TextKey::Font, 1).value<TextFont>().italic);
}

TEST_F(FormattingToolbarPaneTest, ListsHeadingsAndAlignmentFromTheRow) {
    type(QStringLiteral("one\ntwo\nthree"));
    storage().setSelectedRange({0, storage().length()});
    click("editor_toolbar_numberedlist");
    EXPECT_EQ(storage().string(), "1. one\n2. two\n3. three");
    EXPECT_TRUE(isLit("editor_toolbar_numberedlist"));
    EXPECT_FALSE(isLit("editor_toolbar_bulletlist"));

    // Taking the middle line out of the list renumbers what follows.
    storage().setSelectedRange({9, 0});
    click("editor_toolbar_numberedlist");
    EXPECT_EQ(storage().string(), "1. one\ntwo\n1. three");
    EXPECT_FALSE(isLit("editor_toolbar_numberedlist"));
    // Putting it back joins the lists above and below into one run of numbers, in one step.
    click("editor_toolbar_numberedlist");
    EXPECT_EQ(storage().string(), "1. one\n2. two\n3. three");
    click("editor_toolbar_undo");
    EXPECT_EQ(storage().string(), "1. one\ntwo\n1. three");

    storage().setSelectedRange({8, 0});
    click("editor_toolbar_heading");
    EXPECT_TRUE(isLit("editor_toolbar_heading"));
    click("editor_toolbar_aligncenter");
    EXPECT_TRUE(isLit("editor_toolbar_aligncenter"));
    EXPECT_FALSE(isLit("editor_toolbar_alignleft"));
    storage().setSelectedRange({0, 0});
    EXPECT_FALSE(isLit("editor_toolbar_heading"));
    EXPECT_FALSE(isLit("editor_toolbar_aligncenter"));
}

} // namespace

namespace {

TEST_F(FormattingToolbarPaneTest, CommandFOpensTheFindBarUnderTheRowAndItClosesEmpty) {
    type(QStringLiteral("cat and cat and cat"));
    SearchReplaceBar& bar = pane().searchBar();
    EXPECT_TRUE(bar.isHidden());
    ASSERT_TRUE(pane().context().dispatchKey(Qt::Key_F, Qt::ControlModifier));
    EXPECT_FALSE(bar.isHidden());
    pane().searchModel().setSearchQuery(QStringLiteral("cat"));
    EXPECT_EQ(bar.searchField()->text(), "cat");
    EXPECT_EQ(pane().searchModel().matchCount(), 3);
    pane().searchModel().findNext();
    pane().searchModel().findNext();
    pane().searchModel().findNext();
    EXPECT_EQ(pane().searchModel().currentMatch(), 0) << "find next wraps round";
    pane().searchModel().dismiss();
    EXPECT_TRUE(bar.isHidden());
    ASSERT_TRUE(pane().context().dispatchKey(Qt::Key_F, Qt::ControlModifier));
    EXPECT_TRUE(bar.searchField()->text().isEmpty()) << "a reopened bar starts empty";
    EXPECT_TRUE(bar.replaceField()->text().isEmpty());
}

} // namespace

namespace {

TEST_F(FormattingToolbarPaneTest, FormattingFromTheRowSurvivesTheStoredRichForm) {
    type(QStringLiteral("Title\none\ntwo"));
    storage().setSelectedRange({0, 0});
    click("editor_toolbar_heading");
    storage().setSelectedRange({7, 6});
    click("editor_toolbar_numberedlist");
    storage().setSelectedRange({0, 2});
    click("editor_toolbar_italic");
    const QString shown = storage().string();
    ASSERT_EQ(shown, "Title\n1. one\n2. two");
    const TemplateContent stored = pane().exported(TemplateContent{});
    ASSERT_TRUE(stored.richBody);

    NativeTemplatePane reopened(
        EditorCollaborators{m_clock, m_clock, std::make_shared<PlatformRichTextCodec>()});
    reopened.load(stored);
    const TextStorage& again = reopened.textView().storage();
    EXPECT_EQ(again.string(), shown);
    EXPECT_TRUE(again.attribute(TextKey::Font, 0).value<TextFont>().italic);
    EXPECT_FALSE(again.attribute(TextKey::Font, 3).value<TextFont>().italic);
    EXPECT_EQ(again.attribute(TextKey::ListType, 8).toString(), "ordered");
    reopened.textView().storage().setSelectedRange({0, 0});
    EXPECT_TRUE(reopened.context().toolbarState().value("isHeading"));
}

} // namespace

namespace {

TEST_F(FormattingToolbarPaneTest, UndoRightAfterOpeningLeavesTheLoadedTextAndFormattingIsAnEdit) {
    m_layer.reset();
    m_layer = std::make_unique<TemplateEditorLayer>(
        TemplateEditorLayer::Services{[this] { return m_store; }, &m_clock, &m_clock, &m_defaults},
        &m_host);
    const auto item = stored(collection(QStringLiteral("Home")), QStringLiteral("Note"));
    store().fetchCategories();
    ASSERT_TRUE(m_layer->openTemplate(item->persistentModelID()));
    click("editor_toolbar_undo");
    click("editor_toolbar_undo");
    EXPECT_EQ(storage().string(), "Body of Note");
    EXPECT_FALSE(m_layer->editor()->model().state().isDirty());

    // Formatting alone is an edit: it marks the editor and reaches the store with the autosave.
    storage().setSelectedRange({0, 4});
    click("editor_toolbar_italic");
    EXPECT_TRUE(m_layer->editor()->model().state().isDirty());
    const auto before = item->richBody();
    m_clock.advanceSeconds(15.1);
    EXPECT_FALSE(m_layer->editor()->model().state().isDirty());
    EXPECT_NE(item->richBody(), before);
}

} // namespace

namespace {

TEST_F(FormattingToolbarPaneTest, EachMarkButtonMarksTheSelectionAndLightsWhereItHasAKey) {
    type(QStringLiteral("word and more"));
    const AttributedText plain = storage().attributedText();
    for (const char* id :
         {"editor_toolbar_bold", "editor_toolbar_italic", "editor_toolbar_underline",
          "editor_toolbar_strikethrough", "editor_toolbar_highlight", "editor_toolbar_blockquote",
          "editor_toolbar_codeblock", "editor_toolbar_alignright"}) {
        SCOPED_TRACE(id);
        // A code block is made of whole paragraphs; part of one takes inline code.
        const bool whole = QString::fromLatin1(id) == QLatin1String("editor_toolbar_codeblock");
        storage().setSelectedRange({0, whole ? plain.length() : 4});
        click(id);
        EXPECT_NE(storage().attributedText(), plain) << "the text took the formatting";
        const bool keyed = QString::fromLatin1(id) != QLatin1String("editor_toolbar_highlight");
        EXPECT_EQ(isLit(id), keyed);
        click("editor_toolbar_undo");
        EXPECT_EQ(storage().attributedText(), plain) << "one undo takes it off";
    }
    storage().setSelectedRange({4, 0});
    click("editor_toolbar_horizontalrule");
    EXPECT_GT(storage().length(), plain.length()) << "a rule went in";
    EXPECT_FALSE(isLit("editor_toolbar_horizontalrule"));
}

} // namespace
