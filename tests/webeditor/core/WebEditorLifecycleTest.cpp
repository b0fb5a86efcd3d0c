// When the web editor's engine exists: made after the window shows, released once it has been
// hidden a while and no editor holds the page, on the virtual clock; and, as the program prewarms
// it, made only once its code has loaded off the main thread, whatever happens meanwhile.
#include "FakeEditorPage.h"

#include "editor/core/RichTextCodec.h"
#include "editor/features/EditorState.h"
#include "foundation/VirtualScheduler.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorLifecycle.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/core/WebRichTextEditorCoordinator.h"

#include <gtest/gtest.h>

#include <vector>

namespace penwick {
namespace {

using namespace std::chrono_literals;
using test::FakeEditorPage;

constexpr Duration kPrewarm = 500ms;
constexpr Duration kRelease = 3min;

// A host over fake pages; `page` is the last one made.
std::unique_ptr<WebEditorHost> fakeHost(Scheduler& scheduler, FakeEditorPage*& page) {
    return std::make_unique<WebEditorHost>(
        [&page] {
            auto made = std::make_unique<FakeEditorPage>();
            page = made.get();
            return made;
        },
        scheduler);
}

class WebEditorLifecycleTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    int hostsMade = 0;
    FakeEditorPage* page = nullptr;
    WebEditorLifecycle lifecycle{[this] {
                                     ++hostsMade;
                                     return fakeHost(scheduler, page);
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

// The engine's code as the program loads it for a prewarm: the load runs elsewhere, and its end
// is posted to the main thread's scheduler; loads in flight are kept until finish().
struct LoadingEngine {
    VirtualScheduler scheduler;
    int loadsStarted = 0;
    int hostsMade = 0;
    int idle = 0;
    bool moduleOpens = true;
    std::vector<std::function<void()>> inFlight;
    FakeEditorPage* page = nullptr;
    WebEditorLifecycle lifecycle{[this]() -> std::unique_ptr<WebEditorHost> {
                                     if (!moduleOpens)
                                         return nullptr;
                                     ++hostsMade;
                                     return fakeHost(scheduler, page);
                                 },
                                 scheduler, kPrewarm, kRelease,
                                 [this](std::function<void()> done) {
                                     ++loadsStarted;
                                     inFlight.push_back(std::move(done));
                                 }};

    LoadingEngine() {
        QObject::connect(&lifecycle, &WebEditorLifecycle::engineIdle, [this] { ++idle; });
    }

    void shownAndPrewarming() {
        lifecycle.setEditorsWanted(true);
        lifecycle.setWindowVisible(true);
        scheduler.advance(kPrewarm);
    }
    void finish() {
        for (auto& done : std::exchange(inFlight, {}))
            scheduler.post(std::move(done));
        scheduler.runPending();
    }
};

TEST(WebEditorLoad, ThePrewarmMakesTheHostOnceTheCodeHasLoaded) {
    LoadingEngine e;
    e.shownAndPrewarming();
    EXPECT_EQ(e.loadsStarted, 1);
    EXPECT_TRUE(e.lifecycle.loading());
    EXPECT_EQ(e.lifecycle.currentHost(), nullptr) << "made before its code was loaded";
    e.finish();
    ASSERT_NE(e.lifecycle.currentHost(), nullptr);
    EXPECT_FALSE(e.lifecycle.loading());
    EXPECT_EQ(e.page->loads, 1);
    EXPECT_EQ(e.idle, 0);

    e.lifecycle.setWindowVisible(false);
    e.scheduler.advance(kRelease);
    EXPECT_EQ(e.lifecycle.currentHost(), nullptr);
    EXPECT_EQ(e.idle, 1) << "the released engine's pages must be let go of";
}

TEST(WebEditorLoad, WhatEndsTheNeedDuringTheLoadLeavesNoHost) {
    struct Case {
        const char* name;
        std::function<void(WebEditorLifecycle&)> during;
        int idle;
    };
    const std::vector<Case> cases = {
        {"window hidden", [](WebEditorLifecycle& l) { l.setWindowVisible(false); }, 1},
        {"signed out", [](WebEditorLifecycle& l) { l.setEditorsWanted(false); }, 1},
        {"quit", [](WebEditorLifecycle& l) { l.shutDown(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadingEngine e;
        e.shownAndPrewarming();
        c.during(e.lifecycle);
        e.finish();
        e.scheduler.advance(kRelease * 2);
        EXPECT_EQ(e.hostsMade, 0);
        EXPECT_EQ(e.lifecycle.currentHost(), nullptr);
        EXPECT_FALSE(e.lifecycle.loading());
        EXPECT_EQ(e.idle, c.idle) << "the loaded code's pages are let go of unless quitting";
        EXPECT_EQ(e.loadsStarted, 1);
    }
}

TEST(WebEditorLoad, HiddenAndShownAgainDuringTheLoadWaitsForThatLoad) {
    LoadingEngine e;
    e.shownAndPrewarming();
    e.lifecycle.setWindowVisible(false);
    e.lifecycle.setWindowVisible(true);
    e.scheduler.advance(kPrewarm * 4);
    EXPECT_EQ(e.loadsStarted, 1) << "a second load begun";
    e.finish();
    EXPECT_NE(e.lifecycle.currentHost(), nullptr);
    EXPECT_EQ(e.hostsMade, 1);
    EXPECT_EQ(e.idle, 0);
}

TEST(WebEditorLoad, AnEditorOpenedDuringTheLoadTakesItOverWithoutASecond) {
    LoadingEngine e;
    e.shownAndPrewarming();
    int changes = 0;
    QObject::connect(&e.lifecycle, &WebEditorLifecycle::hostChanged, [&changes] { ++changes; });
    WebEditorHost* host = e.lifecycle.host();
    ASSERT_NE(host, nullptr) << "the editor must not wait for the prewarm's turn";
    e.finish();
    EXPECT_EQ(e.lifecycle.currentHost(), host);
    EXPECT_EQ(e.hostsMade, 1);
    EXPECT_EQ(e.loadsStarted, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(e.page->loads, 1);
}

TEST(WebEditorLoad, AModuleThatCannotOpenAfterTheLoadIsNeverAskedForAgain) {
    LoadingEngine e;
    e.moduleOpens = false;
    e.shownAndPrewarming();
    e.finish();
    EXPECT_EQ(e.lifecycle.currentHost(), nullptr);
    EXPECT_FALSE(e.lifecycle.loading());
    EXPECT_EQ(e.lifecycle.host(), nullptr) << "an editor opening now goes without the engine";

    e.lifecycle.setWindowVisible(false);
    e.lifecycle.setWindowVisible(true);
    e.scheduler.advance(kPrewarm * 4);
    EXPECT_EQ(e.loadsStarted, 1);
}

} // namespace
} // namespace penwick
