// The main window's template editor layer, offscreen on the virtual clock: asking for another
// template while one is open writes the first before the second opens (and refuses while that
// write fails), a change of workspace writes an open new template before closing, and the native
// pane saves an emptied body as empty.
#include "EditorTestSupport.h"

#include "editor/view/WickTextView.h"
#include "ui/editor/NativeTemplatePane.h"
#include "ui/editor/TemplateEditorLayer.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

using namespace penwick;
using namespace std::chrono_literals;

namespace {

class TemplateEditorLayerTest : public test::EditorTest {
protected:
    TemplateEditorLayerTest() {
        m_host.resize(1000, 700);
        m_layer = std::make_unique<TemplateEditorLayer>(
            TemplateEditorLayer::Services{[this] { return m_store; }, &m_clock, &m_clock,
                                          &m_defaults},
            &m_host);
    }
    ~TemplateEditorLayerTest() override { m_layer.reset(); }

    // What the user's typing does: an edit of the live document.
    void type(const QString& text) {
        TextStorage& storage = m_layer->editor()->pane().textView().storage();
        storage.replace({storage.length(), 0}, text);
    }

    QWidget m_host;
    std::unique_ptr<TemplateEditorLayer> m_layer;
};

TEST_F(TemplateEditorLayerTest, OpeningAnotherTemplateWritesTheFirstBeforeTheSecondOpens) {
    auto work = collection(QStringLiteral("Work"));
    auto first = stored(work, QStringLiteral("First"));
    auto second = stored(work, QStringLiteral("Second"));
    store().fetchCategories();

    ASSERT_TRUE(m_layer->openTemplate(first->persistentModelID()));
    type(QStringLiteral(" plus"));
    ASSERT_TRUE(m_layer->openTemplate(second->persistentModelID()));
    EXPECT_EQ(first->body(), QStringLiteral("Body of First plus"));
    ASSERT_TRUE(m_layer->editor());
    EXPECT_EQ(m_layer->editor()->model().mode().item, second);
    EXPECT_EQ(m_layer->editor()->pane().textView().storage().string(),
              QStringLiteral("Body of Second"));

    // The second editor's saves reach the second template only.
    type(QStringLiteral(" too"));
    m_clock.advance(15s);
    EXPECT_EQ(second->body(), QStringLiteral("Body of Second too"));
    EXPECT_EQ(first->body(), QStringLiteral("Body of First plus"));

    // While the open editor cannot be written it stays, showing why.
    type(QStringLiteral(" again"));
    failWrites();
    EXPECT_FALSE(m_layer->openTemplate(first->persistentModelID()));
    ASSERT_TRUE(m_layer->editor());
    EXPECT_EQ(m_layer->editor()->model().mode().item, second);
    EXPECT_EQ(m_layer->editor()->model().state().saveStatus().kind, EditorSaveStatus::Kind::error);
    allowWrites();
    EXPECT_TRUE(m_layer->openTemplate(first->persistentModelID()));
    EXPECT_EQ(second->body(), QStringLiteral("Body of Second too again"));
}

TEST_F(TemplateEditorLayerTest, AWorkspaceChangeKeepsANewTemplateInsteadOfDroppingIt) {
    auto work = collection(QStringLiteral("Work"));
    store().fetchCategories();
    ASSERT_TRUE(m_layer->createTemplate(work));
    m_layer->editor()->model().header().setTitle(QStringLiteral("Half written"));
    type(QStringLiteral("draft words"));

    m_layer->workspaceChanged();
    EXPECT_EQ(m_layer->editor(), nullptr);
    ASSERT_EQ(work->templates().size(), 1u);
    EXPECT_EQ(work->templates().front()->title(), QStringLiteral("Half written"));
    EXPECT_EQ(work->templates().front()->body(), QStringLiteral("draft words"));
}

TEST_F(TemplateEditorLayerTest, AnEmptiedBodyIsSavedAsEmptyAndStaysEmptyOnReopening) {
    auto work = collection(QStringLiteral("Work"));
    auto item = stored(work, QStringLiteral("Rich"));
    store().fetchCategories();
    ASSERT_TRUE(m_layer->openTemplate(item->persistentModelID()));
    type(QStringLiteral(" more"));
    ASSERT_TRUE(m_layer->editor()->model().save());
    ASSERT_TRUE(item->richBody().has_value()) << "the native editor stores its rich form";

    TextStorage& storage = m_layer->editor()->pane().textView().storage();
    storage.replace({0, storage.length()}, QString());
    ASSERT_TRUE(m_layer->editor()->model().save());
    EXPECT_EQ(item->body(), QString());
    EXPECT_FALSE(item->richBody().has_value());

    ASSERT_TRUE(m_layer->openTemplate(item->persistentModelID()));
    EXPECT_EQ(m_layer->editor()->pane().textView().storage().string(), QString());
}

// The program quitting with an editor open, as its Quit does (the application's event loop ends):
// nothing typed is dropped, also where the title was never given or was emptied.
TEST_F(TemplateEditorLayerTest, QuittingKeepsWhatWasTypedEvenWithoutATitle) {
    const auto quit = [] {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    };
    auto work = collection(QStringLiteral("Work"));
    auto named = stored(work, QStringLiteral("Named"));
    store().fetchCategories();

    ASSERT_TRUE(m_layer->createTemplate(work));
    type(QStringLiteral("words I never named"));
    quit();
    EXPECT_EQ(m_layer->editor(), nullptr) << "the editor is closed on the way out";
    ASSERT_EQ(work->templates().size(), 2u);
    std::shared_ptr<Template> kept;
    for (const auto& item : work->templates())
        if (item != named)
            kept = item;
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title(), QStringLiteral("Untitled Template"));
    EXPECT_EQ(kept->body(), QStringLiteral("words I never named"));
    EXPECT_TRUE(m_log.contains("placeholder title"));

    // A stored template whose title was emptied keeps its title and takes the new text.
    ASSERT_TRUE(m_layer->openTemplate(named->persistentModelID()));
    m_layer->editor()->model().header().setTitle(QString());
    type(QStringLiteral(" and more"));
    quit();
    EXPECT_EQ(named->title(), QStringLiteral("Named"));
    EXPECT_EQ(named->body(), QStringLiteral("Body of Named and more"));

    // A new template with nothing typed into it leaves nothing behind.
    ASSERT_TRUE(m_layer->createTemplate(work));
    m_layer->editor()->model().header().setTitle(QStringLiteral("   "));
    quit();
    EXPECT_EQ(work->templates().size(), 2u);
}

} // namespace
