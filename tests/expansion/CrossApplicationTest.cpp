// Text crossing into other programs on a real X server (Xvfb): the global hotkey pressed with
// xdotool, a template pasted into another program's rich text field and into xterm, and the
// recording of keys and clicks that go to another program.
#include "crossapp/CrossApplicationPlatform.h"
#include "expansion/ExpansionAssembly.h"
#include "hotkeys/PWHotkeyManager.h"
#include "hotkeys/PWHotkeyStore.h"

#include "editor/core/RichTextCodec.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/input/InputObserver.h"
#include "platform/input/KeyInjector.h"
#include "platform/input/X11KeyGrabber.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "platform/windows/X11FrontmostApplication.h"
#include "support/CrossAppTestUtil.h"
#include "support/LogCapture.h"
#include "support/OwnXServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace penwick;
using test::OtherApplication;
using test::waitUntil;
using test::xdotool;

namespace {

class CrossApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = DisplaySession::current();
        ASSERT_TRUE(session.allowsCrossApplicationInput()) << session.name().toStdString();
        platform = CrossApplicationPlatform::create(session, scheduler);
        services = std::make_unique<ExpansionServices>(makeExpansionServices(
            {platform, defaults, scheduler, codec, defaultHtmlConverters(), nullptr}));
    }

    void bringToFront(quint32 windowId, qint64 processId = 0) {
        ASSERT_TRUE(test::bringToFront(*platform.frontmost, windowId, processId));
    }

    test::LogCapture log;
    DisplaySession session;
    QtScheduler scheduler;
    UserDefaults defaults;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
};

TEST_F(CrossApplicationTest, TheHotkeyFiresWhenPressedAndATakenOneIsReported) {
    EXPECT_TRUE(log.contains("Cross-application backend chosen {backend=x11, session=x11}"));
    int toggles = 0;
    services->hotkeyManager->setHandler(PWHotkeyAction::toggleHelperWick, [&]() -> Task<void> {
        ++toggles;
        co_return;
    });
    services->hotkeyManager->start();
    ASSERT_EQ(xdotool({"key", "alt+space"}), 0);
    ASSERT_TRUE(waitUntil([&] { return toggles == 1; }));

    // Another X client holds Ctrl+Super+K before the user picks it.
    X11KeyGrabber other;
    ASSERT_EQ(other.grab({VirtualKey::K, InputModifier::Command | InputModifier::Control}),
              KeyGrabber::GrabResult::grabbed);
    QSignalSpy unavailable(services->hotkeyManager.get(), &PWHotkeyManager::hotkeyUnavailable);
    services->hotkeyStore->setOverrides(
        {{"toggleHelperWick", R"({"carbonKeyCode":40,"carbonModifiers":4352})"}});
    ASSERT_EQ(unavailable.size(), 1);
    EXPECT_EQ(unavailable.at(0).at(1).toString(), "Shortcut taken by another program");
    EXPECT_TRUE(log.contains("Failed to register hotkey {action=toggleHelperWick, "
                             "error=BadAccess: another program holds it, keyCode=40, "
                             "modifiers=4352, shortcut=Super+Ctrl+K}"));
    // The old combination was given back with the rebind.
    ASSERT_EQ(other.grab({VirtualKey::Space, InputModifier::Option}),
              KeyGrabber::GrabResult::grabbed);
    services->hotkeyManager->stop();
}

TEST_F(CrossApplicationTest, PastesRichTextIntoAnotherProgramsFieldWithCtrlV) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {});
    ASSERT_NE(helper.windowId(), 0u);
    bringToFront(quint32(helper.windowId()), helper.processId());

    TemplateContent content;
    content.body = "Kind regards, Ann";
    content.richBodyHTML = "<p><b>Kind regards</b>, Ann</p>";
    services->pasteService->copyTemplateContentToClipboard(content, "Signature");
    const qint64 before = services->pasteService->deliveryCount();
    services->pasteService->simulatePaste();

    ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == "text Kind regards, Ann"; }))
        << helper.ask("text").toStdString();
    EXPECT_EQ(helper.ask("html"), "html 1") << "the bold survived: the HTML flavour was read";
    EXPECT_GT(services->pasteService->deliveryCount(), before);
    EXPECT_TRUE(log.contains("Paste key simulated successfully"));
}

TEST_F(CrossApplicationTest, PastesPlainTextIntoAStockXtermWithShiftInsert) {
    QTemporaryDir dir;
    const QString out = dir.filePath("pasted.txt");
    // A stock xterm pastes PRIMARY on Shift+Insert and ignores Ctrl+Shift+V.
    OtherApplication terminal("xterm",
                              {"-name", "pwterm", "-e", "sh", "-c",
                               QString("read line; printf '%s' \"$line\" > '%1'").arg(out)},
                              {}, false);
    const quint32 window = test::visibleWindowOfClass("pwterm");
    ASSERT_NE(window, 0u);
    bringToFront(window);

    services->pasteService->copyPlainText("echo from penwick");
    const qint64 before = services->pasteService->deliveryCount();
    services->pasteService->simulatePaste();
    // The terminal asks for the text when it sees the keystroke; Return goes after it has it.
    ASSERT_TRUE(waitUntil([&] { return services->pasteService->deliveryCount() > before; }));
    EXPECT_TRUE(log.contains("Paste key simulated successfully"));
    platform.injector->tap({VirtualKey::Return});
    ASSERT_TRUE(waitUntil([&] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "echo from penwick";
    }));
}

// While the snippet suggestions show, the keys that drive them are grabbed and never reach the
// program being typed in; once given back, they do again.
TEST_F(CrossApplicationTest, GrabbedPanelKeysAreSwallowedUntilGivenBack) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {});
    bringToFront(quint32(helper.windowId()), helper.processId());
    ASSERT_EQ(helper.ask("set ab"), "ok");
    ASSERT_EQ(helper.ask("caret 1"), "ok");

    auto grabber = platform.makeKeyGrabber();
    QSignalSpy pressed(grabber.get(), &KeyGrabber::pressed);
    const QList<KeyChord> panelKeys = {
        {VirtualKey::Return, {}, true},  {VirtualKey::Tab, {}, true},
        {VirtualKey::Escape, {}, true},  {VirtualKey::DownArrow, {}, true},
        {VirtualKey::UpArrow, {}, true},
    };
    ASSERT_TRUE(grabber->setGrabbedChords(panelKeys).isEmpty());
    ASSERT_EQ(xdotool({"key", "Return", "shift+Tab", "Down"}), 0);
    ASSERT_TRUE(waitUntil([&] { return pressed.size() == 3; }));
    EXPECT_EQ(pressed.at(1).at(0).value<KeyChord>().modifiers, InputModifier::Shift);
    EXPECT_EQ(helper.ask("text"), "text ab");

    grabber->setGrabbedChords({});
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    EXPECT_TRUE(waitUntil([&] { return helper.ask("text") == "text a\\nb"; }))
        << helper.ask("text").toStdString();
}

TEST_F(CrossApplicationTest, ObservesKeysAndAClickThatGoToAnotherProgram) {
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    bringToFront(quint32(helper.windowId()), helper.processId());

    std::mutex mutex;
    QList<InputEvent> events;
    auto observer = platform.makeInputObserver("com.vantu.penwick.snippet-tap");
    observer->start([&](const InputEvent& event) {
        std::lock_guard lock(mutex);
        events.append(event);
    });
    auto recorded = [&] {
        std::lock_guard lock(mutex);
        return events;
    };

    ASSERT_EQ(xdotool({"type", "--delay", "20", ";sig "}), 0);
    ASSERT_TRUE(waitUntil([&] { return helper.ask("text") == "text ;sig "; }))
        << "observation takes no key from the program";
    const QStringList cursor = helper.ask("cursor").split(' ');
    const QPoint inField(cursor.value(1).toInt() + 2, cursor.value(2).toInt() + 2);
    ASSERT_EQ(xdotool({"mousemove", QString::number(inField.x()), QString::number(inField.y()),
                       "click", "1"}),
              0);
    ASSERT_TRUE(waitUntil([&] {
        const auto all = recorded();
        return !all.isEmpty() && all.last().kind == InputEvent::Kind::ButtonDown;
    }));
    observer->stop();

    QString typed;
    for (const InputEvent& event : recorded()) {
        if (event.kind == InputEvent::Kind::KeyDown)
            typed += event.text;
    }
    EXPECT_EQ(typed, ";sig ");
    EXPECT_EQ(recorded().last().button, 1);
    EXPECT_EQ(recorded().last().position, inField);
    // What was typed is nowhere in the log.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(";sig")) << line.toStdString();
}

// The session's seams made against a server that lacks a part, or is gone: each lack is logged
// once (the injector's a moment later, from its worker), and the clipboard still works through
// Qt, every fetch counting as the paste target's.
TEST(CrossApplicationSeams, ALackingServerIsToldOfOnceAndTheClipboardStillWorks) {
    struct Case {
        const char* name;
        QStringList serverArguments;
        bool serverGone;
    };
    const Case cases[] = {
        {"no XTEST", {"-extension", "XTEST"}, false},
        {"no server", {}, true},
    };
    const QString noXtest = "The X server offers no XTEST";
    const QString noOwner = "The clipboard owner could not reach the X server";
    QtScheduler scheduler;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        test::OwnXServer server(c.serverArguments);
        ASSERT_FALSE(server.display().isEmpty());
        if (c.serverGone)
            server.stop();
        CrossApplicationPlatform platform;
        {
            // The seams read DISPLAY on their workers: it stays until each has answered.
            const QByteArray suiteDisplay = qgetenv("DISPLAY");
            const auto restore = qScopeGuard([&] { qputenv("DISPLAY", suiteDisplay); });
            qputenv("DISPLAY", server.display());
            platform = CrossApplicationPlatform::create(DisplaySession::current(), scheduler);
            EXPECT_FALSE(platform.injector->isAvailable());
            EXPECT_EQ(platform.pasteboard->hasPrimary(), !c.serverGone);
            auto* windows = dynamic_cast<X11FrontmostApplication*>(platform.frontmost.get());
            ASSERT_TRUE(windows);
            EXPECT_EQ(windows->isConnected(), !c.serverGone);
        }
        // The owner's answer, queued to this thread, tells nothing twice.
        QCoreApplication::processEvents();
        EXPECT_EQ(log.count(noXtest), 1);
        EXPECT_EQ(log.count(noOwner), c.serverGone ? 1 : 0);
        if (!c.serverGone)
            continue;

        OtherApplication reader(PENWICK_TEXT_FIELD_HELPER, {"--line"});
        QSignalSpy targetFetches(platform.pasteboard.get(), &Pasteboard::targetDelivered);
        PasteboardItem item;
        item.setString("through Qt");
        platform.pasteboard->write(item);
        EXPECT_TRUE(waitUntil([&] { return platform.pasteboard->ownsContents(); }));
        EXPECT_EQ(reader.ask("clipboard").section('|', 1), "through Qt");
        EXPECT_TRUE(waitUntil([&] { return !targetFetches.isEmpty(); }));
        EXPECT_GE(platform.pasteboard->targetDeliveryCount(), 1);
    }
}

} // namespace
