// The template editor in the web engine on a real display, over a seeded library in a store
// file: a seeded template opens in the web editor (the preference's default), text typed into the
// page and an image from the toolbar are saved with "Save", and after a restart (a new store over
// the same file) the template opens again in the page with the edit. A screenshot of the web
// editor is written beside the test.
#include "editor/view/LinkPopoverView.h"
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
#include "support/X11TestUtil.h"
#include "templates/TemplateStore.h"
#include "ui/editor/TemplateEditorLayer.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/engine/WebEditorScheme.h"
#include "webeditor/engine/WebEngineEditorPage.h"
#include "webeditor/engine/WebEnginePlugin.h"
#include "webeditor/view/WebEditorAssembly.h"
#include "webeditor/view/WebEditorToolbar.h"
#include "webeditor/view/WebRichTextEditor.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::waitUntil;
using penwick::test::xdotool;

namespace {

// The module the program opens on first use, linked in here.
WebEnginePlugin engine;

// The scheme must be known before the test main makes the application object.
const bool schemeRegistered = (registerWebEditorScheme(), true);

QString pageText(WebEditorHost& host) {
    auto* page = qobject_cast<WebEngineEditorPage*>(host.page());
    QString text;
    bool done = false;
    page->webView()->page()->runJavaScript(
        QStringLiteral("document.querySelector('.tiptap').innerText"), [&](const QVariant& value) {
            text = value.toString();
            done = true;
        });
    waitUntil([&] { return done; }, 10000);
    return text;
}

QString pageHTML(WebEditorHost& host) {
    auto* page = qobject_cast<WebEngineEditorPage*>(host.page());
    QString html;
    bool done = false;
    page->webView()->page()->runJavaScript(
        QStringLiteral("document.querySelector('.tiptap').innerHTML"), [&](const QVariant& value) {
            html = value.toString();
            done = true;
        });
    waitUntil([&] { return done; }, 10000);
    return html;
}

// Whether the page's editable area holds the focus: the focus request reaches the page as a script
// some time after the widget takes the focus, and keys sent before it would miss the document.
bool pageEditorFocused(WebEditorHost& host) {
    auto* page = qobject_cast<WebEngineEditorPage*>(host.page());
    bool focused = false;
    bool done = false;
    page->webView()->page()->runJavaScript(
        QStringLiteral("document.activeElement === document.querySelector('.tiptap')"),
        [&](const QVariant& value) {
            focused = value.toBool();
            done = true;
        });
    waitUntil([&] { return done; }, 10000);
    return focused;
}

class TemplateEditorWebTest : public test::LibraryFileSuite {
protected:
    TemplateEditorWebTest() : LibraryFileSuite(QStringLiteral(PENWICK_EDITOR_SHOTS)) {}

    static inline std::unique_ptr<WebEditorHost> host;

    static void SetUpTestSuite() { ASSERT_TRUE(schemeRegistered); }
    static void TearDownTestSuite() { host.reset(); }

    void closeWindows() override { m_layer.reset(); }

    void show() {
        newWindow();
        m_layer = std::make_unique<TemplateEditorLayer>(
            TemplateEditorLayer::Services{
                [this] { return m_store; }, &m_scheduler, &SystemClock::instance(), &m_defaults,
                [] {
                    if (!host) {
                        host = WebEditorAssembly::makeHost(QtScheduler::main(), &engine);
                        host->prewarm();
                    }
                    return host.get();
                }},
            m_window.get());
        showWindow();
        EXPECT_TRUE(waitUntil([this] { return m_window->isActiveWindow(); }));
    }

    std::shared_ptr<Template> seeded() {
        for (const auto& category : m_store->categories()) {
            if (category->name() == QStringLiteral("Greetings") && !category->templates().empty())
                return category->templates().front();
        }
        return nullptr;
    }

    // Opens `item` in the web editor and waits for the page to show it.
    WebRichTextEditor* openInPage(const std::shared_ptr<Template>& item) {
        EXPECT_TRUE(m_layer->openTemplate(item->persistentModelID()));
        TemplateEditorView* editor = m_layer->editor();
        if (!editor || !editor->webEditor())
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return editor->webEditorState()->isReady(); }, 60000))
            << "the editor page did not become ready";
        EXPECT_TRUE(waitUntil([&] { return editor->webEditor()->coordinator().hasMounted(); }));
        return editor->webEditor();
    }

    // Opens the seeded template in the page and puts the caret at the end of its text.
    WebRichTextEditor* openWithCaretAtEnd() {
        const auto item = seeded();
        WebRichTextEditor* web = item ? openInPage(item) : nullptr;
        if (!web)
            return nullptr;
        m_window->activateWindow();
        EXPECT_TRUE(waitUntil([this] { return m_window->isActiveWindow(); }));
        web->focusEditor();
        EXPECT_TRUE(waitUntil([&] { return pageEditorFocused(*host); }));
        EXPECT_EQ(keys({"ctrl+End"}), 0);
        return web;
    }

    int keys(const QStringList& keys) {
        return xdotool(
            QStringList{"key", "--window", QString::number(m_window->winId()), "--delay", "30"} +
            keys);
    }
    int type(const QString& text) {
        return xdotool(
            {"type", "--window", QString::number(m_window->winId()), "--delay", "30", text});
    }

    QtScheduler m_scheduler;
    std::unique_ptr<TemplateEditorLayer> m_layer;
};

TEST_F(TemplateEditorWebTest, TypingAndAnImageInThePageAreSavedAndFoundAfterARestart) {
    show();
    const auto item = seeded();
    ASSERT_TRUE(item);
    const QString title = item->title();
    const QString before = item->body();
    WebRichTextEditor* web = openInPage(item);
    ASSERT_TRUE(web) << "the web engine is the default";
    TemplateEditorView& editor = *m_layer->editor();
    EXPECT_FALSE(editor.model().state().isDirty()) << "mounting is no edit";

    m_window->activateWindow();
    ASSERT_TRUE(waitUntil([this] { return m_window->isActiveWindow(); }));
    web->focusEditor();
    ASSERT_TRUE(waitUntil([&] { return web->focusProxy() && web->focusProxy()->hasFocus(); }));
    ASSERT_TRUE(waitUntil([&] { return pageEditorFocused(*host); }));
    ASSERT_EQ(keys({"ctrl+End"}), 0);
    ASSERT_EQ(type(QStringLiteral(" Typed on the page.")), 0);
    ASSERT_TRUE(waitUntil([&] {
        return editor.model().content().body.contains(QStringLiteral("Typed on the page."));
    })) << editor.model().content().body.toStdString();
    EXPECT_TRUE(editor.model().state().isDirty());

    // An image from the toolbar goes into the page as a data URL of its real type.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString picture = m_dir.filePath(QStringLiteral("picture.jpg"));
    ASSERT_TRUE(image.save(picture, "PNG"));
    editor.chooseWebImageFile = [picture] { return std::optional<QString>(picture); };
    auto* toolbar = editor.findChild<WebEditorToolbar*>();
    ToolbarIconButton* imageButton =
        toolbar ? toolbar->button(QStringLiteral("editor_toolbar_insert_image")) : nullptr;
    if (imageButton) {
        imageButton->activate();
        EXPECT_TRUE(waitUntil([&] {
            return editor.model().content().richBodyHTML.value_or(QString()).contains(
                QStringLiteral("data:image/png;base64,"));
        })) << editor.model().content().richBodyHTML.value_or(QString()).toStdString();
    } else {
        ADD_FAILURE() << "no image button on the web toolbar";
    }
    waitUntil([] { return false; }, 400);
    QDir().mkpath(QStringLiteral(PENWICK_EDITOR_SHOTS));
    m_window->grab().save(QStringLiteral(PENWICK_EDITOR_SHOTS) + QStringLiteral("/web-editor.png"));

    auto* save = editor.findChild<QAbstractButton*>(QStringLiteral("editor_button_save"));
    ASSERT_TRUE(save);
    save->click();
    ASSERT_TRUE(waitUntil([&] { return m_layer->editor() == nullptr; })) << "Save closes";

    close();
    open();
    show();
    std::shared_ptr<Template> reloaded;
    for (const auto& category : m_store->categories()) {
        for (const auto& candidate : category->templates()) {
            if (candidate->title() == title)
                reloaded = candidate;
        }
    }
    ASSERT_TRUE(reloaded);
    EXPECT_TRUE(reloaded->body().startsWith(before.trimmed().left(10)));
    EXPECT_TRUE(reloaded->body().contains(QStringLiteral("Typed on the page.")))
        << reloaded->body().toStdString();
    EXPECT_TRUE(reloaded->richBodyHTML().value_or(QString()).contains(
        QStringLiteral("data:image/png;base64,")));
    ASSERT_TRUE(openInPage(reloaded));
    EXPECT_TRUE(waitUntil(
        [&] { return pageText(*host).contains(QStringLiteral("Typed on the page.")); }, 10000))
        << pageText(*host).toStdString();
}

TEST_F(TemplateEditorWebTest, EscapeInThePageRunsTheEditorsClose) {
    show();
    ASSERT_TRUE(openWithCaretAtEnd());
    ASSERT_EQ(keys({"Escape"}), 0);
    EXPECT_TRUE(waitUntil([&] { return m_layer->editor() == nullptr; }))
        << "a clean editor closes on Escape typed in its text";

    WebRichTextEditor* web = openWithCaretAtEnd();
    ASSERT_TRUE(web);
    TemplateEditorView& editor = *m_layer->editor();
    ASSERT_EQ(type(QStringLiteral(" more")), 0);
    ASSERT_TRUE(waitUntil([&] { return editor.model().state().isDirty(); }));
    ASSERT_EQ(keys({"Escape"}), 0);
    ASSERT_TRUE(waitUntil([&] { return editor.confirmation() != nullptr; }))
        << "a dirty editor asks before it closes";
    EXPECT_EQ(m_layer->editor(), &editor);
    editor.confirmation()->reject();
}

TEST_F(TemplateEditorWebTest, TheLinkButtonOpensTheEntryAndTheLinkLandsInThePage) {
    show();
    WebRichTextEditor* web = openWithCaretAtEnd();
    ASSERT_TRUE(web);
    TemplateEditorView& editor = *m_layer->editor();
    ASSERT_EQ(type(QStringLiteral(" Docs")), 0);
    ASSERT_EQ(keys({"shift+ctrl+Left"}), 0);
    auto* toolbar = editor.findChild<WebEditorToolbar*>();
    ToolbarIconButton* link =
        toolbar ? toolbar->button(QStringLiteral("editor_toolbar_insert_link")) : nullptr;
    ASSERT_TRUE(link);
    link->activate();
    LinkPopoverView* entry = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        entry = editor.webLinkEntry();
        return entry && entry->isVisible();
    })) << "the page's request shows the link entry";
    EXPECT_EQ(entry->displayField()->text(), QStringLiteral("Docs"));
    ASSERT_TRUE(waitUntil([&] { return entry->urlField()->hasFocus(); }));
    ASSERT_EQ(type(QStringLiteral("example.com/docs")), 0);
    // The whole screen, the entry's own window with it.
    QDir().mkpath(QStringLiteral(PENWICK_EDITOR_SHOTS));
    m_window->screen()->grabWindow(0).save(QStringLiteral(PENWICK_EDITOR_SHOTS) +
                                           QStringLiteral("/web-link-entry.png"));
    ASSERT_EQ(keys({"Return"}), 0);
    EXPECT_TRUE(waitUntil([&] { return !entry->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] {
        return pageHTML(*host).contains(QStringLiteral("href=\"https://example.com/docs\""));
    })) << pageHTML(*host).toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return editor.model().content().richBodyHTML.value_or(QString()).contains(
            QStringLiteral("https://example.com/docs"));
    }));
}

} // namespace
