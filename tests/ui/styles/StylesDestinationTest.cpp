// The styles destination as the main window builds it: "New Style" starts a collection with its
// layer over the window, and the style editor's Add sample closes the editor, collects for that
// style and, once cancelled, opens the editor on the same style again.

#include "ui/styles/StylesDestination.h"
#include "editor/core/RichTextCodec.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "model/Style.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "styles/StylesAssembly.h"
#include "support/LogCapture.h"
#include "templates/TemplatesAssembly.h"
#include "ui/styles/StyleCollectionLayer.h"
#include "ui/styles/StyleEditorModel.h"
#include "ui/styles/StyleEditorView.h"
#include "ui/styles/StylesScreen.h"
#include "ui/styles/StylesScreenModel.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace penwick::test {
namespace {

class StylesDestinationTest : public ::testing::Test {
protected:
    StylesDestinationTest() {
        host.resize(1000, 700);
        destination = new StylesDestination(
            {&manager,
             [this] { return &host; },
             [this] {
                 StyleSampleCollectorCoordinator::Collaborators c;
                 c.frontmost = &frontmost;
                 c.makePanel = [this](StyleSampleCollectorState&) {
                     ++panels;
                     return std::unique_ptr<StyleCollectorPanel>();
                 };
                 return c;
             },
             std::make_shared<const EditorCollaborators>(EditorCollaborators{
                 scheduler, scheduler, std::make_shared<PlatformRichTextCodec>()}),
             {}},
            &host);
        host.show();
    }
    ~StylesDestinationTest() override {
        delete destination;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    TemplatesAssembly templates{scheduler, defaults, notifications};
    StylesAssembly styles{scheduler, defaults, notifications};
    WorkspaceManager manager{{std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                               ModelConfiguration::inMemory()),
                              false},
                             styles.storeFactory(templates.storeFactory()),
                             defaults};
    InMemoryFrontmostApplication frontmost;
    QWidget host;
    StylesDestination* destination = nullptr;
    int panels = 0;
};

TEST_F(StylesDestinationTest, NewStyleCollectsUnderALayerOverTheWindow) {
    ASSERT_NE(destination->screen(), nullptr);
    destination->screen()->model().createStyle();
    ASSERT_TRUE(destination->collection()->isCollecting());
    EXPECT_EQ(panels, 1);
    StyleCollectionLayer* layer = destination->collectionLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->parentWidget(), &host);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->geometry(), host.rect());
    layer->cancelButton()->click();
    EXPECT_FALSE(destination->collection()->isCollecting());
    EXPECT_FALSE(layer->isVisible());
    flush();
}

TEST_F(StylesDestinationTest, AddSampleCollectsForTheStyleAndACancelReopensIt) {
    const auto store = StylesAssembly::currentStore(manager);
    ASSERT_NE(store, nullptr);
    auto style = store->createStyle(QStringLiteral("Mail"), {});
    store->addSample(style, AttributedText(QStringLiteral("Dear Sam,")));
    destination->openStyle(style);
    StyleEditorView* editor = destination->editor();
    ASSERT_NE(editor, nullptr);
    // Samples are edited in place in the running program.
    ASSERT_NE(editor->samplePane(0), nullptr);

    editor->addSampleButton()->click();
    EXPECT_TRUE(editor->isHidden());
    ASSERT_TRUE(destination->collection()->isCollecting());
    EXPECT_EQ(destination->collection()->collectorState()->headerTitle(), "Adding to Mail");
    flush();

    destination->collection()->cancelFromLayer();
    ASSERT_NE(destination->editor(), nullptr);
    EXPECT_TRUE(destination->editor()->isVisible());
    EXPECT_EQ(destination->editor()->model().style(), style);
    flush();
}

} // namespace
} // namespace penwick::test
