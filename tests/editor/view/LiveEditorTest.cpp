// The template editor as the user meets it, without a window system: the full preset in a live
// view, keys sent to the view one at a time, and the change relay running the input rules on
// the turn after each.
#include "ViewTestSupport.h"
#include "editor/extensions/BlockExtensions.h"
#include "editor/extensions/ImageExtension.h"
#include "editor/extensions/LinkExtension.h"
#include "editor/extensions/MentionExtension.h"
#include "editor/view/EditorViewAssembly.h"
#include "editor/view/WickTextView.h"
#include "foundation/VirtualScheduler.h"
#include "platform/log/SystemLog.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace penwick;

namespace {

struct LiveEditor : testing::Test {
    VirtualScheduler scheduler;
    EditorViewAssembly editor{{scheduler, scheduler, std::make_shared<PlatformRichTextCodec>()},
                              ExtensionCatalogue::Preset::full};
    WickTextView& view = editor.view();
    EditorContext& context = editor.context();

    void SetUp() override {
        SystemLog::shared().setEchoEnabled(false);
        view.resize(500, 300);
        view.show();
    }
    void type(const QString& keys) {
        for (const QChar key : keys) {
            QTest::keyClicks(&view, QString(key));
            scheduler.runUntilIdle();
        }
    }
    void setText(const QString& content, TextRange selection) {
        view.storage().setAttributedText(
            AttributedText(content, EditorContext::defaultTypingAttributes()));
        view.storage().setSelectedRange(selection);
        view.removeAllUndoActions();
    }
    QString text() { return view.storage().string(); }
    TextFont fontAt(qsizetype index) {
        return TextAttr::font(view.storage().attributesAt(index)).value_or(TextFont());
    }
};

// What a wrapping rule marks ends with its closing markers: the next character typed is plain.
TEST_F(LiveEditor, TextTypedAfterAMarkRuleIsNotMarked) {
    const struct {
        QString typed;
        std::function<bool(LiveEditor&, qsizetype)> marked;
    } cases[] = {
        {"**word**", [](LiveEditor& e, qsizetype i) { return e.fontAt(i).isBold(); }},
        {"_word_", [](LiveEditor& e, qsizetype i) { return e.fontAt(i).italic; }},
        {"`word`", [](LiveEditor& e, qsizetype i) { return e.fontAt(i).monospace; }},
        {"~~word~~",
         [](LiveEditor& e, qsizetype i) {
             return e.view.storage().attribute(TextKey::StrikethroughStyle, i).toInt() != 0;
         }},
    };
    for (const auto& c : cases) {
        setText(QString(), {0, 0});
        type(c.typed);
        ASSERT_EQ(text(), "word") << c.typed.toStdString();
        EXPECT_TRUE(c.marked(*this, 0)) << c.typed.toStdString();
        type(" x");
        EXPECT_EQ(text(), "word x");
        EXPECT_FALSE(c.marked(*this, 5)) << c.typed.toStdString() << " carried on";
    }
}

// One command, one step on the document's own undo stack.
TEST_F(LiveEditor, EachCommandAndRuleIsOneUndoStep) {
    const QString bullet = QStringLiteral("\u2022 ");
    const struct {
        const char* label;
        QString content;
        std::function<void(LiveEditor&)> act;
        QString result;
    } cases[] = {
        {"bullets", "one\ntwo\nthree",
         [](LiveEditor& e) { e.context.executeCommand("toggleBulletList"); },
         bullet + "one\n" + bullet + "two\n" + bullet + "three"},
        {"numbers", "one\ntwo\nthree",
         [](LiveEditor& e) { e.context.executeCommand("toggleOrderedList"); },
         "1. one\n2. two\n3. three"},
        {"task", "one\ntwo\nthree",
         [](LiveEditor& e) { e.context.executeCommand("toggleTaskList"); },
         "\u2610 one\ntwo\nthree"},
        {"rule typed", "---",
         [](LiveEditor& e) {
             e.context.processInputRules({2, 1});
         },
         QString("\n") + AttachmentCharacter + "\n"},
    };
    for (const auto& c : cases) {
        setText(c.content, {0, c.content.size()});
        c.act(*this);
        scheduler.runUntilIdle();
        EXPECT_EQ(text(), c.result) << c.label;
        view.undo();
        EXPECT_EQ(text(), c.content) << c.label;
        EXPECT_FALSE(view.canUndo()) << c.label;
    }
}

TEST_F(LiveEditor, TypedDashesAreUndoneToDashes) {
    setText(QString(), {0, 0});
    type("---");
    ASSERT_EQ(text(), QString("\n") + AttachmentCharacter + "\n");
    view.undo();
    EXPECT_EQ(text(), "---");
}

// Keys that arrive together are handled in one turn of the event loop, before the turn the
// rules were queued for: each still sees what the rules made of the ones before it.
TEST_F(LiveEditor, KeysTypedInOneTurnEachSeeTheRulesOfTheOnesBefore) {
    const struct {
        QString typed;
        QString result;
        QString key;
        QVariant value;
    } cases[] = {
        {"- R", QStringLiteral("\u2022 R"), TextKey::ListType, "bullet"},
        {"1. R", "1. R", TextKey::ListType, "ordered"},
        {"# R", "R\n", TextKey::Heading, 1},
        {"a--b", QStringLiteral("a\u2014b"), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        setText(QString(), {0, 0});
        type(c.typed);
        ASSERT_EQ(text(), c.result) << "typed one key a turn";
        setText(QString(), {0, 0});
        QTest::keyClicks(&view, c.typed);
        scheduler.runUntilIdle();
        EXPECT_EQ(text(), c.result);
        if (!c.key.isEmpty()) {
            EXPECT_EQ(view.storage().attribute(c.key, 0).toString(), c.value.toString());
        }
    }
}

// A key's handlers that come before the view's own (the template pane decides Return in lists
// in a filter) already see the rules of the keys before it: a real key's shortcut check runs
// them first.
TEST_F(LiveEditor, LaterKeyFiltersSeeTheRulesOfTheKeysBefore) {
    struct Recorder : QObject {
        LiveEditor* editor = nullptr;
        QString atReturn;
        bool eventFilter(QObject*, QEvent* event) override {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Return)
                atReturn = editor->text();
            return false;
        }
    } recorder;
    recorder.editor = this;
    view.installEventFilter(&recorder);
    setText(QString(), {0, 0});
    QTest::keyClicks(&view, "- ");
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(recorder.atReturn, QStringLiteral("\u2022 "));
}

// Undo after keys typed in one turn walks back the same steps as after keys typed slowly: the
// letter, then the rule alone, leaving the characters that fired it.
TEST_F(LiveEditor, UndoAfterKeysTypedInOneTurnTakesBackTheRuleAlone) {
    const auto undoSteps = [&](bool together) {
        setText(QString(), {0, 0});
        if (together) {
            QTest::keyClicks(&view, "a - R");
            QTest::keyClick(&view, Qt::Key_Return);
            QTest::keyClicks(&view, "- S");
            scheduler.runUntilIdle();
        } else {
            type("a - R");
            QTest::keyClick(&view, Qt::Key_Return);
            scheduler.runUntilIdle();
            type("- S");
        }
        QStringList steps{text()};
        while (view.canUndo()) {
            view.undo();
            scheduler.runUntilIdle();
            steps.append(text());
        }
        return steps;
    };
    const QStringList slowly = undoSteps(false);
    ASSERT_TRUE(slowly.contains(QStringLiteral("a - R\n- "))) << slowly.join('|').toStdString();
    EXPECT_EQ(undoSteps(true), slowly);
}

TEST_F(LiveEditor, LoadingRunsNoRuleAndLeavesNothingToUndo) {
    for (const QString content : {"Wait...", "|a|b|", "go ->", "- item", "**bold**"}) {
        context.loadRTF(std::nullopt, std::nullopt, content);
        scheduler.runUntilIdle();
        EXPECT_EQ(text(), content);
        context.updateToolbarState();
        EXPECT_FALSE(context.canUndo()) << content.toStdString();
    }
}

// Text typed into a new editor, or into one that loaded no rich text, takes the editor's default
// style, and Bold and Italic (keys, the bubble menu) then change it.
TEST(LiveEditorStart, TypedTextTakesTheDefaultStyleAndBolds) {
    const struct {
        const char* label;
        std::function<void(EditorContext&)> load;
    } cases[] = {
        {"new", [](EditorContext&) {}},
        {"empty plain text",
         [](EditorContext& c) { c.loadRTF(std::nullopt, std::nullopt, QString()); }},
        {"plain text",
         [](EditorContext& c) { c.loadRTF(std::nullopt, std::nullopt, QStringLiteral("Hi ")); }},
        {"empty rich text",
         [](EditorContext& c) { c.loadRTF(QByteArray("{\\rtf1\\ansi }"), std::nullopt, "x"); }},
        {"unreadable rich text",
         [](EditorContext& c) { c.loadRTF(QByteArray("not rich"), std::nullopt, QString()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VirtualScheduler scheduler;
        EditorViewAssembly editor{{scheduler, scheduler, std::make_shared<PlatformRichTextCodec>()},
                                  ExtensionCatalogue::Preset::full};
        WickTextView& view = editor.view();
        view.resize(500, 300);
        view.show();
        c.load(editor.context());
        const qsizetype start = view.storage().length();
        view.storage().setSelectedRange({start, 0});
        QTest::keyClicks(&view, QStringLiteral("word"));
        scheduler.runUntilIdle();
        ASSERT_EQ(view.storage().string().mid(start), "word");
        const TextAttributes typed = view.storage().attributesAt(start);
        EXPECT_EQ(TextAttr::font(typed), EditorContext::defaultFont());
        EXPECT_EQ(typed.value(TextKey::ForegroundColor).value<QColor>(),
                  EditorContext::defaultTextColor());

        view.storage().setSelectedRange({start, 4});
        QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);
        for (qsizetype i = start; i < start + 4; ++i)
            EXPECT_TRUE(
                TextAttr::font(view.storage().attributesAt(i)).value_or(TextFont()).isBold())
                << i;
        EXPECT_EQ(TextAttr::font(view.storage().attributesAt(start))->pointSize, 13);
        EXPECT_TRUE(editor.context().toolbarState().value("isBold"));

        QTest::keyClick(&view, Qt::Key_I, Qt::ControlModifier);
        for (qsizetype i = start; i < start + 4; ++i) {
            const TextFont font =
                TextAttr::font(view.storage().attributesAt(i)).value_or(TextFont());
            EXPECT_TRUE(font.italic && font.isBold()) << i;
        }
        EXPECT_TRUE(editor.context().toolbarState().value("isItalic"));
    }
}

// Block commands run in an empty paragraph, the last one included, shape the text typed there.
TEST_F(LiveEditor, BlockCommandsShapeAnEmptyLastParagraph) {
    const struct {
        const char* command;
        QString key;
        QVariant value;
        QString marker;
    } cases[] = {
        {"setHeading2", TextKey::Heading, 2, ""},
        {"toggleBlockQuote", TextKey::BlockQuote, true, ""},
        {"toggleOrderedList", TextKey::ListType, "ordered", "1. "},
        {"toggleTaskList", TextKey::ListType, "task", QStringLiteral("\u2610 ")},
    };
    for (const QString before : {"", "Intro\n"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE((c.command + (" after \"" + before + "\"")).toStdString());
            setText(before, {before.size(), 0});
            view.setTypingAttributes(EditorContext::defaultTypingAttributes());
            EXPECT_TRUE(context.executeCommand(c.command));
            view.undo();
            EXPECT_EQ(text(), before) << "one step to undo";
            EXPECT_FALSE(view.storage().attribute(c.key, 0).isValid());
            view.storage().setSelectedRange({before.size(), 0});
            EXPECT_TRUE(context.executeCommand(c.command)) << "and once more, after the undo";
            type("Title");
            ASSERT_TRUE(text().startsWith(before + c.marker + "Title")) << text().toStdString();
            const qsizetype start = before.size() + c.marker.size();
            EXPECT_EQ(view.storage().attribute(c.key, start), c.value);
            EXPECT_EQ(view.storage().attribute(c.key, start + 4), c.value);
        }
    }
}

// Commands, links and pastes elsewhere leave a last paragraph ending in "->" as it is.
TEST_F(LiveEditor, ProgrammaticEditsFireNoRule) {
    const struct {
        const char* label;
        std::function<void(LiveEditor&)> act;
    } cases[] = {
        {"heading", [](LiveEditor& e) { e.context.executeCommand("setHeading1"); }},
        {"link", [](LiveEditor& e) { LinkExtension::insertLink("example.com", "x", e.context); }},
        {"paste",
         [](LiveEditor& e) {
             auto* data = new QMimeData;
             data->setText("x");
             QApplication::clipboard()->setMimeData(data);
             e.view.paste();
         }},
    };
    for (const auto& c : cases) {
        setText("top\nsee ->", {0, 0});
        c.act(*this);
        scheduler.runUntilIdle();
        EXPECT_TRUE(text().endsWith("\nsee ->")) << c.label << ": " << text().toStdString();
    }
}

TEST_F(LiveEditor, DroppedImageLandsAtTheDropPointInOneStep) {
    setText("one two", {0, 3});
    QMimeData image;
    image.setData("image/png", test::pngOf(QSize(4, 4)));
    ASSERT_TRUE(test::dropAt(view, image, 4));
    EXPECT_EQ(text(), QString("one \n") + AttachmentCharacter + "\ntwo");
    EXPECT_TRUE(view.storage().attribute(TextKey::Attachment, 5).isValid());
    view.undo();
    EXPECT_EQ(text(), "one two");
}

// The mention list and the link popover are anchored where the text is drawn.
TEST_F(LiveEditor, MentionAndLinkAnchorsComeFromTheView) {
    QRectF mentionAnchor;
    context.extension<MentionExtension>()->onTrigger = [&](const QString&, const QRectF& rect) {
        mentionAnchor = rect;
    };
    QRectF linkAnchor;
    context.extension<LinkExtension>()->onShowLinkPopover =
        [&](const QString&, const QRectF& rect) { linkAnchor = rect; };
    setText("see ", {4, 0});
    type("@");
    const auto trigger = view.firstRect({4, 0});
    ASSERT_TRUE(trigger);
    EXPECT_GT(mentionAnchor.height(), 0);
    EXPECT_EQ(mentionAnchor, *view.convertToWindow(*trigger)) << "in window coordinates";

    setText("hello", {1, 3});
    QTest::keyClick(&view, Qt::Key_K, Qt::ControlModifier);
    EXPECT_GT(linkAnchor.width(), 0);
    EXPECT_EQ(linkAnchor, *view.firstRect({1, 3})) << "in screen coordinates";
}

// The view lays out and draws the editor's attachments itself: a table shows its grid and a rule
// its line, and an image whose header claims more pixels than images are inserted under is not
// decoded or drawn.
TEST_F(LiveEditor, TablesRulesAndImagesAreDrawnByTheView) {
    setText(QStringLiteral("above\n"), {6, 0});
    ASSERT_TRUE(context.executeCommand(QStringLiteral("insertTable")));
    view.storage().setSelectedRange({view.storage().length(), 0});
    ASSERT_TRUE(context.executeCommand(QStringLiteral("insertHorizontalRule")));
    const QImage shot = view.viewport()->grab().toImage();
    const auto shows = [&](const QColor& color) {
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) == color)
                    return true;
        return false;
    };
    EXPECT_TRUE(shows(QColor(0xE5, 0xE5, 0xEA))) << "table rules";
    EXPECT_TRUE(shows(QColor(0xF5, 0xF5, 0xF7))) << "table header";
    EXPECT_TRUE(shows(QColor(0xD2, 0xD2, 0xD7))) << "horizontal rule";

    QImage huge(4, 9000, QImage::Format_RGB32);
    huge.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    huge.save(&buffer, "PNG");
    AttributedText picture(QString(QChar(0xFFFC)));
    picture.addAttribute(TextKey::Attachment,
                         QVariant::fromValue(TextAttachment{{}, png, "image/png", {}, {40, 40}}),
                         {0, 1});
    view.storage().setAttributedText(picture);
    const QImage pictureShot = view.viewport()->grab().toImage();
    for (int y = 0; y < pictureShot.height(); ++y)
        for (int x = 0; x < pictureShot.width(); ++x)
            ASSERT_NE(pictureShot.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
}

} // namespace

namespace {

// The live editor's parts and who deletes the view: its parent or the assembly, once.
TEST(EditorViewAssembly, OwnsItsViewUnlessAParentTookIt) {
    VirtualScheduler scheduler;
    const EditorCollaborators collaborators{scheduler, scheduler,
                                            std::make_shared<PlatformRichTextCodec>()};
    QPointer<WickTextView> view;
    {
        EditorViewAssembly editor(collaborators, ExtensionCatalogue::Preset::full);
        view = &editor.view();
        EXPECT_EQ(editor.context().textView(), view.data());
        EXPECT_EQ(editor.tableEditing().parent(), view.data());
    }
    EXPECT_FALSE(view) << "the assembly deleted the view it made";

    auto parent = std::make_unique<QWidget>();
    EditorViewAssembly editor(collaborators, ExtensionCatalogue::Preset::minimal, parent.get());
    view = &editor.view();
    parent.reset();
    EXPECT_FALSE(view);
    EXPECT_EQ(editor.context().textView(), nullptr) << "the context holds its view weakly";
}

// Any editor refuses an image too large for it with a warning over its window, whether the image
// was pasted, dropped or chosen with "insertImage".
TEST_F(LiveEditor, ARefusedImageIsToldInAWarning) {
    const QByteArray png = test::pngOf({9000, 1});
    const auto warnings = [&] {
        QStringList texts;
        for (QMessageBox* box : view.window()->findChildren<QMessageBox*>()) {
            if (box->isVisible())
                texts << box->text();
            box->close();
        }
        QApplication::processEvents();
        return texts;
    };
    const QString expected =
        QString::fromUtf8("Image dimensions 9000×1 exceed the 8192×8192 limit.");

    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QApplication::clipboard()->setMimeData(data);
    view.paste();
    EXPECT_EQ(warnings(), QStringList{expected}) << "pasted";

    QMimeData dropped;
    dropped.setData(QStringLiteral("image/png"), png);
    EXPECT_TRUE(test::dropAt(view, dropped, 0));
    EXPECT_EQ(warnings(), QStringList{expected}) << "dropped";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
    file.close();
    auto images = context.extension<ImageExtension>();
    ASSERT_TRUE(images && images->onChooseImageFile) << "the command can ask for a file";
    images->onChooseImageFile = [path] { return std::optional<QString>(path); };
    EXPECT_TRUE(context.executeCommand(QStringLiteral("insertImage")));
    EXPECT_EQ(warnings(), QStringList{expected}) << "chosen";
    EXPECT_EQ(text(), QString()) << "nothing went in";
}

// A link looks like one however it came in (typed in the link editor, pasted, loaded): blue and
// underlined on screen, without that look being written into the document.
TEST_F(LiveEditor, PastedAndLoadedLinksLookLikeLinks) {
    const QColor blue(0x00, 0x7A, 0xFF);
    const auto bluePixels = [&](TextRange range) {
        QApplication::processEvents();
        const QImage shot = view.viewport()->grab().toImage();
        int count = 0;
        for (const QRectF& line : view.lineRects(range, true)) {
            const QRect box = line.toAlignedRect().intersected(shot.rect());
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QColor pixel = shot.pixelColor(x, y);
                    if (pixel.blue() > 200 && pixel.red() < 120)
                        ++count;
                }
        }
        return count;
    };
    setText(QStringLiteral("Read "), {5, 0});
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<a href=\"https://example.com/guide\">the guide</a>"));
    data->setText(QStringLiteral("the guide"));
    QApplication::clipboard()->setMimeData(data);
    view.paste();
    ASSERT_EQ(text(), QStringLiteral("Read the guide"));
    const TextRange link{5, 9};
    ASSERT_TRUE(view.storage().attribute(TextKey::Link, 6).isValid());
    EXPECT_GT(bluePixels(link), 20) << "the pasted link is not drawn as a link";
    EXPECT_FALSE(view.storage().attribute(TextKey::UnderlineStyle, 6).isValid())
        << "the look is not written into the document";
    const auto underlined = [&] {
        for (const auto& selection : view.extraSelections()) {
            if (selection.cursor.selectionStart() == 5 && selection.format.fontUnderline())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(underlined());

    // A document loaded with a link, as the web editor's body comes back.
    const auto rtf = context.exportRichTextData();
    ASSERT_TRUE(rtf);
    context.loadRTF(rtf, std::nullopt, QString());
    EXPECT_GT(bluePixels(link), 20) << "a loaded link is not drawn as a link";

    // The link taken away, the text is plain again.
    view.storage().removeAttribute(TextKey::Link, link);
    EXPECT_EQ(bluePixels(link), 0);
    EXPECT_FALSE(underlined());
}

// What is pasted into a list item never leaves a half-formatted block: lines pasted into an item
// become items of that list, and a heading pasted into an empty item is a heading, not a
// bulleted one whose bullet becomes text.
TEST_F(LiveEditor, PastedBlocksInAListItemAreWholeItemsOrLeaveTheList) {
    const auto pasteText = [&](const QString& plain) {
        auto* data = new QMimeData;
        data->setText(plain);
        QApplication::clipboard()->setMimeData(data);
        view.paste();
        scheduler.runUntilIdle();
    };
    const auto paragraphs = [&] {
        QStringList out;
        const QString all = text();
        for (qsizetype at = 0; at < all.size();) {
            const TextRange paragraph = AttributedText::paragraphRange(all, {at, 0});
            const TextAttributes first = view.storage().attributesAt(paragraph.location);
            out << all.mid(paragraph.location, paragraph.length).remove('\n') + " [" +
                       first.value(TextKey::ListType).toString() +
                       (first.value(TextKey::Heading).isValid() ? "h" : "") + "]";
            at = paragraph.end();
        }
        return out.join(" | ");
    };
    const struct {
        const char* list;
        QString pasted;
        QString expected;
    } cases[] = {
        {"toggleTaskList", "first\nsecond\nthird",
         QString::fromUtf8("☐ first [task] | ☐ second [task] | ☐ third [task]")},
        {"toggleBulletList", "one\ntwo", QString::fromUtf8("• one [bullet] | • two [bullet]")},
        {"toggleOrderedList", "one\ntwo\nthree",
         "1. one [ordered] | 2. two [ordered] | 3. three [ordered]"},
        {"toggleBulletList", "# Heading", "Heading [h]"},
    };
    for (const auto& c : cases) {
        setText(QString(), {0, 0});
        ASSERT_TRUE(context.executeCommand(QString::fromLatin1(c.list)));
        pasteText(c.pasted);
        EXPECT_EQ(paragraphs().toStdString(), c.expected.toStdString()) << c.list;
    }

    // The heading copies as a heading alone.
    view.selectAll();
    view.copy();
    const QString html = QApplication::clipboard()->mimeData()->html();
    EXPECT_TRUE(html.contains("<h1>")) << html.toStdString();
    EXPECT_FALSE(html.contains(QString::fromUtf8("•"))) << html.toStdString();

    // One undo takes the whole paste back, markers and all.
    setText(QString(), {0, 0});
    ASSERT_TRUE(context.executeCommand(QStringLiteral("toggleTaskList")));
    const QString before = text();
    pasteText(QStringLiteral("a\nb"));
    view.undo();
    EXPECT_EQ(text(), before);
}

} // namespace
