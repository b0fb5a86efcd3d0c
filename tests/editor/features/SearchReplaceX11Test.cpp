// Search and replace in a real editor window under X, driven by real keys and clicks.
#include "SearchTestSupport.h"
#include "editor/features/SearchReplaceBarModel.h"
#include "editor/view/EditorViewAssembly.h"
#include "editor/view/SearchReplaceBar.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "support/X11TestUtil.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace penwick;

namespace {

using test::waitUntil;
using test::xdotool;

// The screenshots go where PENWICK_SHOTS_DIR says, else into the temporary folder.
QString shotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("PENWICK_SHOTS_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

struct EditorWindow {
    EditorCollaborators collaborators{QtScheduler::main(), SystemClock::instance(),
                                      std::make_shared<PlatformRichTextCodec>()};
    QWidget window;
    EditorViewAssembly editor{collaborators,
                              test::featurePreset(collaborators, ExtensionCatalogue::Preset::full),
                              &window};
    WickTextView& view = editor.view();
    SearchReplaceBarModel model{editor.context()};
    SearchReplaceBar* bar = new SearchReplaceBar(model, &view, &window);

    EditorWindow() {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(bar);
        column->addWidget(&view);
        window.setWindowTitle("Penwick search");
        window.resize(640, 360);
        window.show();
        window.activateWindow();
    }
    QString window_id() { return QString::number(window.winId()); }
    int key(const QString& name) { return xdotool({"key", "--window", window_id(), name}); }
    int type(const QString& text) {
        return xdotool({"type", "--window", window_id(), "--delay", "30", "--", text});
    }
    int click(QWidget* widget) {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        return xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                        "click", "1"});
    }
    QString text() { return view.storage().string(); }
    QString shot(const QString& name) {
        QCoreApplication::processEvents();
        const QString path = shotPath(name);
        window.grab().save(path);
        return path;
    }
};

class SearchReplaceX11 : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        SystemLog::shared().setEchoEnabled(false);
    }
};

TEST_F(SearchReplaceX11, ControlFFindsAndReplaceAllUndoesInOneStep) {
    EditorWindow e;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e.window));
    ASSERT_TRUE(waitUntil([&] {
        e.view.setFocus();
        return e.view.hasFocus();
    }));
    ASSERT_EQ(e.type("The cat sat on the mat. A cat is a cat."), 0);
    ASSERT_TRUE(waitUntil([&] { return e.text() == "The cat sat on the mat. A cat is a cat."; }))
        << e.text().toStdString();

    ASSERT_EQ(e.key("ctrl+f"), 0);
    ASSERT_TRUE(waitUntil([&] { return e.bar->isVisible() && e.bar->searchField()->hasFocus(); }))
        << "Ctrl+F opens the bar with the focus in its search field";
    ASSERT_EQ(e.type("cat"), 0);
    EXPECT_TRUE(waitUntil([&] { return e.bar->counter()->text() == "1/3"; }))
        << e.bar->counter()->text().toStdString();
    const QString found = e.shot("search-found.png");

    ASSERT_EQ(e.click(e.bar->findChildren<SearchReplaceBar::Button*>().at(2)), 0); // replace row
    ASSERT_TRUE(waitUntil([&] { return e.bar->replaceRow()->isVisible(); }));
    ASSERT_EQ(e.click(e.bar->replaceField()), 0);
    ASSERT_TRUE(waitUntil([&] { return e.bar->replaceField()->hasFocus(); }));
    ASSERT_EQ(e.type("dog"), 0);
    ASSERT_TRUE(waitUntil([&] { return e.model.replaceQuery() == "dog"; }));
    const auto buttons = e.bar->replaceRow()->findChildren<SearchReplaceBar::Button*>();
    ASSERT_EQ(e.click(buttons.last()), 0); // "All"
    ASSERT_TRUE(waitUntil([&] { return e.text() == "The dog sat on the mat. A dog is a dog."; }))
        << e.text().toStdString();
    e.shot("search-replaced.png");

    ASSERT_EQ(e.click(e.view.viewport()), 0);
    ASSERT_TRUE(waitUntil([&] { return e.view.hasFocus(); }));
    ASSERT_EQ(e.key("ctrl+z"), 0);
    EXPECT_TRUE(waitUntil([&] { return e.text() == "The cat sat on the mat. A cat is a cat."; }))
        << "one Ctrl+Z takes back every replacement: " << e.text().toStdString();
    ASSERT_EQ(e.key("ctrl+z"), 0);
    EXPECT_TRUE(waitUntil([&] { return e.text() != "The cat sat on the mat. A cat is a cat."; }))
        << "the next Ctrl+Z undoes the typing before it";
    e.shot("search-undone.png");

    ASSERT_EQ(e.key("ctrl+f"), 0);
    EXPECT_TRUE(waitUntil([&] { return !e.bar->isVisible(); })) << "Ctrl+F again closes it";
    EXPECT_TRUE(e.editor.context().decorations().isEmpty());
    std::cout << "screenshot: " << found.toStdString() << std::endl;
}

} // namespace
