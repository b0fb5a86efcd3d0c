// The web editor in a real Qt WebEngine under X: the page built from web/editor, the scheme, the
// bridge, the toolbar and the header, with keys typed by xdotool.
#include "editor/core/RichTextCodec.h"
#include "editor/features/EditorState.h"
#include "editor/interchange/HTMLTreeConverter.h"
#include "foundation/QtScheduler.h"
#include "support/X11TestUtil.h"
#include "webeditor/core/EditorHeaderModel.h"
#include "webeditor/core/WebEditorCoordinatorRef.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/engine/WebEditorScheme.h"
#include "webeditor/engine/WebEngineEditorPage.h"
#include "webeditor/engine/WebEnginePlugin.h"
#include "webeditor/view/EditorFooterBar.h"
#include "webeditor/view/EditorHeaderView.h"
#include "webeditor/view/WebEditorAssembly.h"
#include "webeditor/view/WebEditorToolbar.h"
#include "webeditor/view/WebRichTextEditor.h"

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace penwick {
namespace {

// The module the program opens on first use, linked in here.
WebEnginePlugin engine;

// The scheme must be known before the application object exists; the shared test main makes
// that object, so this runs during static initialisation.
const bool schemeRegistered = (registerWebEditorScheme(), true);

using test::waitUntil;
using test::xdotool;

QString fixture(const char* name) {
    QFile file(QStringLiteral(PENWICK_FIXTURES "/webeditor/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The editor screen as the app builds it: header, toolbar, web editor and footer around one
// state, one coordinator holder and the process's one host.
struct Screen {
    PlatformRichTextCodec codec;
    WebEditorState state;
    EditorState editorState{QtScheduler::main()};
    WebEditorCoordinatorRef ref;
    EditorHeaderModel header{{&editorState, {}, {}, {}, QStringLiteral(";")},
                             QStringLiteral("Title"),
                             HeaderTemplate{QStringLiteral("t1"), std::nullopt, QString()}};
    QWidget window;
    WebRichTextEditor* editor = nullptr;
    WebEditorToolbar* toolbar = nullptr;
    int saveOnly = 0;

    explicit Screen(WebEditorHost& host) {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new EditorHeaderView(header, &window));
        WebEditorToolbar::Callbacks callbacks;
        callbacks.onCommand = [this](const QString& command) {
            if (auto* c = ref.coordinator()) {
                c->exec(command);
            }
        };
        toolbar = new WebEditorToolbar(state, callbacks, false, &window);
        column->addWidget(toolbar);
        editor = new WebRichTextEditor(
            host, state, &editorState, &ref,
            WebEditorAssembly::makeCollaborators(QtScheduler::main(), codec, nullptr), &window);
        column->addWidget(editor, 1);
        column->addWidget(new EditorFooterBar(editorState, &window));
        QObject::connect(&header, &EditorHeaderModel::saveOnlyRequested, [this] { ++saveOnly; });
        window.resize(900, 700);
    }

    bool show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    WebRichTextEditorCoordinator& coordinator() { return editor->coordinator(); }
    QString html() { return coordinator().content().richBodyHTML.value_or(QString()); }
    // Keys through the X server to the window that has the focus (the page's).
    int keys(const QStringList& keys) {
        return xdotool(
            QStringList{"key", "--window", QString::number(window.winId()), "--delay", "30"} +
            keys);
    }
    int type(const QString& text) {
        return xdotool(
            {"type", "--window", QString::number(window.winId()), "--delay", "30", text});
    }
};

QVariant pageValue(WebEditorHost& host, const QString& script) {
    auto* page = qobject_cast<WebEngineEditorPage*>(host.page());
    QVariant result;
    bool done = false;
    page->webView()->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    waitUntil([&] { return done; }, 10000);
    return result;
}

QString pageText(WebEditorHost& host) {
    return pageValue(host, QStringLiteral("document.querySelector('.tiptap').innerText"))
        .toString();
}

// Whether keys reach the document: the widget has the focus and, inside the page, so has the
// editable document. The page takes it a moment after the widget does; keys sent before that
// land nowhere, or at the document's start.
bool takesKeys(WebEditorHost& host, QWidget& editor) {
    return editor.focusProxy()->hasFocus() &&
           pageValue(host, QStringLiteral("document.hasFocus() && !!document.activeElement && "
                                          "!!document.activeElement.closest('.tiptap')"))
               .toBool();
}

class WebEditorLive : public ::testing::Test {
protected:
    static inline std::unique_ptr<WebEditorHost> host;

    static void SetUpTestSuite() {
        ASSERT_TRUE(schemeRegistered);
        host = WebEditorAssembly::makeHost(QtScheduler::main(), &engine);
        host->prewarm();
    }
    static void TearDownTestSuite() { host.reset(); }

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display";
        }
        ASSERT_TRUE(waitUntil([] { return host->bundleReady(); }, 60000))
            << "the editor page did not become ready";
    }
};

TEST_F(WebEditorLive, EveryBlockAndMarkSurvivesTypingAndTheToolbar) {
    Screen screen(*host);
    TemplateContent content;
    content.richBodyHTML = fixture("every-block.html");
    content.body = QStringLiteral("ignored when HTML is present");
    screen.editor->update(content, true);
    ASSERT_TRUE(screen.show());
    ASSERT_TRUE(waitUntil([&] { return screen.state.isReady(); }, 30000));
    EXPECT_FALSE(screen.editorState.isDirty()) << "mounting is no edit";

    screen.editor->focusEditor();
    ASSERT_TRUE(waitUntil([&] { return takesKeys(*host, *screen.editor); }));
    ASSERT_EQ(screen.keys({"ctrl+End", "Return"}), 0);
    ASSERT_EQ(screen.type(QStringLiteral("Typed words")), 0);
    ASSERT_EQ(screen.keys({"shift+Home"}), 0);
    ASSERT_TRUE(waitUntil([&] { return screen.html().contains(QStringLiteral("Typed words")); }))
        << screen.html().toStdString();
    EXPECT_TRUE(screen.editorState.isDirty());

    screen.toolbar->button(QStringLiteral("editor_toolbar_bold"))->activate();
    ASSERT_TRUE(waitUntil([&] {
        return screen.html().contains(QStringLiteral("<strong>Typed words</strong>"));
    })) << screen.html().toStdString();
    EXPECT_TRUE(waitUntil([&] { return screen.state.isBold(); }));
    EXPECT_TRUE(screen.toolbar->button(QStringLiteral("editor_toolbar_bold"))->isHighlighted());

    const auto actual = HTMLTreeConverter::convert(screen.html());
    const auto expected = HTMLTreeConverter::convert(fixture("every-block-edited.html"));
    ASSERT_TRUE(actual && expected);
    EXPECT_EQ(actual->string(), expected->string());
    EXPECT_TRUE(*actual == *expected) << screen.html().toStdString();
    // The RTF body follows half a second after the last change.
    ASSERT_TRUE(waitUntil([&] { return screen.coordinator().content().richBody.has_value(); }));
}

TEST_F(WebEditorLive, TheBodyIsThePlainFormOfWhatThePageShows) {
    // The signature as the page writes it: bold, a two-item list and a link line.
    Screen screen(*host);
    TemplateContent content;
    content.richBodyHTML = QStringLiteral(
        "<p>Best regards, <strong>Ann</strong></p><ul><li><p>first point</p></li><li><p>second "
        "point</p></li></ul><p>See <a href=\"https://example.com/\">https://example.com/</a></p>");
    screen.editor->update(content, true);
    ASSERT_TRUE(screen.show());
    ASSERT_TRUE(waitUntil([&] { return screen.state.isReady(); }, 30000));
    screen.editor->focusEditor();
    ASSERT_TRUE(waitUntil([&] { return takesKeys(*host, *screen.editor); }));
    ASSERT_EQ(screen.keys({"ctrl+End", "Return"}), 0);
    ASSERT_EQ(screen.type(QStringLiteral("Ann")), 0);
    const QString expected = QStringLiteral(
        "Best regards, Ann\n• first point\n• second point\nSee https://example.com/\nAnn");
    EXPECT_TRUE(waitUntil([&] { return screen.coordinator().content().body == expected; }))
        << screen.coordinator().content().body.toStdString() << "\n"
        << screen.html().toStdString();
}

TEST_F(WebEditorLive, AKilledPageComesBackWithTheDocumentAndNothingIsLost) {
    Screen screen(*host);
    screen.editor->update(TemplateContent{QStringLiteral("Start"), {}, {}, {}, {}, {}}, true);
    ASSERT_TRUE(screen.show());
    ASSERT_TRUE(waitUntil([&] { return screen.state.isReady(); }, 30000));
    screen.editor->focusEditor();
    ASSERT_TRUE(waitUntil([&] { return takesKeys(*host, *screen.editor); }));
    ASSERT_EQ(screen.keys({"ctrl+End"}), 0);
    ASSERT_EQ(screen.type(QStringLiteral(" and more")), 0);
    ASSERT_TRUE(waitUntil([&] { return screen.coordinator().content().body == "Start and more"; }))
        << screen.coordinator().content().body.toStdString();

    QSignalSpy ready(host.get(), &WebEditorHost::bundleBecameReady);
    qobject_cast<WebEngineEditorPage*>(host->page())->terminateRenderProcess();
    ASSERT_TRUE(waitUntil([&] { return ready.count() >= 1; }, 60000))
        << "the page was not reloaded";
    EXPECT_TRUE(waitUntil([&] { return pageText(*host).trimmed() == "Start and more"; }, 10000))
        << pageText(*host).toStdString();
    EXPECT_EQ(screen.coordinator().content().body, "Start and more");
    EXPECT_FALSE(screen.state.failedToLoad());
}

TEST_F(WebEditorLive, CtrlSInThePageReachesTheHeader) {
    Screen screen(*host);
    screen.editor->update(TemplateContent{QStringLiteral("Body"), {}, {}, {}, {}, {}}, true);
    ASSERT_TRUE(screen.show());
    ASSERT_TRUE(waitUntil([&] { return screen.state.isReady(); }, 30000));
    screen.editor->focusEditor();
    ASSERT_TRUE(waitUntil([&] { return takesKeys(*host, *screen.editor); }));
    ASSERT_EQ(screen.keys({"ctrl+s"}), 0);
    EXPECT_TRUE(waitUntil([&] { return screen.saveOnly == 1; })) << screen.saveOnly;
    // The key did not reach the document either.
    EXPECT_EQ(screen.coordinator().content().body, "Body");
}

} // namespace
} // namespace penwick
