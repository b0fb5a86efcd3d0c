#include "editor/view/WickTextView.h"
#include "ViewTestSupport.h"
#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorChangeRelay.h"
#include "editor/core/EditorClipboard.h"
#include "editor/core/EditorServices.h"
#include "editor/core/RichTextCodec.h"
#include "foundation/VirtualScheduler.h"
#include "platform/log/SystemLog.h"
#include "platform/text/Rtf.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace penwick;
using penwick::test::LambdaExtension;

namespace {

int countLogLines(const QString& prefix, const QString& contains = {}) {
    int count = 0;
    for (const auto& entry : SystemLog::shared().store().entriesSince(0))
        count += entry.message.startsWith(prefix) && entry.message.contains(contains);
    return count;
}

struct ViewFixture : testing::Test {
    WickTextView view;
    EditorContext context;
    std::shared_ptr<LambdaExtension> extension = std::make_shared<LambdaExtension>("probe");
    std::shared_ptr<const RichTextCodec> codec = std::make_shared<PlatformRichTextCodec>();

    void SetUp() override {
        SystemLog::shared().setEchoEnabled(false);
        SystemLog::shared().setMinimumType(LogType::debug);
        context.setRichTextCodec(codec);
        context.setTextView(&view);
    }
    void install() { context.setExtensions({extension}); }
    void setText(const AttributedText& text) {
        view.storage().setAttributedText(text);
        view.removeAllUndoActions();
    }
    QString text() { return view.storage().string(); }
    void select(TextRange range) { view.storage().setSelectedRange(range); }
    void paste(QMimeData* data) {
        QApplication::clipboard()->setMimeData(data);
        view.paste();
    }
};

// ---- keys and focus

// What an extension announces ("Bold on") reaches the live view as a screen reader reads it: the
// focused editor's accessible description, whose change the desktop's bridge passes on (it drops
// alerts). The editor's own description is back once it loses the focus.
TEST_F(ViewFixture, AnnounceReachesTheView) {
    const auto description = [&] {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        return accessible ? accessible->text(QAccessible::Description) : QString();
    };
    const QString own = description();
    context.announce(QStringLiteral("Bold on"));
    EXPECT_EQ(description().toStdString(), "Bold on");
    context.announce(QStringLiteral("Bold off"));
    EXPECT_EQ(description().toStdString(), "Bold off");
    QFocusEvent away(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&view, &away);
    EXPECT_EQ(description(), own) << "the announcement stays out of the editor's description";
}

TEST_F(ViewFixture, ConsumingBindingStopsTheKeyAndDecliningPassesItOn) {
    int bold = 0;
    int declined = 0;
    extension->bindings = {
        {"b", KeyModifier::Command, [&](EditorContext&) { return ++bold, true; }},
        {"x", {}, [&](EditorContext&) { return ++declined, false; }},
        {"1", KeyModifier::Command | KeyModifier::Shift,
         [&](EditorContext&) { return ++bold, true; }}};
    install();
    QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_X);
    QTest::keyClick(&view, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(bold, 2);
    EXPECT_EQ(declined, 1);
    EXPECT_EQ(text(), "x") << "a declined key reaches the standard handling";
}

TEST_F(ViewFixture, BindingsWinTheShortcutOverride) {
    extension->bindings = {{"b", KeyModifier::Command, [](EditorContext&) { return true; }}};
    install();
    QKeyEvent overrideEvent(QEvent::ShortcutOverride, Qt::Key_B, Qt::ControlModifier);
    QApplication::sendEvent(&view, &overrideEvent);
    EXPECT_TRUE(overrideEvent.isAccepted());
}

TEST_F(ViewFixture, ShiftReturnBreaksTheLineInsideTheParagraph) {
    QTest::keyClicks(&view, "a");
    QTest::keyClick(&view, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&view, "b");
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(text(), QString("a") + QChar(0x2028) + "b\n");
}

// Selecting text with the keys or the mouse leaves its formats as they are, and the storage
// holds the selection the view shows.
TEST_F(ViewFixture, SelectingTextKeepsItsFormatsAndTheStorageFollows) {
    AttributedText doc("plain bold", EditorContext::defaultTypingAttributes());
    doc.addAttribute(TextKey::Font,
                     QVariant::fromValue(EditorContext::defaultFont().withBold(true)), {6, 4});
    setText(doc);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.storage().selectedRange(), (TextRange{0, 10}));
    EXPECT_TRUE(TextAttr::font(view.storage().attributesAt(7))->isBold());
    EXPECT_FALSE(TextAttr::font(view.storage().attributesAt(0))->isBold());
    QTest::keyClicks(&view, "x");
    EXPECT_EQ(text(), "x") << "typing replaces the selection";
}

TEST_F(ViewFixture, FocusChangesReachTheExtensions) {
    install();
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(&view, &in);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&view, &out);
    EXPECT_EQ(extension->focused, 1);
    EXPECT_EQ(extension->blurred, 1);
}

// ---- copy

TEST_F(ViewFixture, CopyOffersFourFlavours) {
    AttributedText doc("Title\nbody text", EditorContext::defaultTypingAttributes());
    doc.addAttribute(TextKey::Heading, 1, {0, 6});
    setText(doc);
    select({0, 10});
    view.copyToClipboard();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    for (const QString& format : {ClipboardFormat::Own, ClipboardFormat::Rtf, ClipboardFormat::Html,
                                  ClipboardFormat::Plain})
        EXPECT_TRUE(copied->hasFormat(format)) << format.toStdString();
    EXPECT_EQ(copied->text(), "Title\nbody");
    const auto annotations = DocumentAnnotations::decode(copied->data(ClipboardFormat::Own));
    ASSERT_EQ(annotations.headings.size(), 1);
    EXPECT_EQ(annotations.headings[0].range, (DocumentAnnotations::CodableRange{0, 6}));
    EXPECT_TRUE(copied->html().contains("Title"));
    EXPECT_TRUE(RtfReader::looksLikeRtf(copied->data(ClipboardFormat::Rtf)));
}

// ---- paste

TEST_F(ViewFixture, OwnTypeRoundTripRestoresStructureMidParagraphAndStripsLinks) {
    AttributedText doc("Head\nbuy\nmilk\nsee ftp and web\n",
                       EditorContext::defaultTypingAttributes());
    doc.addAttribute(TextKey::Heading, 2, {0, 5});
    doc.addAttribute(TextKey::ListLevel, 1, {5, 9});
    doc.addAttribute(TextKey::ListType, QStringLiteral("task"), {5, 4});
    doc.addAttribute(TextKey::TaskItem, true, {5, 4});
    doc.addAttribute(TextKey::ListType, QStringLiteral("bullet"), {9, 5});
    doc.addAttribute(TextKey::Link, QUrl("ftp://files.example"), {18, 3});
    doc.addAttribute(TextKey::Link, QUrl("https://web.example"), {26, 3});
    setText(doc);
    select({0, doc.length()});
    view.copyToClipboard();

    WickTextView target;
    EditorContext targetContext;
    targetContext.setRichTextCodec(codec);
    targetContext.setTextView(&target);
    target.storage().setAttributedText(AttributedText("[]"));
    target.storage().setSelectedRange({1, 0});
    const int stripped = countLogLines("Stripped non-allowed links", "schemes=ftp");
    target.paste();

    const AttributedText result = target.storage().attributedText();
    EXPECT_EQ(result.string(), "[" + doc.string() + "]");
    EXPECT_EQ(result.attribute(TextKey::Heading, 1), 2);
    EXPECT_FALSE(result.attribute(TextKey::Heading, 0).isValid());
    EXPECT_EQ(result.attribute(TextKey::ListType, 6), "task");
    EXPECT_EQ(result.attribute(TextKey::TaskItem, 6), true);
    EXPECT_EQ(result.attribute(TextKey::ListType, 10), "bullet") << "each item keeps its kind";
    EXPECT_FALSE(result.attribute(TextKey::Link, 19).isValid());
    EXPECT_TRUE(result.attribute(TextKey::Link, 27).isValid());
    EXPECT_FALSE(result.attribute(TextKey::PreAnnotated, 1).isValid());
    EXPECT_EQ(countLogLines("Stripped non-allowed links", "schemes=ftp"), stripped + 1);
}

TEST_F(ViewFixture, OwnTypeAnnotationsAreClippedToThePastedText) {
    install();
    setText(AttributedText("abcdef"));
    select({3, 0});
    DocumentAnnotations annotations;
    annotations.headings.append({{0, 50}, 1});
    annotations.comments.append({{-4, 2}, "before"});
    auto* data = new QMimeData;
    data->setData(ClipboardFormat::Own, *annotations.encoded());
    data->setText("hello");
    paste(data);
    EXPECT_EQ(text(), "abchellodef");
    EXPECT_EQ(view.storage().attribute(TextKey::Heading, 3), 1);
    EXPECT_EQ(view.storage().attribute(TextKey::Heading, 7), 1);
    EXPECT_FALSE(view.storage().attribute(TextKey::Heading, 8).isValid());
    EXPECT_FALSE(view.storage().attribute(TextKey::Comment, 0).isValid());
}

TEST_F(ViewFixture, OwnTypeGoesThroughPasteRulesMarkedAsStructured) {
    QList<TextAttributes> seen;
    extension->pasteRulesList = {{"watch", [&](const AttributedText& in, EditorContext&) {
                                      seen.append(in.attributesAt(0));
                                      return std::optional<AttributedText>();
                                  }}};
    install();
    auto* data = new QMimeData;
    data->setData(ClipboardFormat::Own, QByteArray("not json"));
    data->setText("x");
    paste(data);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].value(TextKey::PreAnnotated), true);
    EXPECT_EQ(text(), "x");
}

TEST_F(ViewFixture, OwnTypeIsCappedWithoutSplittingASurrogatePair) {
    install();
    QString big(MaxPasteLength - 1, 'a');
    big += QString::fromUcs4(U"\U0001F600") + "tail";
    auto* data = new QMimeData;
    data->setData(ClipboardFormat::Own, *DocumentAnnotations().encoded());
    data->setText(big);
    paste(data);
    EXPECT_EQ(view.storage().length(), MaxPasteLength - 1);
    EXPECT_FALSE(text().back().isHighSurrogate());
}

struct SizeCase {
    qsizetype length;
    qsizetype inserted;
    bool warned;
};

class PasteSize : public ViewFixture, public testing::WithParamInterface<SizeCase> {};

TEST_P(PasteSize, CapsPlainContentAtFiveHundredThousand) {
    install();
    const int warnings = countLogLines("Paste content exceeds size limit", "maxLength=500000");
    auto* data = new QMimeData;
    data->setText(QString(GetParam().length, 'z'));
    paste(data);
    EXPECT_EQ(view.storage().length(), GetParam().inserted);
    EXPECT_EQ(countLogLines("Paste content exceeds size limit", "maxLength=500000"),
              warnings + (GetParam().warned ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, PasteSize,
                         testing::Values(SizeCase{500000, 500000, false},
                                         SizeCase{500001, 500000, true}));

TEST_F(ViewFixture, HtmlPasteRunsTheRulesWithItsSourceAndIsUndoable) {
    QString sourceSeen;
    extension->pasteRulesList = {{"upper", [&](const AttributedText& in, EditorContext&) {
                                      sourceSeen = in.attribute(TextKey::PasteSource, 0).toString();
                                      AttributedText out = in;
                                      out.replace({0, 0}, QStringLiteral(">"));
                                      return std::optional(out);
                                  }}};
    install();
    setText(AttributedText("start "));
    select({6, 0});
    auto* data = new QMimeData;
    data->setHtml("<b>bold</b> text");
    paste(data);
    EXPECT_EQ(sourceSeen, "html");
    EXPECT_EQ(text(), "start >bold text");
    EXPECT_TRUE(TextAttr::font(view.storage().attributesAt(8))->isBold());
    EXPECT_FALSE(view.storage().attribute(TextKey::PasteSource, 8).isValid());
    EXPECT_EQ(view.storage().selectedRange(), (TextRange{16, 0}));
    view.undo();
    EXPECT_EQ(text(), "start ");
}

// The minimal editor has no sanitising paste rule; pasted links of other schemes still lose
// their link and keep their text. The HTML reader drops them itself, so none reaches the
// pipeline's own check.
TEST_F(ViewFixture, PastedHtmlKeepsOnlyLinksOfAllowedSchemes) {
    install();
    const int stripped = countLogLines("Stripped non-allowed links from paste");
    auto* data = new QMimeData;
    data->setHtml(
        R"html(<a href="javascript:alert(1)">x</a> )html"
        R"html(<a href="https://a.example/">y</a> <a href="file:///etc/passwd">z</a>)html");
    paste(data);
    ASSERT_EQ(text(), "x y z");
    EXPECT_FALSE(view.storage().attribute(TextKey::Link, 0).isValid());
    EXPECT_TRUE(view.storage().attribute(TextKey::Link, 2).isValid());
    EXPECT_FALSE(view.storage().attribute(TextKey::Link, 4).isValid());
    EXPECT_EQ(countLogLines("Stripped non-allowed links from paste"), stripped);
}

// A file the pasted HTML points at must not be opened: a path such as /dev/zero would hang the
// editor. Reading a file moves its access time forward from the past date set here; `paste`
// takes HTML with an image pointing at such a file, and the answer is whether it was read.
bool pastedHtmlReadsItsImageFile(const std::function<void(QMimeData*)>& paste) {
    QTemporaryDir dir;
    const QString path = dir.filePath("local.png");
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(path, "PNG"));
    const QDateTime past(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
        EXPECT_TRUE(file.setFileTime(past, QFileDevice::FileAccessTime));
    }
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("a<img src=\"%1\">b").arg(QUrl::fromLocalFile(path).toString()));
    paste(data);
    return QFileInfo(path).fileTime(QFileDevice::FileAccessTime).toUTC() != past;
}

TEST_F(ViewFixture, PastedHtmlOpensNoLocalFiles) {
    install();
    EXPECT_FALSE(pastedHtmlReadsItsImageFile([this](QMimeData* data) { paste(data); }));
    EXPECT_TRUE(text().startsWith("a"));
}

// Before a context is attached the standard paste runs, into the live document itself.
TEST(ViewWithoutContext, PastedHtmlOpensNoLocalFiles) {
    WickTextView view;
    view.resize(300, 200);
    EXPECT_FALSE(pastedHtmlReadsItsImageFile([&view](QMimeData* data) {
        QApplication::clipboard()->setMimeData(data);
        view.paste();
        view.grab();
    }));
    EXPECT_TRUE(view.toPlainText().startsWith("a"));
}

TEST_F(ViewFixture, PlainPasteTakesTheTypingAttributes) {
    install();
    setText(AttributedText("h", {{TextKey::Heading, 3}}));
    select({1, 0});
    auto* data = new QMimeData;
    data->setText("ello");
    paste(data);
    EXPECT_EQ(text(), "hello");
    EXPECT_EQ(view.storage().attribute(TextKey::Heading, 4), 3);
}

TEST_F(ViewFixture, ImageWithoutImageExtensionPastesNothing) {
    install();
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto* data = new QMimeData;
    data->setData("image/png", png);
    data->setText("alt text");
    paste(data);
    EXPECT_EQ(text(), "");
    EXPECT_TRUE(WickTextView::imageFromMimeData(*data).has_value());
    QMimeData tooBig;
    tooBig.setData("image/png", png + QByteArray(MaxPasteImageBytes, '\0'));
    EXPECT_FALSE(WickTextView::imageFromMimeData(tooBig).has_value());
}

TEST(PastedImage, IsRefusedByItsHeaderSizeBeforeDecoding) {
    const auto pngOf = [](QSize size) {
        QImage image(size, QImage::Format_Mono); // a few bytes a row, so the test stays small
        image.fill(0);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    };
    const struct {
        QSize size;
        bool accepted;
    } cases[] = {
        {{MaxPasteImageSide, 1}, true},
        {{MaxPasteImageSide + 1, 1}, false},
        {{1, MaxPasteImageSide + 1}, false},
    };
    for (const auto& c : cases) {
        QMimeData data;
        data.setData("image/png", pngOf(c.size));
        ASSERT_LT(data.data("image/png").size(), MaxPasteImageBytes);
        EXPECT_EQ(WickTextView::imageFromMimeData(data).has_value(), c.accepted)
            << c.size.width() << "x" << c.size.height();
    }
}

struct FileCase {
    const char* label;
    const char* name;
    qint64 size; // bytes the file is padded to; 0 keeps the PNG as written
    bool accepted;
};

class ImageFile : public testing::TestWithParam<FileCase> {};

TEST_P(ImageFile, FilesAreCheckedByTypeAndSizeBeforeDecoding) {
    QTemporaryDir dir;
    const QString path = dir.filePath(GetParam().name);
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(path, "PNG"));
    if (GetParam().size > 0) {
        QFile file(path);
        ASSERT_TRUE(file.resize(GetParam().size));
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_EQ(WickTextView::imageFromMimeData(data).has_value(), GetParam().accepted)
        << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageFile,
    testing::Values(FileCase{"small png", "a.png", 0, true},
                    FileCase{"exactly the cap", "b.png", MaxPasteImageBytes, true},
                    FileCase{"one byte over", "c.png", MaxPasteImageBytes + 1, false},
                    FileCase{"not an image type", "d.txt", 0, false}));

// Making an editor installs the override; from then on every text view of the process, the
// editor itself included, draws its selection in light blue.
TEST(SelectionColor, EveryTextViewSelectsInLightBlueOnceAnEditorIsMade) {
    const QColor blue("#B3D4FC");
    WickTextView view;
    QTextEdit plain;
    QLineEdit field;
    for (const QWidget* widget : std::initializer_list<const QWidget*>{&plain, &field}) {
        EXPECT_EQ(widget->palette().color(QPalette::Active, QPalette::Highlight), blue);
        EXPECT_EQ(widget->palette().color(QPalette::Inactive, QPalette::Highlight), blue);
    }
    view.resize(300, 100);
    view.storage().setAttributedText(AttributedText("selected words"));
    view.storage().setSelectedRange({0, 14});
    view.show();
    const QImage shot = view.viewport()->grab().toImage();
    bool found = false;
    for (int y = 0; y < shot.height() && !found; ++y) {
        for (int x = 0; x < shot.width() && !found; ++x)
            found = shot.pixelColor(x, y) == blue;
    }
    EXPECT_TRUE(found) << "the editor's own selection";
}

// ---- links, rotors, caret

TEST_F(ViewFixture, LinkClicksOpenOnlyAllowedSchemes) {
    QList<QUrl> opened;
    view.setLinkOpener([&](const QUrl& url) { return opened.append(url), true; });
    EXPECT_TRUE(view.clickedOnLink(QUrl("MAILTO:someone@example.com"), 3));
    EXPECT_FALSE(view.clickedOnLink(QUrl("file:///etc/passwd"), 4));
    EXPECT_FALSE(view.clickedOnLink(QStringLiteral("javascript:alert(1)"), 5));
    EXPECT_FALSE(view.clickedOnLink(QStringLiteral("http://[bad"), 6));
    EXPECT_FALSE(view.clickedOnLink(42, 7));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_GE(countLogLines("Blocked click on link with non-allowed scheme", "scheme=file"), 1);
    EXPECT_GE(countLogLines("Blocked click on unparseable link", "charIndex=6"), 1);
}

TEST_F(ViewFixture, RotorsWalkHeadingsAndLinks) {
    AttributedText doc("  First  \nplain\nSecond\nsee site\n");
    doc.addAttribute(TextKey::Heading, 1, {0, 10});
    doc.addAttribute(TextKey::Heading, 2, {16, 7});
    doc.addAttribute(TextKey::Link, QUrl("https://example.com/a"), {27, 4});
    setText(doc);
    const auto first = view.headingRotorResult(std::nullopt, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->label, "Heading 1: First");
    const auto next = view.headingRotorResult(first->range.location, true);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->range.location, 16);
    EXPECT_FALSE(view.headingRotorResult(next->range.location, true));
    EXPECT_EQ(view.headingRotorResult(std::nullopt, false)->range.location, 16);
    EXPECT_EQ(view.linkRotorResult(std::nullopt, true)->label, "site — https://example.com/a");
}

TEST_F(ViewFixture, AccessibleNameIsAlwaysTheTemplateEditor) {
    context.setTextViewAccessibilityLabel(QString("Something else"));
    context.configureTextView();
    EXPECT_EQ(view.accessibleName(), "Template editor");
    EXPECT_EQ(view.accessibleDescription(), "Rich text editor");
}

TEST_F(ViewFixture, CaretNearTheBottomScrollsToKeepEightyPointsBelow) {
    view.resize(300, 200);
    view.show();
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("line %1").arg(i);
    setText(AttributedText(lines.join('\n')));
    const int height = view.viewport()->height();
    // The first line whose bottom lies inside the last 50 points, and one 60 points up.
    auto lineBottom = [&](int line) {
        QTextCursor at(view.document());
        at.setPosition(int(lines.mid(0, line).join('\n').size()) + (line > 0 ? 1 : 0));
        return std::pair(at.position(), view.cursorRect(at).bottom());
    };
    int near = 0;
    while (lineBottom(near).second <= height - WickTextView::CaretScrollMargin)
        ++near;
    ASSERT_LT(lineBottom(near).second, height);
    int far = near;
    while (far > 0 && lineBottom(far).second > height - 60)
        --far;

    select({lineBottom(far).first, 0});
    view.keepCaretVisible();
    EXPECT_EQ(view.verticalScrollBar()->value(), 0) << "a line 60 points up does not scroll";

    select({lineBottom(near).first, 0});
    view.keepCaretVisible();
    EXPECT_NEAR(lineBottom(near).second, height - WickTextView::CaretScrollDistance, 1);
}

// Records the areas it is asked to paint, and paints them so a grab can see it.
class RecordingRenderer final : public BlockBackgroundRenderer {
public:
    QString attributeKey() const override { return TextKey::BlockQuote; }
    void draw(QPainter& painter, const QRectF& rect) override {
        rects.append(rect);
        painter.fillRect(rect, Qt::green);
    }
    QList<QRectF> rects;
};

class RendererExtension final : public LambdaExtension {
public:
    RendererExtension() : LambdaExtension("renderer") {}
    BlockBackgroundRendererList blockBackgroundRenderers() override { return {renderer}; }
    std::shared_ptr<RecordingRenderer> renderer = std::make_shared<RecordingRenderer>();
};

TEST_F(ViewFixture, BlockBackgroundsAndHighlightsArePaintedBehindTheText) {
    auto extension = std::make_shared<RendererExtension>();
    context.setExtensions({extension});
    AttributedText doc("plain\nquoted one\nquoted two\nplain\nfind me");
    doc.addAttribute(TextKey::BlockQuote, true, {6, 22});
    setText(doc);
    context.decorations().set(DecorationKind::search, {{{40, 2}, QColor(Qt::yellow), {}}});
    view.resize(400, 300);
    view.show();
    const QImage shot = view.viewport()->grab().toImage();

    ASSERT_EQ(extension->renderer->rects.size(), 1) << "one area for the two quoted paragraphs";
    const QRectF area = extension->renderer->rects.first();
    const QList<QRectF> firstLine = view.lineRects({0, 1}, false);
    EXPECT_GT(area.top(), firstLine.first().bottom() - 1);
    EXPECT_NEAR(area.height(), 2 * firstLine.first().height(), 2);
    const QPoint inside = area.center().toPoint();
    EXPECT_EQ(shot.pixelColor(inside.x() + 150, inside.y()), QColor(Qt::green));

    const QRectF highlight = view.lineRects({40, 2}, true).first();
    EXPECT_GT(highlight.left(), 0);
    EXPECT_LT(highlight.width(), 40);
}

// Decorations are drawn by kind, each kind over the ones below it, and never reach the text.
TEST_F(ViewFixture, DecorationsAreDrawnInTheirStackingOrderOutsideTheDocument) {
    install();
    setText(AttributedText("find      Jane\nlet x = 1"));
    view.resize(400, 200);
    view.show();
    const QColor personal(0, 200, 0), hit(200, 0, 200), code(0, 0, 255);
    auto& layer = context.decorations();
    const AttributedText before = view.storage().attributedText();
    // Set top kind first: the order of setting must not matter.
    layer.set(DecorationKind::search, {{{4, 3}, hit, {}}});
    layer.set(DecorationKind::personalData, {{{4, 6}, personal, {}}});
    layer.set(DecorationKind::syntax, {{{15, 3}, {}, code}});

    const QImage shot = view.viewport()->grab().toImage();
    // Over spaces, where no glyph covers the box.
    const auto colourIn = [&](TextRange range) {
        return shot.pixelColor(view.lineRects(range, true).first().center().toPoint());
    };
    EXPECT_EQ(colourIn({5, 1}), hit) << "the search hit lies over the finding";
    EXPECT_EQ(colourIn({8, 1}), personal);

    const auto selections = view.decorationSelections();
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections.first().cursor.selectionStart(), 15);
    EXPECT_EQ(selections.first().cursor.selectionEnd(), 18);
    EXPECT_EQ(selections.first().format.foreground().color(), code);

    EXPECT_EQ(view.storage().attributedText(), before) << "decorations are not attributes";
    view.selectAll();
    view.copyToClipboard();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->html().contains("#c800c8", Qt::CaseInsensitive));
    EXPECT_FALSE(copied->html().contains("#0000ff", Qt::CaseInsensitive));

    // Typing before the decorations moves them; typing inside one drops it.
    view.storage().replace({0, 0}, QStringLiteral(">"));
    EXPECT_EQ(layer.decorations(DecorationKind::search).first().range, TextRange(5, 3));
    view.storage().replace({6, 0}, QStringLiteral("x"));
    EXPECT_TRUE(layer.decorations(DecorationKind::search).isEmpty());
    EXPECT_TRUE(layer.decorations(DecorationKind::personalData).isEmpty());
    EXPECT_EQ(layer.decorations(DecorationKind::syntax).first().range, TextRange(17, 3));
}

// ---- the one undoable path

TEST_F(ViewFixture, InputRuleEditsUndoApartFromTyping) {
    VirtualScheduler scheduler;
    EditorChangeRelay relay(context, scheduler);
    extension->rules = {test::arrowRule()};
    install();
    QTest::keyClicks(&view, "a->");
    scheduler.runUntilIdle();
    EXPECT_EQ(text(), "a→");
    QTest::keyClicks(&view, " b");
    scheduler.runUntilIdle();
    EXPECT_EQ(text(), "a→ b");
    view.undo();
    scheduler.runUntilIdle();
    EXPECT_EQ(text(), "a→");
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    scheduler.runUntilIdle();
    EXPECT_EQ(text(), "a->") << "undo takes back the rule alone, and it does not fire again";
    QTest::keyClicks(&view, "c");
    scheduler.runUntilIdle();
    EXPECT_EQ(text(), "a->c") << "the text stays consistent after undo";
}

// Rules still waiting for characters typed into a view that the context gave up are dropped;
// the keys of the view it took instead run the waiting rules.
TEST_F(ViewFixture, AReplacedViewLeavesItsWaitingRulesAndTheNewOneRunsThem) {
    VirtualScheduler scheduler;
    EditorChangeRelay relay(context, scheduler);
    extension->rules = {test::arrowRule()};
    install();
    QTest::keyClicks(&view, "ab->");
    WickTextView other;
    context.setTextView(&other);
    QTest::keyClicks(&other, "c");
    scheduler.runUntilIdle();
    EXPECT_EQ(text(), "ab->");
    EXPECT_EQ(other.storage().string(), "c");
    QTest::keyClicks(&other, "->d");
    EXPECT_EQ(other.storage().string(), QStringLiteral("c\u2192d"));
    QTest::keyClicks(&view, "->e");
    scheduler.runUntilIdle();
    EXPECT_EQ(text(), "ab->->e") << "the old view is no longer watched";
}

TEST_F(ViewFixture, LoadedDocumentHasNothingToUndo) {
    context.loadRTF(QByteArray("not rtf"), std::nullopt, "plain");
    context.updateToolbarState();
    EXPECT_EQ(text(), "plain");
    EXPECT_FALSE(context.canUndo());
    QTest::keyClicks(&view, "x");
    context.updateToolbarState();
    EXPECT_TRUE(context.canUndo());
}

// ---- where programmatic edits land and what they report

TEST_F(ViewFixture, DroppedTextLandsAtTheDropPoint) {
    install();
    view.resize(400, 200);
    view.show();
    setText(AttributedText("one two three"));
    select({0, 3});
    QMimeData data;
    data.setText("X");
    EXPECT_TRUE(test::dropAt(view, data, 8));
    EXPECT_EQ(text(), "one two Xthree") << "neither the selection nor the caret decides";
    EXPECT_EQ(view.storage().selectedRange(), (TextRange{9, 0}));
    view.undo();
    EXPECT_EQ(text(), "one two three");

    QMimeData image;
    image.setData("image/png", test::pngOf(QSize(4, 4)));
    EXPECT_FALSE(test::dropAt(view, image, 8)) << "an editor without images takes none";
    EXPECT_EQ(text(), "one two three");
}

// The step that closes a programmatic edit off from typing is not itself reported: reported, it
// read as an edit of the last paragraph and ran the input rules there.
TEST_F(ViewFixture, APasteReportsOnlyWhatItInserted) {
    VirtualScheduler scheduler;
    EditorChangeRelay relay(context, scheduler);
    extension->rules = {test::arrowRule()};
    install();
    setText(AttributedText("top\nsee ->"));
    select({0, 0});
    QList<TextRange> reported;
    QObject::connect(
        &view.storage(), &TextStorage::edited,
        [&](TextStorage::EditMask, TextRange range, qsizetype) { reported.append(range); });
    auto* data = new QMimeData;
    data->setText("x");
    paste(data);
    scheduler.runUntilIdle();
    EXPECT_EQ(reported, QList<TextRange>({{0, 1}}));
    EXPECT_EQ(text(), "xtop\nsee ->");
}

TEST_F(ViewFixture, ContextMenuUndoAndRedoDoNotFireTheRuleAgain) {
    VirtualScheduler scheduler;
    EditorChangeRelay relay(context, scheduler);
    extension->rules = {test::arrowRule()};
    install();
    view.resize(300, 200);
    view.show();
    QTest::keyClicks(&view, "a->");
    scheduler.runUntilIdle();
    ASSERT_EQ(text(), "a→");
    const auto fromMenu = [&](const QString& name) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                view.viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view.viewport(), &event);
        std::unique_ptr<QMenu> menu(view.findChild<QMenu*>());
        ASSERT_TRUE(menu);
        auto* action = menu->findChild<QAction*>(name);
        ASSERT_TRUE(action && action->isEnabled()) << name.toStdString();
        action->trigger();
        scheduler.runUntilIdle();
    };
    fromMenu("edit-undo");
    EXPECT_EQ(text(), "a->");
    fromMenu("edit-redo");
    EXPECT_EQ(text(), "a→");
    fromMenu("edit-undo");
    EXPECT_EQ(text(), "a->");
}

TEST_F(ViewFixture, FirstRectIsWhereTheRangeIsDrawnOnScreen) {
    view.resize(300, 200);
    view.show();
    setText(AttributedText("hello world\nnext"));
    const auto caretOnScreen = [&](qsizetype at) {
        QTextCursor place(view.document());
        place.setPosition(int(at));
        const QRect caret = view.cursorRect(place);
        return QRectF(view.viewport()->mapToGlobal(caret.topLeft()), caret.size());
    };
    const auto word = view.firstRect({6, 5});
    ASSERT_TRUE(word);
    EXPECT_NEAR(word->left(), caretOnScreen(6).left(), 1);
    EXPECT_NEAR(word->right(), caretOnScreen(11).left(), 1);
    EXPECT_NEAR(word->top(), caretOnScreen(6).top(), 1);
    EXPECT_NEAR(word->height(), caretOnScreen(6).height(), 1);
    EXPECT_EQ(view.firstRect({6, 10})->right(), word->right()) << "the first line only";
    const auto caret = view.firstRect({12, 0});
    ASSERT_TRUE(caret);
    EXPECT_EQ(caret->width(), 0);
    EXPECT_NEAR(caret->top(), caretOnScreen(12).top(), 1);
    EXPECT_FALSE(view.firstRect({16, 1}));
    EXPECT_EQ(view.convertToWindow(*caret)->topLeft(), view.mapFromGlobal(caret->topLeft()))
        << "the view is its own window here";
}

} // namespace
