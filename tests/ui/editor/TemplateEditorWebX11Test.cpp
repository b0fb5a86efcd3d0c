// The web editor where the user meets it: the library in a window with the editor layer over it,
// the process's shared web host asked for (and so prewarmed) when the layer is built, as the
// program does, and the page ready before any editor opens. A template opened from its card must
// show its text on the screen (the X server's pixels, not a rendering of the widgets), take the
// keys typed into it, show them, and save them; a second editor shows the same page again.
// Screenshots are written beside the test for a look.

#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "support/LibraryFileSuite.h"
#include "support/X11Pointer.h"
#include "support/X11TestUtil.h"
#include "templates/TemplateStore.h"
#include "ui/editor/TemplateEditorLayer.h"
#include "ui/templates/LibraryGridView.h"
#include "ui/templates/LibraryPainters.h"
#include "ui/templates/TemplateGridPage.h"
#include "ui/templates/TemplatesScreen.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorLifecycle.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/engine/WebEditorScheme.h"
#include "webeditor/engine/WebEnginePlugin.h"
#include "webeditor/view/WebEditorAssembly.h"
#include "webeditor/view/WebRichTextEditor.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>
#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::clickAt;
using penwick::test::clickOn;
using penwick::test::waitUntil;
using penwick::test::xdotool;

namespace {

// The scheme must be known before the test main makes the application object, as in main().
const bool schemeRegistered = (registerWebEditorScheme(), true);

// What the X server shows of `widget` now: the screen's pixels, which a view that never reaches
// the screen leaves blank however well its page renders off screen.
QImage onScreen(QWidget* widget) {
    const QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
    return widget->screen()
        ->grabWindow(widget->window()->winId(), origin.x(), origin.y(), widget->width(),
                     widget->height())
        .toImage();
}

// Pixels dark enough to be text on the page's white.
int inkIn(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 110)
                ++ink;
        }
    }
    return ink;
}

class TemplateEditorWebX11Test : public test::LibraryFileSuite {
protected:
    TemplateEditorWebX11Test() : LibraryFileSuite(QStringLiteral(PENWICK_EDITOR_SHOTS)) {}

    void SetUp() override {
        ASSERT_TRUE(schemeRegistered);
        LibraryFileSuite::SetUp();
    }
    void closeWindows() override { m_layer.reset(); }

    // The library screen in a window with the editor layer over it, as the main window has;
    // the preference is left unset, so the layer takes the web editor and its page is prewarmed
    // while the window shows.
    TemplatesScreen& show() {
        newLibraryWindow(m_scheduler);
        showWindow();
        m_web.setWindowVisible(true);
        m_layer = std::make_unique<TemplateEditorLayer>(
            TemplateEditorLayer::Services{[this] { return m_store; }, &m_scheduler,
                                          &SystemClock::instance(), &m_defaults,
                                          [this] { return m_web.host(); },
                                          [this](bool wanted) { m_web.setEditorsWanted(wanted); }},
            m_window.get());
        QObject::connect(m_screen, &TemplatesScreen::openTemplate, m_layer.get(),
                         [this](const PersistentIdentifier& id) { m_layer->openTemplate(id); });
        return *m_screen;
    }

    // Opens the first card of "Greetings" with its Edit pill and waits for the page to mount it.
    TemplateEditorView* openFirstGreeting(TemplatesScreen& screen) {
        m_store->setSelectedCategory(named(QStringLiteral("Greetings")));
        EXPECT_TRUE(waitUntil([&] { return screen.templateGrid() != nullptr; }));
        if (!screen.templateGrid())
            return nullptr;
        LibraryGridView* grid = screen.templateGrid()->grid();
        EXPECT_TRUE(waitUntil([&] { return grid->isVisible() && grid->itemRect(0).isValid(); }));
        const QRect card = grid->itemRect(0);
        clickAt(grid->viewport()->mapToGlobal(card.center()));
        waitUntil([] { return false; }, 300);
        clickAt(grid->viewport()->mapToGlobal(
            card.topLeft() + LibraryPainters::cardEditButton(card.size()).center().toPoint()));
        EXPECT_TRUE(waitUntil([&] { return m_layer->editor() != nullptr; }));
        TemplateEditorView* editor = m_layer->editor();
        if (!editor || !editor->webEditor())
            return editor;
        EXPECT_TRUE(waitUntil([&] { return editor->webEditorState()->isReady(); }, 30000));
        EXPECT_TRUE(waitUntil([&] { return editor->webEditor()->coordinator().hasMounted(); }));
        return editor;
    }

    void shot(const QString& name) {
        m_window->screen()
            ->grabWindow(m_window->winId())
            .save(shotsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    QtScheduler m_scheduler;
    // As the shell keeps them: outlive the window and the layer.
    WebEnginePlugin m_engine;
    WebEditorLifecycle m_web{[this] { return WebEditorAssembly::makeHost(m_scheduler, &m_engine); },
                             m_scheduler};
    std::unique_ptr<TemplateEditorLayer> m_layer;
};

TEST_F(TemplateEditorWebX11Test, APrewarmedPageShowsTakesTypingAndSavesInTheEditorWindow) {
    TemplatesScreen& screen = show();
    ASSERT_TRUE(waitUntil([&] { return m_web.currentHost() != nullptr; }))
        << "the web host is prewarmed for the layer";
    WebEditorHost* host = m_web.currentHost();
    // The page is ready while the user is still in the library, as in the program.
    ASSERT_TRUE(waitUntil([&] { return host->bundleReady(); }, 30000));

    TemplateEditorView* editor = openFirstGreeting(screen);
    ASSERT_TRUE(editor);
    WebRichTextEditor* web = editor->webEditor();
    ASSERT_TRUE(web) << "the web editor is the default";
    auto* view = web->findChild<QWebEngineView*>();
    ASSERT_TRUE(view);
    const auto item = editor->model().mode().item;
    ASSERT_TRUE(item);
    const QString before = item->body();

    int shown = 0;
    EXPECT_TRUE(waitUntil([&] { return (shown = inkIn(onScreen(view))) > 300; }, 10000))
        << "the template's text is not on the screen (" << shown << " dark pixels)";
    shot(QStringLiteral("web-editor-opened"));

    // A click in the empty part of the editor area puts the caret in the document, as a user
    // starts to write.
    clickAt(view->mapToGlobal(QPoint(view->width() / 2, view->height() - 40)));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
             QStringLiteral(" Typed into the page.")});
    ASSERT_TRUE(waitUntil([&] {
        return editor->model().content().body.endsWith(QStringLiteral(" Typed into the page."));
    })) << editor->model().content().body.toStdString();
    int typed = 0;
    EXPECT_TRUE(waitUntil([&] { return (typed = inkIn(onScreen(view))) > shown + 150; }, 10000))
        << "the typed text is not on the screen (" << shown << " dark pixels before, " << typed
        << " after)";
    shot(QStringLiteral("web-editor-typed"));

    auto* save = editor->findChild<QAbstractButton*>(QStringLiteral("editor_button_save"));
    ASSERT_TRUE(save);
    clickOn(save);
    ASSERT_TRUE(waitUntil([&] { return m_layer->editor() == nullptr; })) << "Save closes";
    EXPECT_EQ(item->body(), before + QStringLiteral(" Typed into the page."));

    // The page moves on to the next editor and shows there too, with the saved edit.
    editor = openFirstGreeting(screen);
    ASSERT_TRUE(editor && editor->webEditor());
    view = editor->webEditor()->findChild<QWebEngineView*>();
    ASSERT_TRUE(view);
    int again = 0;
    EXPECT_TRUE(waitUntil([&] { return (again = inkIn(onScreen(view))) > shown + 150; }, 10000))
        << "the second editor shows " << again << " dark pixels";
    shot(QStringLiteral("web-editor-reopened"));
}

} // namespace
