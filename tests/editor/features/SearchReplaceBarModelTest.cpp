#include "editor/features/SearchReplaceBarModel.h"
#include "SearchTestSupport.h"
#include "editor/features/SearchReplaceExtension.h"

using namespace penwick;
using test::FeatureEditor;

namespace {

struct SearchBarModel : FeatureEditor {
    SearchReplaceBarModel model{context};
    bool open() { return context.dispatchKey(Qt::Key_F, Qt::ControlModifier); }
};

TEST_F(SearchBarModel, CounterShowsPositionResultsOrNothing) {
    load("one two one two one");
    EXPECT_TRUE(open());
    EXPECT_TRUE(model.isOpen());
    EXPECT_EQ(model.counterText(), "") << "nothing searched yet";
    model.setSearchQuery("one");
    EXPECT_EQ(model.matchCount(), 3);
    EXPECT_EQ(model.counterText(), "1/3");
    model.findNext();
    model.findNext();
    EXPECT_EQ(model.counterText(), "3/3");
    model.findNext();
    EXPECT_EQ(model.counterText(), "1/3") << "wraps";
    model.findPrevious();
    EXPECT_EQ(model.currentMatch(), 2);
    model.setSearchQuery("two x");
    EXPECT_EQ(model.counterText(), "0 results");
    model.setSearchQuery("t");
    EXPECT_EQ(model.matchCount(), 2);
    EXPECT_EQ(model.counterText(), "1/2");
}

TEST_F(SearchBarModel, ReplaceRowAndButtonsReachTheExtension) {
    load("cat cat");
    open();
    EXPECT_FALSE(model.showReplace());
    model.toggleReplace();
    EXPECT_TRUE(model.showReplace());
    model.setSearchQuery("cat");
    model.setReplaceQuery("dog");
    EXPECT_EQ(model.searchQuery(), "cat");
    model.replaceCurrent();
    EXPECT_EQ(text(), "dog cat");
    EXPECT_EQ(model.counterText(), "1/1");
    model.replaceAll();
    EXPECT_EQ(text(), "dog dog");
    EXPECT_EQ(model.counterText(), "0 results");
    model.findNext();
    model.replaceAll();
    EXPECT_EQ(text(), "dog dog") << "buttons stay active and do nothing without matches";
}

TEST_F(SearchBarModel, ClosingEmptiesTheTextsAndHidesTheReplaceRow) {
    load("find me, find me");
    for (const bool byEscape : {false, true}) {
        open();
        model.toggleReplace();
        model.setSearchQuery("find");
        model.setReplaceQuery("x");
        ASSERT_EQ(decorated(DecorationKind::search).size(), 2);
        if (byEscape)
            EXPECT_TRUE(model.dispatchKey(Qt::Key_Escape, {}));
        else
            model.dismiss();
        EXPECT_FALSE(model.isOpen());
        EXPECT_EQ(model.searchQuery(), "");
        EXPECT_EQ(model.replaceQuery(), "");
        EXPECT_FALSE(model.showReplace());
        EXPECT_EQ(model.matchCount(), 0);
        EXPECT_EQ(model.counterText(), "");
        EXPECT_TRUE(decorated(DecorationKind::search).isEmpty());
    }
    EXPECT_FALSE(model.dispatchKey(Qt::Key_Escape, {})) << "closed: Escape is not the bar's";
}

TEST(SearchBarModelWithoutSearch, ShowsAClosedBarAndDoesNothing) {
    VirtualScheduler scheduler;
    const EditorCollaborators collaborators{scheduler, scheduler, nullptr};
    HeadlessEditorAssembly editor(
        collaborators, test::featurePreset(collaborators, ExtensionCatalogue::Preset::standard));
    editor.storage().setAttributedText(AttributedText("text"));
    SearchReplaceBarModel model(editor.context());
    model.setSearchQuery("text");
    model.findNext();
    model.replaceAll();
    model.dismiss();
    EXPECT_FALSE(model.isOpen());
    EXPECT_EQ(model.matchCount(), 0);
    EXPECT_FALSE(model.dispatchKey(Qt::Key_F, Qt::ControlModifier));
    EXPECT_EQ(editor.storage().string(), "text");
}

} // namespace
