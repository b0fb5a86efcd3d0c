// The clipboard and the character limit in a real editor window under X, keys typed by xdotool.
#include "editor/core/EditorClipboard.h"
#include "editor/features/CharacterLimitExtension.h"
#include "editor/view/EditorViewAssembly.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "platform/log/SystemLog.h"
#include "support/X11TestUtil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace penwick;

namespace {

using test::waitUntil;
using test::xdotool;

// A full editor in a window of its own with the keyboard focus.
struct Window {
    EditorViewAssembly editor{
        {QtScheduler::main(), SystemClock::instance(), std::make_shared<PlatformRichTextCodec>()},
        ExtensionCatalogue::Preset::full};
    WickTextView& view = editor.view();

    bool focus() {
        view.resize(500, 300);
        view.show();
        view.activateWindow();
        if (!QTest::qWaitForWindowActive(&view))
            return false;
        view.setFocus();
        return waitUntil([&] { return view.hasFocus(); });
    }
    int keys(const QStringList& keys) {
        return xdotool(
            QStringList{"key", "--window", QString::number(view.winId()), "--delay", "40"} + keys);
    }
};

class PasteTyping : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        SystemLog::shared().setEchoEnabled(false);
    }
};

TEST_F(PasteTyping, BackspaceLeavesATextOverTheLimitAndTypingStopsAtIt) {
    Window window;
    ASSERT_TRUE(window.focus());
    WickTextView& view = window.view;
    view.storage().setAttributedText(
        AttributedText("twelve chars", EditorContext::defaultTypingAttributes()));
    view.storage().setSelectedRange({12, 0});
    window.editor.context().extension<CharacterLimitExtension>()->setLimit(10);

    ASSERT_EQ(window.keys({"BackSpace"}), 0);
    ASSERT_TRUE(waitUntil([&] { return view.storage().string() == "twelve char"; }))
        << view.storage().string().toStdString();
    ASSERT_EQ(window.keys({"x", "BackSpace", "y", "BackSpace", "z"}), 0);
    EXPECT_TRUE(waitUntil([&] { return view.storage().string() == "twelve chz"; }))
        << view.storage().string().toStdString();
}

TEST_F(PasteTyping, CopiedStructurePastesBackAndCopiesAsMarkdown) {
    Window source;
    ASSERT_TRUE(source.focus());
    AttributedText text("Title\nbody words", EditorContext::defaultTypingAttributes());
    text.addAttribute(TextKey::Heading, 2, {0, 6});
    source.view.storage().setAttributedText(text);
    ASSERT_EQ(source.keys({"ctrl+a", "ctrl+c"}), 0);
    ASSERT_TRUE(waitUntil([] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasFormat(ClipboardFormat::Own) && data->text() == "Title\nbody words";
    }));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    for (const QString& format : {ClipboardFormat::Rtf, ClipboardFormat::Html})
        EXPECT_TRUE(copied->hasFormat(format)) << format.toStdString();

    Window target;
    ASSERT_TRUE(target.focus());
    ASSERT_EQ(target.keys({"ctrl+v"}), 0);
    ASSERT_TRUE(waitUntil([&] { return target.view.storage().string() == "Title\nbody words"; }))
        << target.view.storage().string().toStdString();
    EXPECT_EQ(target.view.storage().attribute(TextKey::Heading, 0), 2);

    ASSERT_EQ(target.keys({"ctrl+a"}), 0);
    ASSERT_TRUE(waitUntil([&] { return target.view.storage().selectedRange().length == 16; }))
        << "the storage follows the selection the keys made";
    ASSERT_EQ(target.keys({"ctrl+shift+c"}), 0);
    EXPECT_TRUE(waitUntil([] {
        return QGuiApplication::clipboard()->text() == "## Title\n\nbody words";
    })) << QGuiApplication::clipboard()->text().toStdString();
}

} // namespace
