#include "app/MainWindow.h"
#include "app/ShellNotices.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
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

// A notice is a row above the content: its words, its button and a close button, amber with a
// darker line beneath; the buttons act on the notice, and the bar goes once the last one has.
TEST(MainWindowNotices, ANoticeRowShowsItsWordsInAmberAndItsButtonsActOnIt) {
    ShellNotices notices;
    MainWindow window(&notices);
    window.show();
    int chosen = 0;
    notices.post({QStringLiteral("hotkey.toggleHelperWick"),
                  QStringLiteral("Alt+Space is used by your desktop"),
                  QStringLiteral("Choose Shortcut…"), [&] { ++chosen; }});
    auto* row = window.findChild<QWidget*>(QStringLiteral("shell_notice_hotkey_toggleHelperWick"));
    ASSERT_NE(row, nullptr);
    auto* bar = row->parentWidget();
    EXPECT_TRUE(row->isVisible());
    auto* text = row->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Alt+Space is used by your desktop"));
    EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(0x1D, 0x1D, 0x1F));
    EXPECT_TRUE(text->styleSheet().isEmpty() && row->styleSheet().isEmpty())
        << "the row paints itself: a style sheet would set up the style-sheet machinery on start";

    const QImage drawn = row->grab().toImage();
    ASSERT_GT(drawn.height(), 2);
    EXPECT_EQ(drawn.pixelColor(2, 2), QColor(0xFE, 0xF3, 0xC7));
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() - 1), QColor(0xF5, 0xA6, 0x23));
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() - 2).rgb(),
              QColor(0xFE, 0xF3, 0xC7).rgb())
        << "the line is one pixel high";

    auto* action = row->findChild<QPushButton*>(QStringLiteral("shell_notice_action"));
    ASSERT_NE(action, nullptr);
    action->click();
    QApplication::processEvents();
    EXPECT_EQ(chosen, 1);
    auto* close = row->findChild<QToolButton*>();
    ASSERT_NE(close, nullptr);
    close->click();
    QApplication::processEvents();
    EXPECT_TRUE(notices.notices().isEmpty());
    EXPECT_FALSE(bar->isVisible()) << "no notice, no bar";
}
