#include "app/MainWindow.h"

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
