#include "app/MainWindow.h"

#include <QApplication>
#include <QMenuBar>
#include <gtest/gtest.h>

using namespace penwick;

TEST(MainWindow, OpensAtItsDefaultSizeWithTitleAndMinimum) {
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Penwick"));
    EXPECT_EQ(window.size(), QSize(1120, 720));
    EXPECT_EQ(window.minimumSize(), QSize(880, 480));
    window.resize(100, 100);
    EXPECT_EQ(window.size(), QSize(880, 480)) << "the window never shrinks below its minimum";
    EXPECT_FALSE(window.windowIcon().isNull()) << "the icon resource is linked in";
}

// What a shell that takes over a window already on screen hears: nothing of a window not yet
// shown (its showing is yet to come), the showing and first frame of one that was, in order.
TEST(MainWindowAppearance, OnlyAShownWindowReplaysItsShowingAndFirstFrameInTheirOrder) {
    MainWindow window;
    QStringList heard;
    QObject::connect(&window, &MainWindow::firstShown, [&] { heard << QStringLiteral("shown"); });
    QObject::connect(&window, &MainWindow::visibilityChanged,
                     [&](bool visible) { heard << QStringLiteral("visible %1").arg(visible); });
    QObject::connect(&window, &MainWindow::firstFramePainted,
                     [&] { heard << QStringLiteral("painted"); });
    window.replayAppearance();
    EXPECT_TRUE(heard.isEmpty());
    window.show();
    for (int i = 0; i < 20 && !heard.contains(QStringLiteral("painted")); ++i)
        QApplication::processEvents();
    ASSERT_EQ(heard, (QStringList{"shown", "visible 1", "painted"}));
    heard.clear();
    window.replayAppearance();
    EXPECT_EQ(heard, (QStringList{"shown", "visible 1", "painted"}));
}
