#include "ViewTestSupport.h"
#include "editor/core/EditorChangeRelay.h"
#include "editor/view/WickTextView.h"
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

    WickTextView view;
    EditorContext context;
    context.setTextView(&view);
    auto extension = std::make_shared<test::LambdaExtension>("arrows");
    extension->rules = {test::arrowRule()};
    context.setExtensions({extension});
    EditorChangeRelay relay(context, QtScheduler::main());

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

} // namespace
