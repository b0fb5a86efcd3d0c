// The template editor's state and saving as sequences on the virtual clock: loading, edits, the
// automatic save, failed writes, discard, the close question, a new template becoming an edited
// one, and the last write before the editor goes away.
#include "EditorTestSupport.h"

#include "ui/editor/TemplateEditorModel.h"

#include <QSignalSpy>

using namespace penwick;
using namespace std::chrono_literals;

namespace {

class TemplateEditorModelTest : public test::EditorTest {
protected:
    std::unique_ptr<TemplateEditorModel> open(TemplateEditorMode mode) {
        return std::make_unique<TemplateEditorModel>(m_store, m_clock, std::move(mode));
    }
    static TemplateContent body(const QString& text) {
        TemplateContent content;
        content.body = text;
        return content;
    }
    static EditorSaveStatus::Kind status(TemplateEditorModel& editor) {
        return editor.state().saveStatus().kind;
    }
    using Kind = EditorSaveStatus::Kind;
};

TEST_F(TemplateEditorModelTest, OpeningShowsTheStoredTemplateCleanAndAQuietCloseNeedsNoQuestion) {
    auto work = collection(QStringLiteral("Work"));
    auto item = stored(work, QStringLiteral("Greeting"), QStringLiteral("greet"));
    store().saveVersion(item, QStringLiteral("Greeting"), body(QStringLiteral("Hello there")),
                        QStringLiteral("greet"));
    auto editor = open(TemplateEditorMode::edit(item));

    EXPECT_EQ(editor->header().title(), QStringLiteral("Greeting"));
    EXPECT_EQ(editor->header().snippetKeyword(), QStringLiteral("greet"));
    EXPECT_FALSE(editor->header().isSnippetDuplicate());
    EXPECT_EQ(editor->content().body, QStringLiteral("Hello there"));
    EXPECT_EQ(editor->state().currentVersion(), item->currentVersion());
    EXPECT_EQ(editor->state().wordCount(), 2);
    EXPECT_FALSE(editor->state().isDirty());
    EXPECT_EQ(status(*editor), Kind::idle);

    QSignalSpy dismissed(editor.get(), &TemplateEditorModel::dismissed);
    editor->attemptDismiss();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(editor->showDismissConfirmation());
}

// The footer counts what a reader counts: a list's markers and a lone dash are no words.
TEST_F(TemplateEditorModelTest, TheWordCountLeavesOutListMarkersAndLonePunctuation) {
    auto item = stored(collection(QStringLiteral("Work")), QStringLiteral("Shopping"));
    auto editor = open(TemplateEditorMode::edit(item));
    editor->bodyEdited(body(QStringLiteral("\u2022 Milk \u2014 fresh\n\u2022 Bread\n1. Pay")));
    m_clock.advance(300ms);
    EXPECT_EQ(editor->state().wordCount(), 4);
}

TEST_F(TemplateEditorModelTest, EditsAreSavedOnceFifteenSecondsAfterTheFirstWithTheLastValues) {
    auto item = stored(collection(QStringLiteral("Work")), QStringLiteral("Greeting"));
    const qint64 version = item->currentVersion();
    auto editor = open(TemplateEditorMode::edit(item));

    editor->bodyEdited(body(QStringLiteral("one")));
    EXPECT_TRUE(editor->state().isDirty());
    EXPECT_EQ(status(*editor), Kind::unsaved);
    m_clock.advance(10s);
    editor->header().setTitle(QStringLiteral(" Renamed "));
    editor->bodyEdited(body(QStringLiteral("one two")));
    m_clock.advance(299ms);
    EXPECT_EQ(editor->state().wordCount(), 1) << "counts follow after a pause in typing";
    m_clock.advance(1ms);
    EXPECT_EQ(editor->state().wordCount(), 2);
    EXPECT_EQ(editor->state().charCount(), 7);
    m_clock.advance(4600ms);
    EXPECT_EQ(item->body(), QStringLiteral("Body of Greeting")) << "the wait does not restart";
    m_clock.advance(100ms);
    EXPECT_EQ(item->body(), QStringLiteral("one two"));
    EXPECT_EQ(item->title(), QStringLiteral(" Renamed "))
        << "an automatic save keeps the title as typed";
    EXPECT_EQ(item->currentVersion(), version) << "no version for an automatic save";
    EXPECT_FALSE(editor->state().isDirty());
    EXPECT_EQ(status(*editor), Kind::saved);
    m_clock.advance(3s);
    EXPECT_EQ(status(*editor), Kind::idle);

    // A blank title queues nothing; a title again queues a new save.
    editor->header().setTitle(QStringLiteral("  \t"));
    editor->bodyEdited(body(QStringLiteral("three")));
    EXPECT_FALSE(editor->state().isAutosaveScheduled());
    EXPECT_EQ(status(*editor), Kind::unsaved);
    m_clock.advance(20s);
    EXPECT_EQ(item->body(), QStringLiteral("one two"));
    editor->header().setTitle(QStringLiteral("Back"));
    m_clock.advance(15s);
    EXPECT_EQ(item->title(), QStringLiteral("Back"));
    EXPECT_EQ(item->body(), QStringLiteral("three"));
}

TEST_F(TemplateEditorModelTest, AFailedWriteIsReportedAndTheEditorKeepsTheEditsAndStaysOpen) {
    auto item = stored(collection(QStringLiteral("Work")), QStringLiteral("Greeting"));
    auto editor = open(TemplateEditorMode::edit(item));
    QSignalSpy dismissed(editor.get(), &TemplateEditorModel::dismissed);
    failWrites();

    editor->bodyEdited(body(QStringLiteral("precious words")));
    m_clock.advance(15s);
    EXPECT_EQ(status(*editor), Kind::error);
    EXPECT_FALSE(editor->state().saveStatus().message.isEmpty());
    EXPECT_TRUE(editor->state().isDirty());

    // Save in the header: refused, reported, still open.
    editor->saveAndClose();
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_EQ(status(*editor), Kind::error);
    // Closing asks, and "Save & Close" does not close on a failed write either.
    editor->attemptDismiss();
    EXPECT_TRUE(editor->showDismissConfirmation());
    editor->saveAndClose();
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_FALSE(editor->flush()) << "the last write reports its failure";
    EXPECT_EQ(editor->content().body, QStringLiteral("precious words"));

    // Once the disk has room again, the kept edits go out.
    allowWrites();
    editor->saveAndClose();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(item->body(), QStringLiteral("precious words"));
}

TEST_F(TemplateEditorModelTest, DiscardPutsBackTheLoadedTemplateAndItsCollection) {
    auto work = collection(QStringLiteral("Work"));
    auto home = collection(QStringLiteral("Home"));
    store().fetchCategories();
    stored(work, QStringLiteral("Older"));
    auto item = stored(work, QStringLiteral("Greeting"), QStringLiteral("greet"));
    const qint64 version = item->currentVersion();
    ASSERT_EQ(work->sortedTemplates().front(), item) << "a new template comes first";
    auto editor = open(TemplateEditorMode::edit(item));
    QSignalSpy dismissed(editor.get(), &TemplateEditorModel::dismissed);

    editor->header().setTitle(QStringLiteral("Changed"));
    editor->header().setSnippetKeyword(QStringLiteral("other"));
    editor->bodyEdited(body(QStringLiteral("changed body")));
    m_clock.advance(15s);
    ASSERT_EQ(item->title(), QStringLiteral("Changed"));
    editor->header().selectCollection(QString::number(home->persistentModelID().rowId));
    ASSERT_EQ(item->category(), home) << "the collection menu moves at once";

    editor->discardChanges();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(item->title(), QStringLiteral("Greeting"));
    EXPECT_EQ(item->body(), QStringLiteral("Body of Greeting"));
    EXPECT_EQ(item->snippetKeyword(), QStringLiteral("greet"));
    EXPECT_EQ(item->category(), work);
    EXPECT_EQ(work->sortedTemplates().front(), item) << "back in its place, not at the end";
    EXPECT_EQ(item->currentVersion(), version);
    EXPECT_EQ(status(*editor), Kind::idle);
}

TEST_F(TemplateEditorModelTest, TheCloseQuestionSavesDiscardsOrCancels) {
    auto item = stored(collection(QStringLiteral("Work")), QStringLiteral("Greeting"));
    const qint64 version = item->currentVersion();
    auto editor = open(TemplateEditorMode::edit(item));
    QSignalSpy dismissed(editor.get(), &TemplateEditorModel::dismissed);

    // Typing back the loaded text still counts as a change.
    editor->bodyEdited(body(QStringLiteral("Body of Greeting")));
    editor->attemptDismiss();
    EXPECT_TRUE(editor->showDismissConfirmation());
    EXPECT_EQ(dismissed.count(), 0);
    editor->cancelDismiss();
    EXPECT_FALSE(editor->showDismissConfirmation());
    EXPECT_TRUE(editor->state().isDirty());
    EXPECT_TRUE(editor->state().isAutosaveScheduled()) << "Cancel keeps the queued save";

    // "Save & Close" with a blank title marks the title and stays.
    editor->header().setTitle(QStringLiteral(" "));
    editor->attemptDismiss();
    editor->saveAndClose();
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_TRUE(editor->header().showTitleRequired());
    EXPECT_TRUE(m_log.contains(QStringLiteral("Save blocked — template title is empty")));

    editor->header().setTitle(QStringLiteral("  Final  "));
    editor->bodyEdited(body(QStringLiteral("final body")));
    editor->saveAndClose();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(item->title(), QStringLiteral("Final")) << "the explicit save trims the title";
    EXPECT_EQ(item->body(), QStringLiteral("final body"));
    EXPECT_EQ(item->currentVersion(), version + 1);
    EXPECT_FALSE(editor->state().isDirty());
}

TEST_F(TemplateEditorModelTest, ANewTemplateIsEditedAfterItsFirstSaveSoASecondSaveMakesNoCopy) {
    auto work = collection(QStringLiteral("Work"));
    auto home = collection(QStringLiteral("Home"));
    store().fetchCategories();
    auto editor = open(TemplateEditorMode::create(work));
    QSignalSpy switched(editor.get(), &TemplateEditorModel::modeChanged);

    editor->header().selectCollection(QString::number(home->persistentModelID().rowId));
    editor->header().setTitle(QStringLiteral("Fresh"));
    editor->bodyEdited(body(QStringLiteral("first")));
    m_clock.advance(30s);
    EXPECT_TRUE(home->templates().empty()) << "a new template is never saved automatically";

    ASSERT_TRUE(editor->save());
    ASSERT_EQ(home->templates().size(), 1u) << "created in the collection chosen in the header";
    EXPECT_TRUE(work->templates().empty());
    EXPECT_EQ(switched.count(), 1);
    ASSERT_FALSE(editor->mode().isCreate());
    const auto created = editor->mode().item;
    EXPECT_EQ(created->body(), QStringLiteral("first"));
    const qint64 version = created->currentVersion();

    editor->bodyEdited(body(QStringLiteral("second")));
    m_clock.advance(15s);
    EXPECT_EQ(created->body(), QStringLiteral("second")) << "now saved automatically as well";
    editor->bodyEdited(body(QStringLiteral("third")));
    ASSERT_TRUE(editor->save());
    EXPECT_EQ(home->templates().size(), 1u);
    EXPECT_EQ(created->body(), QStringLiteral("third"));
    EXPECT_EQ(created->currentVersion(), version + 1);
}

TEST_F(TemplateEditorModelTest, AKeywordAnotherTemplateHoldsIsNotErasedByAutomaticSaves) {
    auto work = collection(QStringLiteral("Work"));
    auto first = stored(work, QStringLiteral("First"), QStringLiteral("sig"));
    auto second = stored(work, QStringLiteral("Second"), QStringLiteral("sig"));
    store().fetchCategories();
    auto editor = open(TemplateEditorMode::edit(second));
    EXPECT_TRUE(editor->header().isSnippetDuplicate()) << "flagged right after loading";

    editor->bodyEdited(body(QStringLiteral("edited")));
    m_clock.advance(15s);
    EXPECT_EQ(second->body(), QStringLiteral("edited"));
    EXPECT_EQ(second->snippetKeyword(), QStringLiteral("sig"));

    // A duplicate typed over a free keyword keeps the stored one too, through the last write.
    auto third = stored(work, QStringLiteral("Third"), QStringLiteral("own"));
    store().fetchCategories();
    auto other = open(TemplateEditorMode::edit(third));
    other->header().setSnippetKeyword(QStringLiteral("sig"));
    EXPECT_TRUE(other->header().isSnippetDuplicate());
    EXPECT_TRUE(other->flush());
    EXPECT_EQ(third->snippetKeyword(), QStringLiteral("own"));

    // The explicit save stores what was typed.
    other->header().setSnippetKeyword(QStringLiteral("sig"));
    ASSERT_TRUE(other->save());
    EXPECT_EQ(third->snippetKeyword(), QStringLiteral("sig"));
    (void)first;
}

TEST_F(TemplateEditorModelTest, TheLastWriteSavesADirtyEditorAndKeepsTextWithoutATitle) {
    auto work = collection(QStringLiteral("Work"));
    auto item = stored(work, QStringLiteral("Greeting"));
    {
        auto editor = open(TemplateEditorMode::edit(item));
        editor->bodyEdited(body(QStringLiteral("flushed")));
        EXPECT_TRUE(editor->flush());
        EXPECT_EQ(item->body(), QStringLiteral("flushed"));
        EXPECT_FALSE(editor->state().isAutosaveScheduled());
        EXPECT_TRUE(m_log.contains(QStringLiteral("Flushed dirty editor on disappear")));
    }
    {
        // An emptied title does not cost the body: it is kept under the stored title.
        auto editor = open(TemplateEditorMode::edit(item));
        editor->header().setTitle(QString());
        editor->bodyEdited(body(QStringLiteral("not lost")));
        EXPECT_TRUE(editor->flush());
        EXPECT_EQ(item->body(), QStringLiteral("not lost"));
        EXPECT_EQ(item->title(), QStringLiteral("Greeting"));
    }
    {
        // A new template with neither title nor text leaves nothing behind.
        auto editor = open(TemplateEditorMode::create(work));
        editor->header().setSnippetKeyword(QStringLiteral("kw"));
        EXPECT_TRUE(editor->flush());
        EXPECT_TRUE(editor->mode().isCreate());
        EXPECT_TRUE(m_log.contains(QStringLiteral("Skipped onDisappear flush — empty title")));
    }
    {
        // A new template with a title is kept rather than dropped.
        auto editor = open(TemplateEditorMode::create(work));
        editor->header().setTitle(QStringLiteral("Unsaved new"));
        editor->bodyEdited(body(QStringLiteral("draft")));
        EXPECT_TRUE(editor->flush());
        ASSERT_FALSE(editor->mode().isCreate());
        EXPECT_EQ(editor->mode().item->body(), QStringLiteral("draft"));
    }
}

TEST_F(TemplateEditorModelTest, TheEngineExportIsWhatTheExplicitSaveStores) {
    auto item = stored(collection(QStringLiteral("Work")), QStringLiteral("Greeting"));
    auto editor = open(TemplateEditorMode::edit(item));
    editor->setBodyExporter([](const TemplateContent& stored) {
        TemplateContent out = stored;
        // The RTF of an emptied document: the library stores its plain form.
        out.richBody = QByteArray("{\\rtf1 }");
        return out;
    });
    editor->bodyEdited(body(QString()));
    ASSERT_TRUE(editor->save());
    EXPECT_EQ(item->body(), QString()) << "an emptied body is saved as empty";
    EXPECT_EQ(item->richBody(), QByteArray("{\\rtf1 }"));
}

} // namespace
