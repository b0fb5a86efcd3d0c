#include "editor/extensions/BlockExtensions.h"
#include "editor/extensions/TableExtension.h"
#include "editor/view/EditorViewAssembly.h"
#include "editor/view/TableAttachmentView.h"
#include "editor/view/TableEditingHost.h"
#include "editor/view/WickTextView.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "platform/log/SystemLog.h"
#include "support/X11TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

using test::waitUntil;
using test::xdotool;

// A real editor window with the full preset, as the app builds it, running on the event loop; the
// view draws blocks and attachments itself.
struct Editor {
    EditorViewAssembly assembly{
        {QtScheduler::main(), SystemClock::instance(), std::make_shared<PlatformRichTextCodec>()},
        ExtensionCatalogue::Preset::full};
    WickTextView& view = assembly.view();
    EditorContext& context = assembly.context();

    Editor() {
        view.resize(700, 520);
        view.show();
        view.activateWindow();
    }
    bool focus() {
        return QTest::qWaitForWindowActive(&view) && waitUntil([&] {
                   view.setFocus();
                   return view.hasFocus();
               });
    }
    int type(const QString& text) {
        return xdotool(
            {"type", "--window", QString::number(view.winId()), "--delay", "40", "--", text});
    }
    int key(const QString& name) {
        return xdotool({"key", "--window", QString::number(view.winId()), name});
    }
    QString text() { return view.storage().string(); }
    QVariant at(const QString& key, qsizetype index) {
        return index < view.storage().length() ? view.storage().attribute(key, index) : QVariant();
    }
};

bool hasAttachment(Editor& editor, const QString& kind) {
    const QString text = editor.text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == AttachmentCharacter &&
            editor.at(TextKey::Attachment, i).value<TextAttachment>().kind == kind)
            return true;
    }
    return false;
}

class ExtensionsTyping : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display";
        SystemLog::shared().setEchoEnabled(false);
    }
};

TEST_F(ExtensionsTyping, TypedMarkersBecomeBlocks) {
    struct Case {
        QString typed;
        std::function<bool(Editor&)> made;
    };
    const QList<Case> cases{
        {"- ", [](Editor& e) { return e.at(TextKey::ListType, 0) == "bullet"; }},
        {"1. ", [](Editor& e) { return e.at(TextKey::ListType, 0) == "ordered"; }},
        {"> ", [](Editor& e) { return e.at(TextKey::BlockQuote, 0).isValid(); }},
        {"``` ", [](Editor& e) { return e.at(TextKey::CodeBlock, 0).isValid(); }},
        {"---",
         [](Editor& e) { return hasAttachment(e, HorizontalRuleExtension::attachmentKind); }},
        {"|a|b|", [](Editor& e) { return hasAttachment(e, TableExtension::attachmentKind); }},
    };
    for (const Case& c : cases) {
        Editor editor;
        ASSERT_TRUE(editor.focus());
        ASSERT_EQ(editor.type(c.typed), 0);
        EXPECT_TRUE(waitUntil([&] { return c.made(editor); }))
            << c.typed.toStdString() << " gave " << editor.text().toStdString();
    }
}

TEST_F(ExtensionsTyping, TextTypedAfterABoldRuleIsPlain) {
    Editor editor;
    ASSERT_TRUE(editor.focus());
    ASSERT_EQ(editor.type("**word**"), 0);
    ASSERT_TRUE(waitUntil([&] { return editor.text() == "word"; })) << editor.text().toStdString();
    ASSERT_EQ(editor.type(" x"), 0);
    ASSERT_TRUE(waitUntil([&] { return editor.text() == "word x"; }))
        << editor.text().toStdString();
    const auto bold = [&](qsizetype index) {
        const auto font = TextAttr::font(editor.view.storage().attributesAt(index));
        return font && font->isBold();
    };
    EXPECT_TRUE(bold(0));
    EXPECT_FALSE(bold(5)) << "the bold ends with its closing asterisks";
}

TEST_F(ExtensionsTyping, ScreenshotShowsTheBlocksDrawn) {
    Editor editor;
    ASSERT_TRUE(editor.focus());
    ASSERT_EQ(editor.type("|a|b|"), 0);
    ASSERT_TRUE(waitUntil([&] { return hasAttachment(editor, TableExtension::attachmentKind); }));
    ASSERT_EQ(editor.key("ctrl+End"), 0);
    ASSERT_EQ(editor.type("---"), 0);
    ASSERT_TRUE(
        waitUntil([&] { return hasAttachment(editor, HorizontalRuleExtension::attachmentKind); }));
    ASSERT_EQ(editor.key("ctrl+End"), 0);
    ASSERT_EQ(editor.type("> quoted"), 0);
    ASSERT_EQ(editor.key("Return"), 0);
    ASSERT_EQ(editor.type("- item"), 0);
    ASSERT_EQ(editor.key("Return"), 0);
    ASSERT_EQ(editor.type("``` let x = 1"), 0);
    ASSERT_TRUE(waitUntil([&] { return editor.text().endsWith("let x = 1\n"); }))
        << editor.text().toStdString();

    QCoreApplication::processEvents();
    const QImage shot = editor.view.viewport()->grab().toImage();
    const QString path = QDir::temp().filePath("penwick-editor-extensions.png");
    shot.save(path);
    const auto contains = [&](const QColor& colour) {
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixelColor(x, y) == colour)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(contains(BlockQuoteExtension::backgroundColor()))
        << "quote box, see " << path.toStdString();
    EXPECT_TRUE(contains(BlockQuoteExtension::stripeColor())) << "quote stripe";
    EXPECT_TRUE(contains(QColor(0xE5, 0xE5, 0xEA))) << "table rules";
    EXPECT_TRUE(contains(QColor(0xD1, 0xD1, 0xD6))) << "horizontal rule";
    EXPECT_TRUE(contains(CodeBlockExtension::codeBackground())) << "code box";
}

TEST_F(ExtensionsTyping, TableCellsAreEditedInPlaceAsDocumentEdits) {
    Editor editor;
    TableEditingHost* host = &editor.assembly.tableEditing();
    ASSERT_TRUE(editor.focus());
    ASSERT_EQ(editor.type("|a|b|"), 0);
    ASSERT_TRUE(waitUntil([&] { return hasAttachment(editor, TableExtension::attachmentKind); }));
    QCoreApplication::processEvents();
    std::optional<TableEditingHost::Hit> hit;
    for (int y = 0; y < 300 && !hit; y += 5)
        hit = host->tableAt(QPoint(100, y));
    ASSERT_TRUE(hit) << "the table is found under the pointer";
    editor.view.document()->setModified(false);

    const QPoint cell = (hit->rect.topLeft() + QPointF(100, 44 + 15)).toPoint();
    QTest::mouseClick(editor.view.viewport(), Qt::LeftButton, {}, cell);
    ASSERT_TRUE(host->activeGrid());
    ASSERT_TRUE(waitUntil([&] { return host->activeGrid()->editor()->hasFocus(); }));
    ASSERT_EQ(editor.type("hi"), 0);
    const auto stored = [&] {
        const auto model = TableExtension::tableAt(editor.view.storage(), hit->position);
        return model ? model->cellText(0, 0) : QString("no table");
    };
    EXPECT_TRUE(waitUntil([&] { return stored() == "hi"; })) << stored().toStdString();
    EXPECT_TRUE(editor.view.document()->isModified()) << "a cell edit marks the document changed";
    EXPECT_TRUE(editor.view.canUndo());
    editor.view.undo();
    EXPECT_EQ(stored(), "h") << "each keystroke is one undo step";
}

} // namespace
