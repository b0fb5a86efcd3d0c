// When the web editor's engine exists: made after the window shows, released once it has been
// hidden a while and no editor holds the page, on the virtual clock.
#include "FakeEditorPage.h"

#include "editor/core/RichTextCodec.h"
#include "editor/features/EditorState.h"
#include "foundation/VirtualScheduler.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorLifecycle.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/core/WebRichTextEditorCoordinator.h"

#include <gtest/gtest.h>

namespace penwick {
namespace {

using namespace std::chrono_literals;
using test::FakeEditorPage;

constexpr Duration kPrewarm = 500ms;
constexpr Duration kRelease = 3min;

class WebEditorLifecycleTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    int hostsMade = 0;
    FakeEditorPage* page = nullptr;
    WebEditorLifecycle lifecycle{[this] {
                                     ++hostsMade;
                                     return std::make_unique<WebEditorHost>(
                                         [this] {
                                             auto made = std::make_unique<FakeEditorPage>();
                                             page = made.get();
                                             return made;
                                         },
                                         scheduler);
                                 },
                                 scheduler, kPrewarm, kRelease};

    void shown() {
        lifecycle.setEditorsWanted(true);
        lifecycle.setWindowVisible(true);
    }
};

TEST_F(WebEditorLifecycleTest, MadeAndLoadingOnlyAfterTheWindowHasShown) {
    shown();
    EXPECT_EQ(lifecycle.currentHost(), nullptr) << "the window's first frame must not wait";
    scheduler.advance(kPrewarm);
    ASSERT_NE(lifecycle.currentHost(), nullptr);
    EXPECT_EQ(page->loads, 1);
}

TEST_F(WebEditorLifecycleTest, NotMadeWhileNoEditorCanOpenOrWhenHiddenBeforeThePrewarm) {
    lifecycle.setWindowVisible(true); // signed out: no editor can open
    scheduler.advance(kPrewarm * 4);
    EXPECT_EQ(hostsMade, 0);

    lifecycle.setEditorsWanted(true);
    lifecycle.setWindowVisible(false);
    scheduler.advance(kPrewarm * 4);
    EXPECT_EQ(hostsMade, 0);
}

TEST_F(WebEditorLifecycleTest, ReleasedAfterHiddenForTheDelayUnlessShownAgain) {
    shown();
    scheduler.advance(kPrewarm);
    lifecycle.setWindowVisible(false);
    scheduler.advance(kRelease - 1s);
    lifecycle.setWindowVisible(true);
    scheduler.advance(kRelease * 2);
    EXPECT_NE(lifecycle.currentHost(), nullptr) << "shown again before the delay ran out";

    lifecycle.setWindowVisible(false);
    scheduler.advance(kRelease - 1s);
    EXPECT_NE(lifecycle.currentHost(), nullptr);
    scheduler.advance(1s);
    EXPECT_EQ(lifecycle.currentHost(), nullptr);

    lifecycle.setWindowVisible(true);
    scheduler.advance(kPrewarm);
    EXPECT_NE(lifecycle.currentHost(), nullptr) << "made again on the next show";
    EXPECT_EQ(hostsMade, 2);
}

TEST_F(WebEditorLifecycleTest, AnOpenEditorKeepsThePageUntilItCloses) {
    shown();
    scheduler.advance(kPrewarm);
    PlatformRichTextCodec codec;
    WebEditorCollaborators collaborators;
    collaborators.scheduler = &scheduler;
    collaborators.codec = &codec;
    WebEditorState state;
    EditorState editorState(scheduler);
    auto editor = std::make_unique<WebRichTextEditorCoordinator>(*lifecycle.currentHost(), state,
                                                                 &editorState, collaborators);
    editor->attach();

    lifecycle.setEditorsWanted(false);
    scheduler.advance(kRelease * 3);
    ASSERT_NE(lifecycle.currentHost(), nullptr) << "released under an open editor";

    editor->detach();
    editor.reset();
    scheduler.advance(kRelease);
    EXPECT_EQ(lifecycle.currentHost(), nullptr);
}

TEST_F(WebEditorLifecycleTest, AColdOpenMakesTheHostAtOnce) {
    WebEditorHost* host = lifecycle.host();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(page->loads, 1);
    EXPECT_EQ(lifecycle.host(), host);
}

TEST_F(WebEditorLifecycleTest, AnEngineThatCannotRunIsAskedForOnce) {
    int asked = 0;
    WebEditorLifecycle none(
        [&asked] {
            ++asked;
            return std::unique_ptr<WebEditorHost>();
        },
        scheduler, kPrewarm, kRelease);
    EXPECT_EQ(none.host(), nullptr);
    EXPECT_EQ(none.host(), nullptr);
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace penwick
