#include "ViewTestSupport.h"
#include "editor/view/EditorViewAssembly.h"
#include "editor/view/WickTextView.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "platform/log/SystemLog.h"
#include "support/X11TestUtil.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

using test::waitUntil;
using test::xdotool;

TEST(WickTextViewTyping, TypedArrowBecomesRuleAndUndoTakesItBack) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    SystemLog::shared().setEchoEnabled(false);

    auto extension = std::make_shared<test::LambdaExtension>("arrows");
    extension->rules = {test::arrowRule()};
    EditorViewAssembly editor({QtScheduler::main(), SystemClock::instance(), nullptr}, {extension});
    WickTextView& view = editor.view();

    view.resize(500, 300);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    ASSERT_TRUE(waitUntil([&] { return view.hasFocus(); }));

    const QString window = QString::number(view.winId());
    ASSERT_EQ(xdotool({"type", "--window", window, "--delay", "30", "go -> on"}), 0);
    ASSERT_TRUE(waitUntil([&] { return view.storage().string() == "go → on"; }))
        << view.storage().string().toStdString();

    ASSERT_EQ(xdotool({"key", "--window", window, "--delay", "50", "ctrl+z", "ctrl+z"}), 0);
    EXPECT_TRUE(waitUntil([&] { return view.storage().string() == "go ->"; }))
        << view.storage().string().toStdString();
}

// Keys queued together reach the view in one turn of the event loop, ahead of the turn the
// rules were put off to: the rule of the first keys still runs before the next one lands.
TEST(WickTextViewTyping, KeysQueuedTogetherEachSeeTheRulesOfTheOnesBefore) {
    SystemLog::shared().setEchoEnabled(false);
    auto extension = std::make_shared<test::LambdaExtension>("arrows");
    extension->rules = {test::arrowRule()};
    EditorViewAssembly editor({QtScheduler::main(), SystemClock::instance(), nullptr}, {extension});
    WickTextView& view = editor.view();
    view.resize(500, 300);
    view.show();

    for (const QChar key : QStringLiteral("a->b")) {
        const int code = key == u'-'   ? Qt::Key_Minus
                         : key == u'>' ? Qt::Key_Greater
                                       : Qt::Key_A + (key.unicode() - 'a');
        QCoreApplication::postEvent(&view, new QKeyEvent(QEvent::KeyPress, code, {}, key));
        QCoreApplication::postEvent(&view, new QKeyEvent(QEvent::KeyRelease, code, {}, key));
    }
    EXPECT_TRUE(waitUntil([&] { return view.storage().string() == "a→b"; }))
        << view.storage().string().toStdString();
    view.undo();
    EXPECT_EQ(view.storage().string(), "a→") << "the letter typed after the rule is its own step";
    view.undo();
    EXPECT_EQ(view.storage().string(), "a->") << "then the rule alone";
}

// Selected text dragged with the mouse to the end of the line moves there, and one undo puts it
// back: the drop lands at the drop point and takes the dragged text with it in the same step.
TEST(WickTextViewTyping, DraggedTextMovesToTheDropPointInOneUndoStep) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    SystemLog::shared().setEchoEnabled(false);

    EditorViewAssembly editor({QtScheduler::main(), SystemClock::instance(), nullptr},
                              {std::make_shared<test::LambdaExtension>("plain")});
    WickTextView& view = editor.view();
    view.resize(500, 300);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    ASSERT_TRUE(waitUntil([&] { return view.hasFocus(); }));
    view.storage().setAttributedText(AttributedText("one two three"));
    view.removeAllUndoActions();
    view.storage().setSelectedRange({4, 3});

    const auto onScreen = [&](qsizetype at, int dx) {
        QTextCursor place(view.document());
        place.setPosition(int(at));
        return view.viewport()->mapToGlobal(view.cursorRect(place).center() + QPoint(dx, 0));
    };
    const QPoint grab = onScreen(5, 0);
    const QPoint drop = onScreen(13, 6);
    const auto at = [](const QPoint& p) {
        return QStringList{"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())};
    };
    QStringList steps = at(grab);
    steps << "mousedown"
          << "1";
    for (int i = 1; i <= 4; ++i)
        steps << at(grab + (drop - grab) * i / 4);
    steps << "mouseup"
          << "1";
    ASSERT_EQ(xdotool(steps), 0);
    ASSERT_TRUE(waitUntil([&] { return view.storage().string() == "one  threetwo"; }))
        << view.storage().string().toStdString();

    view.undo();
    EXPECT_EQ(view.storage().string(), "one two three");
}

} // namespace
