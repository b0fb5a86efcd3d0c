// The style editor's state: one editor per sample, made once and torn down with its sample.

#include "StylesTestSupport.h"

#include "editor/core/EditorContext.h"
#include "editor/core/ExtensionCatalogue.h"
#include "editor/features/EditorState.h"
#include "styles/StyleEditorState.h"

#include <QSignalSpy>

using namespace penwick;
using namespace penwick::test;

namespace {

class StyleEditorStateTest : public StylesTest {
protected:
    ExtensionCatalogue catalogue = ExtensionCatalogue::withCoreExtensions();
    StyleEditorState editors{catalogue, m_clock};
};

TEST_F(StyleEditorStateTest, EachSampleGetsOneEditorNamedByItsFirstPosition) {
    auto store = makeStore();
    auto style = store->createStyle(QStringLiteral("Support"), {});
    auto first = store->addSample(style, AttributedText(QStringLiteral("one"))).sample;
    auto second = store->addSample(style, AttributedText(QStringLiteral("two"))).sample;
    editors.load(*style);
    EXPECT_EQ(editors.nameDraft(), "Support");

    QSignalSpy contexts(&editors, &StyleEditorState::editorContextsChanged);
    auto context = editors.editorContext(*first, 1);
    EXPECT_EQ(editors.editorContext(*first, 5), context);
    EXPECT_EQ(contexts.count(), 1);
    EXPECT_EQ(context->textViewAccessibilityIdentifier(), "style_editor_sample_1_editor");
    EXPECT_EQ(context->textViewAccessibilityLabel(), "Sample 1 text");
    EXPECT_EQ(context->textViewBackgroundColor().alpha(), 0);
    EXPECT_EQ(editors.editorContext(*second, 2)->textViewAccessibilityLabel(), "Sample 2 text");
    auto state = editors.editorState(*first);
    EXPECT_EQ(editors.editorState(*first), state);
    EXPECT_FALSE(state->isDirty());

    // A sample deleted elsewhere loses its editor on the next load; the other keeps its own.
    store->deleteSample(first);
    editors.load(*style);
    EXPECT_FALSE(editors.editorContexts().contains(first->persistentModelID()));
    EXPECT_FALSE(editors.editorStates().contains(first->persistentModelID()));
    EXPECT_TRUE(editors.editorContexts().contains(second->persistentModelID()));

    // Another style: every editor goes.
    auto other = store->createStyle(QStringLiteral("Other"), {});
    editors.load(*other);
    EXPECT_EQ(editors.nameDraft(), "Other");
    EXPECT_TRUE(editors.editorContexts().isEmpty());
}

TEST_F(StyleEditorStateTest, RemovingAndResettingAnnounceBothMaps) {
    QSignalSpy contexts(&editors, &StyleEditorState::editorContextsChanged);
    QSignalSpy states(&editors, &StyleEditorState::editorStatesChanged);
    editors.removeEditor(PersistentIdentifier{});
    EXPECT_EQ(contexts.count(), 1);
    EXPECT_EQ(states.count(), 1);
    editors.setNameDraft(QStringLiteral("Draft"));
    editors.reset();
    EXPECT_TRUE(editors.nameDraft().isEmpty());
    EXPECT_TRUE(editors.editorContexts().isEmpty());
    EXPECT_EQ(contexts.count(), 2);
}

// An edit that emptied a sample used to be dropped, so its old text came back.
TEST_F(StyleEditorStateTest, AnEmptiedSampleIsWritten) {
    auto store = makeStore();
    auto style = store->createStyle(QStringLiteral("Support"), {});
    auto sample = store->addSample(style, AttributedText(QStringLiteral("old text"))).sample;
    const qint64 version = style->syncVersion();
    EXPECT_EQ(StyleEditorState::sampleEdited(*store, sample, QByteArray()), StyleChange::saved);
    EXPECT_TRUE(sample->bodyData().isEmpty());
    EXPECT_EQ(style->syncVersion(), version + 1);
    ModelContext fresh(*m_container);
    const auto stored = fresh.fetch<StyleSample>();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored.front()->attributedText().isEmpty());
    EXPECT_EQ(StyleEditorState::sampleEdited(*store, sample, QByteArray()), StyleChange::unchanged);
}

} // namespace
