// The everyday background state: signed in with the main window closed, Penwick keeps no web
// engine. The editor's engine is prewarmed while the window shows, released once it has been
// closed a while (shortened here through the program's own setting for it), and back when the
// window is shown again.

#include "journey/Journey.h"
#include "support/ProcessTree.h"

namespace penwick::test {
namespace {

class BackgroundJourney : public Journey {
protected:
    BackgroundJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    // The web engine's processes among the program's descendants.
    int webEngineProcesses() {
        int found = 0;
        for (const qint64 pid : processTree(desk().program().processId()))
            found += isWebEngineProcess(pid) ? 1 : 0;
        return found;
    }
};

TEST_F(BackgroundJourney, NoWebEngineWhileTheMainWindowIsClosed) {
    desk().start({QStringLiteral("PENWICK_WEB_ENGINE_RELEASE_SECONDS=2")});
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    EXPECT_TRUE(waitUntil([&] { return webEngineProcesses() > 0; }, 30000))
        << "the editor's engine was not prewarmed while the library showed";

    const quint64 window = desk().mainWindow();
    ASSERT_NE(window, 0u);
    Desk::closeWindow(window);
    ASSERT_TRUE(waitUntil([&] { return desk().mainWindow() == 0; })) << "the window stayed";
    EXPECT_TRUE(waitUntil([&] { return webEngineProcesses() == 0; }, 30000))
        << webEngineProcesses() << " web-engine processes stay with the window closed";
    screenshot(QStringLiteral("1-window-closed"));
    EXPECT_TRUE(desk().running());

    // Shown again: the library and, a moment later, the engine are back.
    EXPECT_EQ(desk().startAgain({QStringLiteral("--show-window")}), 0);
    ASSERT_TRUE(waitUntil([&] { return desk().mainWindow() != 0; })) << "no window came back";
    EXPECT_TRUE(screen().find(ListItem, QStringLiteral("Greetings")));
    EXPECT_TRUE(waitUntil([&] { return webEngineProcesses() > 0; }, 30000))
        << "the engine did not come back with the window";
    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
