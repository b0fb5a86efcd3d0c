// The save state of an open editor on the virtual clock: the 15-second automatic save, the
// 3-second fade of "saved", failures shown as failures, and the template editor's use of it.
#include "editor/features/EditorState.h"
#include "editor/features/TemplateEditorSession.h"
#include "foundation/Error.h"
#include "foundation/VirtualScheduler.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace penwick;

namespace {

using Kind = EditorSaveStatus::Kind;

struct StateTest : testing::Test {
    test::LogCapture log;
    VirtualScheduler scheduler;
    std::unique_ptr<EditorState> state = std::make_unique<EditorState>(scheduler);
    std::vector<Kind> shown;
    QStringList ran;

    void SetUp() override {
        QObject::connect(state.get(), &EditorState::saveStatusChanged, state.get(),
                         [this] { shown.push_back(state->saveStatus().kind); });
    }
    void TearDown() override {
        state.reset();
        scheduler.runUntilIdle(); // lets stopped timers finish
    }
    EditorState::SaveAction save(const QString& name) {
        return [this, name]() -> Task<void> {
            ran.append(name);
            co_return;
        };
    }
    void change(const QString& name) {
        state->markDirty();
        state->scheduleAutosave(save(name));
    }
    Kind status() const { return state->saveStatus().kind; }
};

TEST_F(StateTest, TheSaveRunsFifteenSecondsAfterTheFirstRequestWithTheNewestAction) {
    change("first");
    scheduler.advanceSeconds(10);
    change("second");
    scheduler.advanceSeconds(4.9);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(status(), Kind::unsaved);
    scheduler.advanceSeconds(0.1);
    EXPECT_EQ(ran, QStringList({"second"}));
    EXPECT_EQ(shown, (std::vector<Kind>{Kind::unsaved, Kind::saving, Kind::saved}));
    EXPECT_FALSE(state->isDirty());
    EXPECT_FALSE(state->hasPendingAutosave());
    EXPECT_EQ(log.count("Autosave scheduled {interval=15s}"), 1);
    EXPECT_TRUE(log.contains("Autosave completed"));

    scheduler.advanceSeconds(2.9);
    EXPECT_EQ(status(), Kind::saved);
    scheduler.advanceSeconds(0.1);
    EXPECT_EQ(status(), Kind::idle) << "3 seconds of saved";

    change("third");
    EXPECT_EQ(log.count("Autosave scheduled"), 2) << "a new timer after a completed save";
    scheduler.advanceSeconds(15);
    EXPECT_EQ(ran, QStringList({"second", "third"}));
}

TEST_F(StateTest, AnExplicitSaveDropsThePendingSaveAndFadesOnItsOwnClock) {
    change("pending");
    scheduler.advanceSeconds(5);
    state->markSaved();
    EXPECT_EQ(status(), Kind::saved);
    EXPECT_FALSE(state->isDirty());
    EXPECT_FALSE(state->isAutosaveScheduled());
    scheduler.advanceSeconds(2);
    state->markSaved(); // a second save 2 seconds later restarts the fade
    scheduler.advanceSeconds(2);
    EXPECT_EQ(status(), Kind::saved);
    scheduler.advanceSeconds(1);
    EXPECT_EQ(status(), Kind::idle);
    scheduler.advanceSeconds(20);
    EXPECT_TRUE(ran.isEmpty()) << "the pending save never ran";
    EXPECT_EQ(log.count("Explicit save completed"), 2);
}

TEST_F(StateTest, TheFadeLeavesAnythingButSavedAlone) {
    state->markSaved();
    scheduler.advanceSeconds(1);
    state->markDirty();
    scheduler.advanceSeconds(5);
    EXPECT_EQ(status(), Kind::unsaved);

    state->markSaved();
    scheduler.advanceSeconds(1);
    state->reset();
    EXPECT_EQ(status(), Kind::idle);
    EXPECT_FALSE(state->isFading());
    EXPECT_FALSE(state->isDirty());
}

// A failed save is shown as failed, with its message, and the edits stay unsaved for the next
// save; it is never shown as "saved".
TEST_F(StateTest, AFailedSaveShowsItsMessageAndKeepsTheEditorDirty) {
    state->markDirty();
    state->scheduleAutosave([]() -> Task<void> {
        throw Error(QStringLiteral("store"), 3, QStringLiteral("The disk is full."));
        co_return;
    });
    scheduler.advanceSeconds(15);
    EXPECT_EQ(state->saveStatus(), EditorSaveStatus::error("The disk is full."));
    EXPECT_TRUE(state->isDirty());
    EXPECT_FALSE(state->isFading());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), Kind::saved), 0);
    EXPECT_TRUE(log.contains("Autosave failed"));

    change("retry");
    scheduler.advanceSeconds(15);
    EXPECT_EQ(ran, QStringList({"retry"}));
    EXPECT_EQ(status(), Kind::saved);
}

TEST_F(StateTest, ATimerThatWakesAfterTheStateIsGoneDoesNothing) {
    change("orphan");
    state.reset();
    scheduler.advanceSeconds(30);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(log.contains("Autosave executing"));
}

TEST_F(StateTest, NotificationsFollowChangesButThePendingSaveAlwaysNotifies) {
    int words = 0;
    int pending = 0;
    QObject::connect(state.get(), &EditorState::wordCountChanged, [&] { ++words; });
    QObject::connect(state.get(), &EditorState::pendingAutosaveChanged, [&] { ++pending; });
    state->setWordCount(4);
    state->setWordCount(4);
    EXPECT_EQ(words, 1);
    state->cancelAutosave();
    state->cancelAutosave();
    EXPECT_EQ(pending, 2);

    EXPECT_EQ(EditorSaveStatus::error("a"), EditorSaveStatus::error("a"));
    EXPECT_NE(EditorSaveStatus::error("a"), EditorSaveStatus::error("b"));
    EXPECT_NE(EditorSaveStatus::error(""), EditorSaveStatus::idle());
    EXPECT_NE(EditorSaveStatus::saved(), EditorSaveStatus::saving());
}

// ---- the template editor's use of the state

// The library in memory; a write fails while `failure` is set.
class FakeLibrary final : public TemplateEditorStore {
public:
    std::optional<QString> failure;
    QStringList calls;
    std::vector<std::shared_ptr<Template>> created;

    TemplateWriteResult autosaveTemplate(const std::shared_ptr<Template>& item,
                                         const QString& title, const TemplateContent& content,
                                         const std::optional<QString>& keyword) override {
        calls.append("autosave:" + content.body);
        if (TemplateEditorSession::isBlankTitle(title))
            return {};
        write(*item, title, content, keyword);
        return outcome();
    }
    CreatedTemplate addTemplate(const std::shared_ptr<TemplateCategory>& category,
                                const QString& title, const TemplateContent& content,
                                const std::optional<QString>& keyword) override {
        calls.append("add:" + content.body);
        if (TemplateEditorSession::isBlankTitle(title))
            return {};
        auto item = Template::create(title, content, 0, 0, 0, category, std::nullopt);
        item->setSnippetKeyword(keyword);
        created.push_back(item);
        return {item, outcome()};
    }
    TemplateWriteResult saveVersion(const std::shared_ptr<Template>& item, const QString& title,
                                    const TemplateContent& content,
                                    const std::optional<QString>& keyword,
                                    const std::optional<QString>&) override {
        calls.append("version:" + content.body);
        write(*item, title, content, keyword);
        item->setCurrentVersion(item->currentVersion() + 1);
        return outcome();
    }
    TemplateWriteResult revertTemplate(const std::shared_ptr<Template>& item,
                                       const EditorSnapshot& snapshot) override {
        calls.append("revert:" + snapshot.content.body);
        write(*item, snapshot.title, snapshot.content, snapshot.snippetKeyword);
        return outcome();
    }

private:
    static void write(Template& item, const QString& title, const TemplateContent& content,
                      const std::optional<QString>& keyword) {
        item.setTitle(title);
        item.setBody(content.body);
        item.setSnippetKeyword(keyword);
    }
    TemplateWriteResult outcome() const {
        return failure ? TemplateWriteResult::failure(*failure)
                       : TemplateWriteResult{TemplateWriteResult::Outcome::saved, {}};
    }
};

struct SessionTest : testing::Test {
    test::LogCapture log;
    VirtualScheduler scheduler;
    std::shared_ptr<FakeLibrary> library = std::make_shared<FakeLibrary>();
    std::shared_ptr<TemplateCategory> category =
        TemplateCategory::create("Work", "AABBCC", "112233", false, 0, std::nullopt);
    std::shared_ptr<Template> existing = [] {
        auto item = Template::create("Greeting", {QStringLiteral("Hello there")}, 2, 11, 0, nullptr,
                                     std::nullopt);
        item->setCurrentVersion(4);
        return item;
    }();

    void TearDown() override { scheduler.runUntilIdle(); }
    static TemplateDraft draft(const QString& body, const QString& title = "Greeting") {
        return {title, {body}, std::nullopt};
    }
};

TEST_F(SessionTest, OpeningShowsTheTemplateCleanAndKeepsItsSnapshot) {
    TemplateEditorSession session(library, scheduler, existing);
    EXPECT_EQ(session.state().currentVersion(), 4);
    EXPECT_EQ(session.state().wordCount(), 2);
    EXPECT_EQ(session.state().charCount(), 11);
    EXPECT_FALSE(session.state().isDirty());
    EXPECT_EQ(session.state().saveStatus(), EditorSaveStatus::idle());
    ASSERT_TRUE(session.snapshot());
    EXPECT_EQ(session.snapshot()->content.body, "Hello there");
    EXPECT_EQ(session.snapshot()->currentVersion, 4);
}

TEST_F(SessionTest, ChangesAreSavedAutomaticallyWithTheNewestContent) {
    TemplateEditorSession session(library, scheduler, existing);
    session.contentChanged(draft("Hello"));
    scheduler.advanceSeconds(10);
    session.contentChanged(draft("Hello, world e\u0301"));
    EXPECT_EQ(session.state().wordCount(), 3);
    EXPECT_EQ(session.state().charCount(), 14) << "e and its accent are one character";
    scheduler.advanceSeconds(5);
    EXPECT_EQ(library->calls, QStringList({"autosave:Hello, world e\u0301"}));
    EXPECT_EQ(existing->body(), "Hello, world e\u0301");
    EXPECT_EQ(session.state().saveStatus(), EditorSaveStatus::saved());

    session.contentChanged(draft("untitled", " \t "));
    EXPECT_FALSE(session.state().isAutosaveScheduled()) << "a blank title is never saved";
    EXPECT_EQ(session.state().saveStatus(), EditorSaveStatus::unsaved());
    scheduler.advanceSeconds(30);
    EXPECT_EQ(library->calls.size(), 1);
}

TEST_F(SessionTest, AFailedAutomaticSaveIsShownAndClosingWritesAgain) {
    TemplateEditorSession session(library, scheduler, existing);
    library->failure = "The library could not be written.";
    session.contentChanged(draft("edited"));
    scheduler.advanceSeconds(15);
    EXPECT_EQ(session.state().saveStatus(),
              EditorSaveStatus::error("The library could not be written."));
    EXPECT_TRUE(session.state().isDirty()) << "the edits are kept";

    library->failure.reset();
    const TemplateWriteResult closing = session.close(draft("edited more"));
    EXPECT_EQ(closing.outcome, TemplateWriteResult::Outcome::saved);
    EXPECT_EQ(existing->body(), "edited more");
    EXPECT_FALSE(session.state().isAutosaveScheduled());
}

// A template that was never saved is written when its editor closes, not lost.
TEST_F(SessionTest, ANewTemplateIsCreatedWhenTheEditorCloses) {
    TemplateEditorSession session(library, scheduler, category);
    session.contentChanged(draft("first words", "New one"));
    scheduler.advanceSeconds(60);
    EXPECT_TRUE(library->calls.isEmpty()) << "a new template is not saved automatically";
    EXPECT_EQ(session.state().saveStatus(), EditorSaveStatus::unsaved());

    session.close(draft("first words", "New one"));
    ASSERT_EQ(library->created.size(), 1u);
    EXPECT_EQ(library->created[0]->title(), "New one");
    EXPECT_EQ(library->created[0]->body(), "first words");
    EXPECT_EQ(session.item(), library->created[0]);

    TemplateEditorSession untitled(library, scheduler, category);
    untitled.contentChanged(draft("words", ""));
    untitled.close(draft("words", ""));
    EXPECT_EQ(library->created.size(), 1u) << "nothing to name it by";
}

TEST_F(SessionTest, ClosingAFailedNewTemplateShowsTheFailureAndWritesNoCopyLater) {
    TemplateEditorSession session(library, scheduler, category);
    library->failure = "No space left.";
    session.contentChanged(draft("text", "Draft"));
    EXPECT_TRUE(session.close(draft("text", "Draft")).failed());
    EXPECT_EQ(session.state().saveStatus(), EditorSaveStatus::error("No space left."));
    EXPECT_TRUE(session.state().isDirty());
    library->failure.reset();
    EXPECT_TRUE(session.save(draft("text", "Draft")));
    EXPECT_EQ(library->created.size(), 1u) << "the record made first is the one saved";
    EXPECT_EQ(library->calls.last(), "version:text");
}

TEST_F(SessionTest, ExplicitSavesMakeVersionsAndNewSnapshots) {
    TemplateEditorSession session(library, scheduler, existing);
    session.contentChanged(draft("v5"));
    ASSERT_TRUE(session.save(draft("v5"), QStringLiteral("note")));
    EXPECT_EQ(session.state().currentVersion(), 5);
    EXPECT_EQ(session.snapshot()->content.body, "v5");
    EXPECT_EQ(session.state().saveStatus(), EditorSaveStatus::saved());
    EXPECT_FALSE(session.state().isAutosaveScheduled());
    scheduler.advanceSeconds(3);
    EXPECT_EQ(session.state().saveStatus(), EditorSaveStatus::idle());

    library->failure = "Locked.";
    session.contentChanged(draft("v6"));
    EXPECT_FALSE(session.save(draft("v6")));
    EXPECT_EQ(session.state().saveStatus(), EditorSaveStatus::error("Locked."));
    EXPECT_TRUE(session.state().isDirty());
    EXPECT_EQ(session.snapshot()->content.body, "v5") << "the snapshot is of the last good save";
}

TEST_F(SessionTest, DiscardingPutsTheSnapshotBack) {
    TemplateEditorSession session(library, scheduler, existing);
    session.contentChanged(draft("changed"));
    scheduler.advanceSeconds(15);
    EXPECT_EQ(existing->body(), "changed");
    session.contentChanged(draft("changed again"));
    ASSERT_TRUE(session.discard());
    EXPECT_EQ(existing->body(), "Hello there");
    EXPECT_EQ(session.state().saveStatus(), EditorSaveStatus::idle());
    EXPECT_FALSE(session.state().isDirty());
    scheduler.advanceSeconds(30);
    EXPECT_EQ(library->calls, QStringList({"autosave:changed", "revert:Hello there"}));
}

} // namespace
