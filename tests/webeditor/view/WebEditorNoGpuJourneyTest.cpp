// Where there is no GPU (Xvfb offers none) the web editor runs without GL: once the engine has
// been prewarmed and a template opened in the editor, neither a GL driver nor the compiler of
// Mesa's software rasteriser is in the program, and the editor still takes typing. Nothing tells
// the program so: the journey's "--disable-gpu" is taken away.

#include "journey/Journey.h"
#include "support/ProcessTree.h"
#include "support/ScreenReader.h"

#include <QFile>

namespace penwick::test {
namespace {

class WebEditorNoGpuJourney : public Journey {
protected:
    WebEditorNoGpuJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    // The program's mapped files that belong to a GL driver (Mesa's or another vendor's) or to
    // the compiler its software rasteriser loads. The vendor-neutral dispatch libraries Qt links
    // against load no driver and are left out.
    QStringList glDriverFiles() {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(desk().program().processId()));
        if (!maps.open(QIODevice::ReadOnly))
            return {QStringLiteral("(the program's maps are unreadable)")};
        static const char* const drivers[] = {"_dri.so",     "libgallium",   "libLLVM",
                                              "libGLX_mesa", "libEGL_mesa",  "libGLX_nvidia",
                                              "libnvidia-",  "libvulkan_lvp"};
        QStringList found;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const int slash = line.indexOf('/');
            const QString path = slash < 0 ? QString() : QString::fromLocal8Bit(line.mid(slash));
            for (const char* driver : drivers) {
                if (path.contains(QLatin1String(driver)) && !found.contains(path))
                    found.append(path);
            }
        }
        return found;
    }

    int webEngineProcesses() { return test::webEngineProcesses(desk().program().processId()); }
};

TEST_F(WebEditorNoGpuJourney, TheEditorTakesTypingWithNoGlDriverLoaded) {
    desk().start({QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=")});
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(waitUntil([&] { return webEngineProcesses() > 0; }, 30000))
        << "the editor's engine was not prewarmed while the library showed";

    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Greetings")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("New Template")));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Bullet list"), 30000))
        << "the web editor did not open";
    const std::optional<AccessibleNode> bold = screen().find(Button, QStringLiteral("Bold"));
    ASSERT_TRUE(bold);
    // The page lies below its toolbar; a click in it puts the caret in the text. Keys sent before
    // the page has taken the focus land nowhere, so the first word is typed until it shows.
    const QRect page(bold->extents.x(), bold->extents.bottom() + 200, 40, 20);
    ASSERT_TRUE(waitUntil(
        [&] {
            clickAt(page);
            type(QStringLiteral("Typed "));
            return screen()
                .find(QStringLiteral("label"), QStringLiteral("Unsaved changes"), 1500)
                .has_value();
        },
        30000))
        << "the editor took no typing";
    // (The page's text is not in the accessibility tree: the screenshot shows it.)
    screenshot(QStringLiteral("1-typed"));

    EXPECT_EQ(glDriverFiles(), QStringList())
        << "GL is loaded: " << glDriverFiles().join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace penwick::test
