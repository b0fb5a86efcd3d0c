#include "app/MainWindow.h"

#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace penwick;

// Runs against a real X server (Xvfb) to prove the window maps there, not only offscreen.
TEST(MainWindowOnX11, IsExposedOnARealDisplay) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    MainWindow window;
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(1120, 720));
}
