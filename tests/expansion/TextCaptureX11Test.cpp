// Capturing the selection of another program on a real X server (Xvfb): a Qt text field in a
// process of its own, the clipboard shared with it, and Ctrl+C posted with XTest.
#include "expansion/CrossApplicationPlatform.h"
#include "expansion/ExpansionAssembly.h"
#include "expansion/TextCaptureService.h"

#include "editor/core/RichTextCodec.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/input/KeyGrabber.h"
#include "platform/input/KeyInjector.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "support/CrossAppTestUtil.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace penwick;
using test::OtherApplication;
using test::waitUntil;

namespace {

QByteArray pngBytes() {
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class TextCaptureX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        session = DisplaySession::current();
        ASSERT_TRUE(session.allowsCrossApplicationInput()) << session.name().toStdString();
        platform = CrossApplicationPlatform::create(session, scheduler);
        services = std::make_unique<ExpansionServices>(makeExpansionServices(
            {platform, defaults, scheduler, codec, defaultHtmlConverters(), nullptr}));
    }

    void bringToFront(OtherApplication& application) {
        bringToFront(quint32(application.windowId()));
    }
    void bringToFront(quint32 windowId) {
        ASSERT_TRUE(test::bringToFront(*platform.frontmost, windowId));
    }

    test::LogCapture log;
    DisplaySession session;
    QtScheduler scheduler;
    UserDefaults defaults;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
};

TEST_F(TextCaptureX11Test, CapturesAnotherProgramsSelectionAndGivesTheClipboardBack) {
    OtherApplication field(PENWICK_TEXT_FIELD_HELPER, {});
    ASSERT_NE(field.windowId(), 0u);
    bringToFront(field);
    ASSERT_EQ(field.ask("set Please capture this phrase"), "ok");
    ASSERT_EQ(field.ask("select 7 14"), "ok");

    // What the user had copied: words and a picture.
    PasteboardItem users;
    users.setString("the user's clipboard");
    users.set(PasteboardType::Png, pngBytes());
    platform.pasteboard->write(users);
    // The clipboard's new owner reaches the X server on the event loop's next flush.
    ASSERT_TRUE(waitUntil([&] {
        return field.ask("clipboard").section('|', 1) == "the user's clipboard";
    })) << field.ask("clipboard").toStdString();

    const auto outcome = test::start(services->textCapture->captureSelectedText());
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }, 15000));
    ASSERT_FALSE(outcome->error);
    ASSERT_TRUE(*outcome->value) << log.lines().join('\n').toStdString();
    const CapturedText& captured = **outcome->value;
    EXPECT_EQ(captured.plainText, "capture");
    EXPECT_EQ(captured.source, CapturedText::CaptureSource::clipboardFallback);
    ASSERT_TRUE(captured.attributedString);
    EXPECT_EQ(captured.attributedString->string(), "capture");
    EXPECT_TRUE(captured.htmlString) << "the field's copy offers HTML";
    EXPECT_TRUE(captured.rtfData);

    // The other program sees the user's clipboard again, picture included.
    const QString clipboard = field.ask("clipboard");
    EXPECT_EQ(clipboard.section('|', 1), "the user's clipboard");
    EXPECT_TRUE(clipboard.section('|', 0).split(',').contains("image/png"))
        << clipboard.toStdString();
    EXPECT_EQ(platform.pasteboard->data(PasteboardType::Png), pngBytes());
    // The field kept its text and selection untouched.
    EXPECT_EQ(field.ask("text"), "text Please capture this phrase");
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("capture this") || line.contains("user's clipboard"))
            << line.toStdString();
}

// The capture starts on the hotkey's press; while the user still holds its key the hotkey's
// grab takes every key, a Ctrl+C too. The copy waits for the key to be let go.
TEST_F(TextCaptureX11Test, CopiesOnceTheHotkeyIsLetGo) {
    OtherApplication field(PENWICK_TEXT_FIELD_HELPER, {});
    ASSERT_NE(field.windowId(), 0u);
    bringToFront(field);
    ASSERT_EQ(field.ask("set Please capture this phrase"), "ok");
    ASSERT_EQ(field.ask("select 7 14"), "ok");
    KeyGrabber& hotkeys = *services->hotkeyGrabber;
    const KeyChord hotkey{VirtualKey::F9, InputModifier::Option};
    ASSERT_EQ(hotkeys.grab(hotkey), KeyGrabber::GrabResult::grabbed);
    bool pressed = false;
    QObject::connect(&hotkeys, &KeyGrabber::pressed, [&pressed] { pressed = true; });
    ASSERT_EQ(test::xdotool({"keydown", "alt+F9"}), 0);
    ASSERT_TRUE(waitUntil([&] { return pressed; }));
    ASSERT_TRUE(hotkeys.holdsKeyboard());

    const auto outcome = test::start(services->textCapture->captureSelectedText());
    // The user lets go a moment after pressing.
    QTimer::singleShot(300, [] { test::xdotool({"keyup", "F9", "alt"}); });
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }, 15000));
    hotkeys.ungrab(hotkey);
    ASSERT_TRUE(*outcome->value) << log.lines().join('\n').toStdString();
    EXPECT_EQ((*outcome->value)->plainText, "capture");
    EXPECT_EQ((*outcome->value)->source, CapturedText::CaptureSource::clipboardFallback)
        << "the copy did not land";
    EXPECT_TRUE((*outcome->value)->htmlString);
}

// Ctrl+C in a terminal interrupts the program running there: the capture never posts it.
TEST_F(TextCaptureX11Test, NeverPressesCtrlCInATerminal) {
    QTemporaryDir dir;
    const QString out = dir.filePath("line.txt");
    OtherApplication terminal("xterm",
                              {"-name", "pwcapture", "-e", "sh", "-c",
                               QString("read line; printf '%s' \"$line\" > '%1'").arg(out)},
                              {}, false);
    const quint32 window = test::visibleWindowOfClass("pwcapture");
    ASSERT_NE(window, 0u);
    bringToFront(window);
    PasteboardItem users;
    users.setString("kept");
    platform.pasteboard->write(users);
    const qint64 changes = platform.pasteboard->changeCount();

    const auto outcome = test::start(services->textCapture->captureSelectedText());
    ASSERT_TRUE(waitUntil([&] { return outcome->finished; }, 15000));
    EXPECT_EQ(*outcome->value, std::nullopt);
    EXPECT_EQ(platform.pasteboard->changeCount(), changes);
    EXPECT_TRUE(log.contains("Active application is a terminal — no copy simulated"));

    // The shell still reads its line: it was never interrupted.
    ASSERT_EQ(test::xdotool({"type", "--delay", "20", "alive"}), 0);
    platform.injector->tap({VirtualKey::Return});
    ASSERT_TRUE(waitUntil([&] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "alive";
    }));
}

} // namespace
