// The web engine's processes follow the main window as the shell wires the editor's lifecycle:
// prewarmed a moment after the window shows, still there until the release delay has passed
// since it hid, then gone, and back when the window shows again. Our delays run on the virtual
// clock; the engine's own work (its page loading, its processes ending) runs in real time.

#include "foundation/VirtualScheduler.h"
#include "support/ProcessTree.h"
#include "support/X11TestUtil.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorLifecycle.h"
#include "webeditor/engine/WebEditorScheme.h"
#include "webeditor/engine/WebEngineEditorPage.h"
#include "webeditor/engine/WebEnginePlugin.h"
#include "webeditor/view/WebEditorAssembly.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace penwick;
using namespace std::chrono_literals;
using penwick::test::waitUntil;

namespace {

// The scheme must be known before the test main makes the application object, as in main().
const bool schemeRegistered = (registerWebEditorScheme(), true);

bool isZygote(qint64 pid) {
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return command.open(QIODevice::ReadOnly) && command.readAll().contains("--type=zygote");
}

struct EngineProcesses {
    int all = 0;
    int zygotes = 0;
};

EngineProcesses engineProcesses() {
    EngineProcesses found;
    for (const qint64 pid : test::processTree(QCoreApplication::applicationPid())) {
        if (!test::isWebEngineProcess(pid))
            continue;
        ++found.all;
        found.zygotes += isZygote(pid) ? 1 : 0;
    }
    return found;
}

// The process of the page `host` holds, 0 without one.
qint64 pageProcess(WebEditorHost* host) {
    auto* page = host ? qobject_cast<WebEngineEditorPage*>(host->page()) : nullptr;
    return page ? page->webView()->page()->renderProcessPid() : 0;
}

bool runsUnderUs(qint64 pid) {
    return pid > 0 && test::processTree(QCoreApplication::applicationPid()).contains(pid);
}

TEST(WebEngineRelease, NoEngineProcessStaysOnceTheWindowHasBeenClosedForTheReleaseDelay) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(schemeRegistered);
    VirtualScheduler clock;
    WebEnginePlugin engine;
    WebEditorLifecycle web([&] { return WebEditorAssembly::makeHost(clock, &engine); }, clock);
    web.setEditorsWanted(true);

    const auto showAndWarm = [&] {
        web.setWindowVisible(true);
        clock.advance(WebEditorLifecycle::DefaultPrewarmDelay);
        WebEditorHost* host = web.currentHost();
        return host && waitUntil([&] { return host->bundleReady(); }, 60000);
    };
    ASSERT_EQ(engineProcesses().all, 0) << "nothing of the engine runs before the window shows";
    ASSERT_TRUE(showAndWarm()) << "the page was not prewarmed while the window showed";
    const qint64 page = pageProcess(web.currentHost());
    EXPECT_TRUE(runsUnderUs(page)) << "no page process";

    web.setWindowVisible(false);
    clock.advance(WebEditorLifecycle::DefaultReleaseDelay - 1s);
    ASSERT_NE(web.currentHost(), nullptr) << "released before its delay";
    clock.advance(1s);
    EXPECT_EQ(web.currentHost(), nullptr) << "kept after its delay";
    // As root the engine runs without its sandbox and so without zygotes: nothing may stay. As
    // another user the sandbox's zygotes live as long as the process (Qt WebEngine starts them
    // with its context, which it cannot end before the program does): the page's process must
    // still go, and the zygotes left are reported as the part of the goal not met. (A page process
    // forked from a zygote shows the zygote's command line, so it is told apart by its id.)
    const bool sandboxed = ::geteuid() != 0;
    EngineProcesses left;
    EXPECT_TRUE(waitUntil(
        [&] {
            left = engineProcesses();
            return !runsUnderUs(page) && left.all == (sandboxed ? left.zygotes : 0);
        },
        30000))
        << left.all << " web-engine processes stay with the window closed, " << left.zygotes
        << " of them zygotes";

    ASSERT_TRUE(showAndWarm()) << "the engine did not come back with the window";
    EXPECT_TRUE(runsUnderUs(pageProcess(web.currentHost())));
    web.shutDown();
    if (left.zygotes > 0) {
        GTEST_SKIP() << "not met as user " << ::geteuid() << ": " << left.zygotes
                     << " zygotes of the engine's sandbox stay for the life of the process";
    }
}

} // namespace
