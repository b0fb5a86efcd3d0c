// The template editor's choice of engine, offscreen on the virtual clock over a scripted editor
// page: the preference picks the web editor or the native pane, the page is prewarmed a moment
// after the layer is built, the web editor's edits reach the same model and are saved, a page that
// fails gives way to the native pane with the body intact, and native edits are not hidden behind
// the web editor's stale forms of the body.
#include "EditorTestSupport.h"

#include "editor/core/EditorContext.h"
#include "editor/core/RichTextCodec.h"
#include "editor/extensions/LinkExtension.h"
#include "editor/extensions/TableExtension.h"
#include "editor/extensions/TableModel.h"
#include "editor/view/WickTextView.h"
#include "platform/text/MemoryTextStorage.h"
#include "settings/Preferences.h"
#include "ui/editor/NativeTemplatePane.h"
#include "ui/editor/TemplateEditorLayer.h"
#include "webeditor/core/FakeEditorPage.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorLifecycle.h"
#include "webeditor/view/WebRichTextEditor.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPushButton>
#include <QWidget>

using namespace penwick;
using namespace std::chrono_literals;

namespace {

class TemplateEditorEngineTest : public test::EditorLayerTest {
protected:
    void pageEdits(const QString& text) {
        m_page->post(QStringLiteral("contentChanged"),
                     QJsonObject{{"text", text}, {"html", "<p>" + text + "</p>"}});
    }
};

TEST_F(TemplateEditorEngineTest, ByDefaultTheWebEditorIsPrewarmedAndItsEditsAreSaved) {
    makeLayer();
    EXPECT_FALSE(m_page) << "the window's first frame does not wait for the engine";
    m_clock.advance(WebEditorLifecycle::DefaultPrewarmDelay);
    ASSERT_TRUE(m_page) << "the page starts loading with the layer, before any editor opens";
    EXPECT_EQ(m_page->loads, 1);

    ASSERT_TRUE(m_layer->openTemplate(m_item->persistentModelID()));
    ASSERT_TRUE(editor().webEditor());
    EXPECT_EQ(editor().nativePane(), nullptr);
    m_page->ready();
    EXPECT_TRUE(m_page->take().join('\n').contains(QStringLiteral("Body of Letter")));

    pageEdits(QStringLiteral("Body of Letter, edited on the page"));
    EXPECT_TRUE(editor().model().state().isDirty());
    m_clock.advance(15s);
    EXPECT_EQ(m_item->body(), QStringLiteral("Body of Letter, edited on the page"));
    EXPECT_TRUE(m_item->richBody().has_value()) << "the rich body follows the page's HTML";
    EXPECT_EQ(m_page->loads, 1) << "one page for the process";
}

TEST_F(TemplateEditorEngineTest, WithThePreferenceOffTheNativePaneIsUsed) {
    m_defaults.setValue(PreferenceKeys::useWebTemplateEditor.toString(), false);
    makeLayer();
    m_clock.advance(WebEditorLifecycle::DefaultPrewarmDelay * 4);
    EXPECT_EQ(m_hostAsked, 0) << "no page is started for an editor that will not use it";
    ASSERT_TRUE(m_layer->openTemplate(m_item->persistentModelID()));
    EXPECT_EQ(editor().webEditor(), nullptr);
    ASSERT_TRUE(editor().nativePane());
    EXPECT_EQ(editor().pane().textView().storage().string(), QStringLiteral("Body of Letter"));
}

TEST_F(TemplateEditorEngineTest, APageThatFailsGivesWayToTheNativePaneWithTheBody) {
    makeLayer();
    ASSERT_TRUE(m_layer->openTemplate(m_item->persistentModelID()));
    m_page->failLoad(QStringLiteral("The GPU process could not start"));
    auto* standard = editor().findChild<QPushButton*>(QStringLiteral("editor_error_native"));
    ASSERT_TRUE(standard);
    standard->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor().webEditor(), nullptr);
    ASSERT_TRUE(editor().nativePane());
    TextStorage& storage = editor().pane().textView().storage();
    EXPECT_EQ(storage.string(), QStringLiteral("Body of Letter"));

    storage.replace({storage.length(), 0}, QStringLiteral(" and more"));
    ASSERT_TRUE(editor().model().save());
    EXPECT_EQ(m_item->body(), QStringLiteral("Body of Letter and more"));
}

TEST_F(TemplateEditorEngineTest, NativeEditsAreWhatTheWebEditorShowsNext) {
    // A body last written by the web editor carries its JSON and HTML, which the page mounts
    // before anything else.
    makeLayer();
    ASSERT_TRUE(m_layer->openTemplate(m_item->persistentModelID()));
    m_page->ready();
    pageEdits(QStringLiteral("Written on the page"));
    ASSERT_TRUE(editor().model().save());
    ASSERT_TRUE(m_item->richBodyHTML().has_value());

    m_defaults.setValue(PreferenceKeys::useWebTemplateEditor.toString(), false);
    ASSERT_TRUE(m_layer->openTemplate(m_item->persistentModelID()));
    ASSERT_TRUE(editor().nativePane());
    // Saved without an edit, the web editor's forms stay.
    ASSERT_TRUE(editor().model().save());
    EXPECT_TRUE(m_item->richBodyHTML().has_value());
    TextStorage& storage = editor().pane().textView().storage();
    storage.replace({storage.length(), 0}, QStringLiteral(", then natively"));
    ASSERT_TRUE(editor().model().save());
    EXPECT_FALSE(m_item->richBodyHTML().has_value());
    EXPECT_FALSE(m_item->richBodyJSON().has_value());

    m_defaults.remove(PreferenceKeys::useWebTemplateEditor.toString());
    ASSERT_TRUE(m_layer->openTemplate(m_item->persistentModelID()));
    ASSERT_TRUE(editor().webEditor());
    m_page->take();
    m_page->ready();
    EXPECT_TRUE(m_page->take().join('\n').contains(QStringLiteral("then natively")));
}

// The web editor cannot hold the native editor's tables: a template with one opens in the native
// pane, whatever the preference, and keeps its table through an edit and a save.
TEST_F(TemplateEditorEngineTest, ATemplateWithATableOpensInTheEngineThatHoldsIt) {
    TableModel table;
    table.columns = {TableModel::Column::titled("Item"), TableModel::Column::titled("Price")};
    table.rows = {{TableModel::Cell::withText("Tea"), TableModel::Cell::withText("3")}};
    AttributedText body("Prices\n", EditorContext::defaultTypingAttributes());
    body.append(AttributedText(
        QString(AttachmentCharacter),
        {{TextKey::Attachment, QVariant::fromValue(TableExtension::attachmentFor(table))}}));
    PlatformRichTextCodec codec;
    TemplateContent content;
    content.body = QStringLiteral("Prices\n");
    content.richBody = codec.writeRtfd(body);
    ASSERT_TRUE(content.richBody);
    auto item = store()
                    .addTemplate(store().categories().front(), QStringLiteral("Price list"),
                                 content, std::nullopt)
                    .record;
    store().fetchCategories();
    const auto holdsTable = [&](const std::optional<QByteArray>& rich) {
        const auto text = rich ? codec.readAny(*rich) : std::nullopt;
        return text && text->string().contains(AttachmentCharacter) &&
               TableExtension::tableAt(MemoryTextStorage(*text),
                                       text->string().indexOf(AttachmentCharacter))
                   .has_value();
    };

    makeLayer();
    ASSERT_TRUE(m_layer->openTemplate(item->persistentModelID()));
    EXPECT_EQ(editor().webEditor(), nullptr) << "the web editor would drop the table";
    ASSERT_TRUE(editor().nativePane());
    TextStorage& storage = editor().pane().textView().storage();
    EXPECT_TRUE(storage.string().contains(AttachmentCharacter));
    storage.replace({0, 0}, QStringLiteral("Our "));
    ASSERT_TRUE(editor().model().save());
    EXPECT_TRUE(item->body().startsWith(QStringLiteral("Our Prices")));
    EXPECT_TRUE(holdsTable(item->richBody())) << "the table was lost on the way";

    // A template without one still opens in the web editor.
    ASSERT_TRUE(m_layer->openTemplate(m_item->persistentModelID()));
    EXPECT_TRUE(editor().webEditor());
}

TEST_F(TemplateEditorEngineTest, BothEnginesStoreOnePlainBodyForOneDocument) {
    // The signature: bold, a two-item list and a link line.
    const QString expected = QStringLiteral(
        "Best regards, Ann\n• first point\n• second point\nSee https://example.com/");
    makeLayer();
    ASSERT_TRUE(m_layer->openTemplate(m_item->persistentModelID()));
    m_page->ready();
    m_page->post(QStringLiteral("contentChanged"),
                 QJsonObject{{"html", "<p>Best regards, <strong>Ann</strong></p><ul><li><p>first "
                                      "point</p></li><li><p>second point</p></li></ul><p>See <a "
                                      "href=\"https://example.com/\">https://example.com/</a></p>"},
                             {"text", "Best regards, Ann\n\n\n\n\nfirst point\n\n\n\nsecond "
                                      "point\n\nSee https://example.com/"},
                             {"json", QJsonObject{{"type", "doc"}}}});
    m_clock.advance(1s);
    EXPECT_EQ(editor().model().state().charCount(), 71) << "the footer counts what is shown";
    ASSERT_TRUE(editor().model().save());
    EXPECT_EQ(m_item->body(), expected);
    EXPECT_EQ(m_item->charCount(), 71);

    // The same document typed in the native editor, over a template an import left with its
    // original rich body.
    TemplateContent imported;
    imported.body = QStringLiteral("Imported");
    imported.richBody = imported.richBodyOriginal = QByteArray("{\\rtf1 Imported}");
    auto other =
        store().addTemplate(m_item->category(), QStringLiteral("Imported"), imported).record;
    m_defaults.setValue(PreferenceKeys::useWebTemplateEditor.toString(), false);
    ASSERT_TRUE(m_layer->openTemplate(other->persistentModelID()));
    ASSERT_TRUE(editor().nativePane());
    EditorContext& context = editor().nativePane()->context();
    TextStorage& storage = editor().pane().textView().storage();
    storage.replace(storage.attributedText().fullRange(),
                    QStringLiteral("Best regards, Ann\nfirst point\nsecond point\nSee "));
    const auto select = [&](const QString& words) {
        storage.setSelectedRange({storage.string().indexOf(words), words.size()});
    };
    select(QStringLiteral("Ann"));
    ASSERT_TRUE(context.executeCommand(QStringLiteral("toggleBold")));
    select(QStringLiteral("first point\nsecond point"));
    ASSERT_TRUE(context.executeCommand(QStringLiteral("toggleBulletList")));
    storage.setSelectedRange({storage.length(), 0});
    ASSERT_TRUE(
        LinkExtension::insertLink(QStringLiteral("https://example.com/"), {}, context).isValid());
    m_clock.advance(1s);
    EXPECT_EQ(editor().model().state().charCount(), 71);
    ASSERT_TRUE(editor().model().save());
    EXPECT_EQ(other->body(), expected);
    EXPECT_EQ(other->charCount(), 71);
    EXPECT_FALSE(other->richBodyOriginal()) << "the import's rich body no longer describes it";
}

} // namespace
