// The everyday background state: signed in with the main window closed, Penwick keeps no web
// engine. The editor's engine is prewarmed while the window shows, released once it has been
// closed a while (shortened here through the program's own setting for it), and back when the
// window is shown again, its code read back from the file cache.

#include "journey/Journey.h"
#include "support/ProcessTree.h"

#include <QFile>

namespace penwick::test {
namespace {

class BackgroundJourney : public Journey {
protected:
    BackgroundJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    int webEngineProcesses() { return test::webEngineProcesses(desk().program().processId()); }

    // The kilobytes of the web engine's code resident in the program: its read-only, executable
    // mappings of the engine's library.
    qint64 engineCodeResidentKB() {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(desk().program().processId()));
        if (!smaps.open(QIODevice::ReadOnly))
            return -1;
        qint64 resident = 0;
        bool engineCode = false;
        for (const QByteArray& line : smaps.readAll().split('\n')) {
            if (line.indexOf('-') > 0 && line.indexOf(':') > line.indexOf(' '))
                engineCode = line.contains(" r-xp ") && line.contains("libQt6WebEngineCore");
            else if (engineCode && line.startsWith("Rss:"))
                resident += line.mid(4).trimmed().split(' ').constFirst().toLongLong();
        }
        return resident;
    }
};

TEST_F(BackgroundJourney, NoWebEngineWhileTheMainWindowIsClosed) {
    desk().start({QStringLiteral("PENWICK_WEB_ENGINE_RELEASE_SECONDS=2")});
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    EXPECT_TRUE(waitUntil([&] { return webEngineProcesses() > 0; }, 30000))
        << "the editor's engine was not prewarmed while the library showed";

    const qint64 workingKB = engineCodeResidentKB();
    ASSERT_GT(workingKB, 0) << "the engine runs no code of its library";
    const quint64 window = desk().mainWindow();
    ASSERT_NE(window, 0u);
    Desk::closeWindow(window);
    ASSERT_TRUE(waitUntil([&] { return desk().mainWindow() == 0; })) << "the window stayed";
    EXPECT_TRUE(waitUntil([&] { return webEngineProcesses() == 0; }, 30000))
        << webEngineProcesses() << " web-engine processes stay with the window closed";
    // Its code stays loaded, but not resident: the pages go back to the file cache. The
    // engine's idle threads may still run a page or two of it.
    EXPECT_TRUE(waitUntil([&] { return engineCodeResidentKB() < workingKB / 10; }, 30000))
        << engineCodeResidentKB() << " of " << workingKB
        << " KB of the engine's code stay resident";
    screenshot(QStringLiteral("1-window-closed"));
    EXPECT_TRUE(desk().running());

    // Shown again: the library and, a moment later, the engine are back.
    EXPECT_EQ(desk().startAgain({QStringLiteral("--show-window")}), 0);
    ASSERT_TRUE(waitUntil([&] { return desk().mainWindow() != 0; })) << "no window came back";
    EXPECT_TRUE(screen().find(ListItem, QStringLiteral("Greetings")));
    EXPECT_TRUE(waitUntil([&] { return webEngineProcesses() > 0; }, 30000))
        << "the engine did not come back with the window";
    // And runs from the pages read back: a template opens in the web editor.
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Greetings")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("New Template")));
    EXPECT_TRUE(screen().find(Button, QStringLiteral("Bullet list"), 30000))
        << "the web editor did not open";
    EXPECT_GT(engineCodeResidentKB(), 0);
    screenshot(QStringLiteral("2-web-editor-again"));
    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
