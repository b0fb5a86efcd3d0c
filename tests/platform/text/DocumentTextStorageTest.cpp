// What only the live-document adapter has to get right; shared behaviour is in TextStorageTest.
#include "platform/text/DocumentTextStorage.h"
#include "TextTestSupport.h"
#include "platform/text/TextStorageSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

struct Edit {
    TextStorage::EditMask mask;
    TextRange range;
    qsizetype delta;
};

class DocumentTextStorageTest : public ::testing::Test {
protected:
    DocumentTextStorageTest() {
        QObject::connect(&storage, &TextStorage::edited,
                         [this](TextStorage::EditMask mask, TextRange range, qsizetype delta) {
                             edits.append({mask, range, delta});
                         });
    }
    QTextCharFormat formatAt(int position) {
        QTextCursor cursor(&document);
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }

    QTextDocument document;
    DocumentTextStorage storage{&document};
    QList<Edit> edits;
};

} // namespace

TEST_F(DocumentTextStorageTest, StandardAttributesBecomeDrawableFormats) {
    ParagraphStyle centred;
    centred.alignment = ParagraphStyle::Center;
    centred.headIndent = 12;
    TextAttributes attributes{
        {TextKey::Font, QVariant::fromValue(TextFont{"Serif", 15, TextFont::Bold, true, false})},
        {TextKey::ForegroundColor, QColor(Qt::blue)},
        {TextKey::UnderlineStyle, 1},
        {TextKey::Link, QUrl("https://example.com")},
        {TextKey::Heading, 1},
        {TextKey::ParagraphStyle, QVariant::fromValue(centred)},
    };
    storage.setAttributedText(AttributedText(QStringLiteral("Title\nbody"), attributes));

    const QTextCharFormat format = formatAt(2);
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(format.fontItalic());
    EXPECT_EQ(format.fontPointSize(), 15);
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{"Serif"});
    EXPECT_EQ(format.foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(format.fontUnderline());
    EXPECT_EQ(format.anchorHref(), "https://example.com");
    const QTextBlockFormat block = document.begin().blockFormat();
    EXPECT_EQ(block.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(block.leftMargin(), 12);
    EXPECT_EQ(document.blockCount(), 2);
    EXPECT_EQ(document.begin().textList(), nullptr);
}

TEST_F(DocumentTextStorageTest, SystemMonospacedTextIsDrawnInAMonospacedFontAndReadsBack) {
    const TextFont code{QString(), 13, TextFont::Regular, false, true};
    storage.setAttributedText(
        AttributedText(QStringLiteral("let x = 1"), {{TextKey::Font, QVariant::fromValue(code)}}));
    // Measured rather than asked: some monospaced fonts do not report themselves as fixed pitch.
    const QFontMetricsF metrics(formatAt(2).font());
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')),
              metrics.horizontalAdvance(QLatin1Char('W')))
        << "code must not be drawn in the proportional default font";
    const auto read = TextAttr::font(storage.attributesAt(2));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->family.isEmpty());
    EXPECT_TRUE(read->monospace);
}

TEST_F(DocumentTextStorageTest, AttachmentsAreTextObjects) {
    TextAttachment rule{TextKey::HorizontalRuleNode, {}, {}, {}, {}};
    storage.setAttributedText(AttributedText(QString(AttachmentCharacter),
                                             {{TextKey::Attachment, QVariant::fromValue(rule)}}));
    EXPECT_EQ(formatAt(0).objectType(), DocumentTextStorage::AttachmentObjectType);
    EXPECT_EQ(document.characterAt(0), QChar(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(TextAttr::attachment(storage.attributesAt(0)), rule);
}

TEST_F(DocumentTextStorageTest, ImagesTakeTheirDisplaySizeInTheLayout) {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    TextAttachment sized{{}, png.data(), QStringLiteral("image/png"), {}, QSizeF(40, 20)};
    TextAttachment natural{{}, png.data(), QStringLiteral("image/png"), {}, {}};
    AttributedText text;
    for (const auto& attachment : {sized, natural}) {
        text.append(QString(AttachmentCharacter),
                    {{TextKey::Attachment, QVariant::fromValue(attachment)}});
    }
    storage.setAttributedText(text);

    QTextObjectInterface* handler =
        document.documentLayout()->handlerForObject(DocumentTextStorage::AttachmentObjectType);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->intrinsicSize(&document, 0, formatAt(0)), QSizeF(40, 20));
    EXPECT_EQ(handler->intrinsicSize(&document, 1, formatAt(1)), QSizeF(8, 4));
    EXPECT_GE(document.documentLayout()->blockBoundingRect(document.begin()).height(), 20);
}

TEST_F(DocumentTextStorageTest, HidesTheImplicitFinalBlock) {
    storage.setAttributedText(AttributedText(QStringLiteral("a\n")));
    EXPECT_EQ(document.blockCount(), 2);
    EXPECT_EQ(storage.string(), "a\n");
    EXPECT_EQ(storage.length(), 2);
    storage.setAttributedText(AttributedText());
    EXPECT_EQ(storage.length(), 0);
    EXPECT_TRUE(document.isEmpty());
}

TEST_F(DocumentTextStorageTest, ReadsADocumentThatAlreadyHasText) {
    QTextDocument filled;
    filled.setPlainText(QStringLiteral("one\ntwo"));
    DocumentTextStorage view(&filled);
    EXPECT_EQ(view.string(), "one\ntwo");
    EXPECT_EQ(view.paragraphRange({5, 0}), (TextRange{4, 3}));
}

TEST_F(DocumentTextStorageTest, TypingInTheViewIsReportedAndKeepsCustomKeys) {
    storage.setAttributedText(AttributedText(QStringLiteral("ab"), {{TextKey::Heading, 2}}));
    storage.setSelectedRange({2, 0});
    edits.clear();

    QTextCursor typing(&document); // what QTextEdit does on a key press
    typing.setPosition(2);
    typing.insertText(QStringLiteral("c"));

    EXPECT_EQ(storage.string(), "abc");
    EXPECT_EQ(storage.attribute(TextKey::Heading, 2).toInt(), 2);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_TRUE(edits[0].mask & TextStorage::EditedCharacters);
    EXPECT_EQ(edits[0].range, (TextRange{2, 1}));
    EXPECT_EQ(edits[0].delta, 1);
    EXPECT_EQ(storage.selectedRange(), (TextRange{3, 0}));
}

TEST_F(DocumentTextStorageTest, ABatchIsOneUndoStep) {
    storage.setAttributedText(AttributedText(QStringLiteral("hello")));
    document.clearUndoRedoStacks();
    {
        TextEditingScope batch(storage);
        storage.replace(TextRange{5, 0}, QStringLiteral(" world"));
        storage.addAttribute(TextKey::Comment, QStringLiteral("t1"), {0, 5});
    }
    edits.clear();
    document.undo();
    EXPECT_EQ(storage.string(), "hello");
    EXPECT_FALSE(storage.attribute(TextKey::Comment, 0).isValid());
    EXPECT_FALSE(document.isUndoAvailable());
    EXPECT_FALSE(edits.isEmpty()); // undo is an edit the storage did not make itself
}

TEST_F(DocumentTextStorageTest, AKeystrokeReadsOnlyTheParagraphItTouches) {
    QString body;
    for (int i = 0; i < 2000; ++i) {
        body += QStringLiteral("A paragraph of a long template, with words enough. %1\n").arg(i);
    }
    storage.setAttributedText(AttributedText(body, {{TextKey::Heading, 2}}));
    ASSERT_EQ(storage.length(), body.size()); // the whole text is read once here

    const qsizetype before = textsupport::charactersRead();
    QTextCursor typing(&document);
    typing.setPosition(int(body.size() / 2));
    typing.insertText(QStringLiteral("x"));
    storage.insertAsTyped(QStringLiteral("y"));
    EXPECT_EQ(storage.attribute(TextKey::Heading, body.size() / 2).toInt(), 2);
    EXPECT_EQ(storage.length(), body.size() + 2);
    EXPECT_LT(textsupport::charactersRead() - before, 1000);
}

// Whatever the view does to its document, the text kept between edits is what reading the
// whole document gives.
TEST_F(DocumentTextStorageTest, KeptTextFollowsEveryKindOfDocumentChange) {
    storage.setAttributedText(
        AttributedText(QStringLiteral("one\ntwo\nthree"), {{TextKey::Heading, 1}}));
    QTextCharFormat red;
    red.setForeground(QColor(Qt::red));
    QTextBlockFormat indented = DocumentTextStorage::blockFormat(ParagraphStyle{});
    indented.setLeftMargin(20);
    quint32 seed = 777;
    const auto next = [&](int bound) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(std::max(bound, 1)));
    };
    for (int step = 0; step < 300; ++step) {
        const int length = document.characterCount() - 1;
        QTextCursor cursor(&document);
        cursor.setPosition(next(length + 1));
        cursor.setPosition(std::min(cursor.position() + next(4), length), QTextCursor::KeepAnchor);
        switch (next(8)) {
        case 0:
            cursor.insertText(QStringLiteral("ab"));
            break;
        case 1:
            cursor.insertBlock();
            break;
        case 2:
            cursor.removeSelectedText();
            break;
        case 3:
            cursor.mergeCharFormat(red);
            break;
        case 4:
            cursor.setBlockFormat(next(2) ? indented : QTextBlockFormat());
            break;
        case 5:
            cursor.setBlockCharFormat(red);
            break;
        case 6:
            document.undo();
            break;
        default:
            cursor.insertText(QStringLiteral("c\nd"), red);
            break;
        }
        const DocumentTextStorage fresh(&document);
        ASSERT_EQ(storage.attributedText(), fresh.attributedText()) << "step " << step;
    }
}

TEST(DocumentTextStorageInView, FollowsTypingAndUndoInAQTextEdit) {
    QTextEdit edit;
    DocumentTextStorage storage(edit.document());
    QList<TextRange> edits;
    QObject::connect(
        &storage, &TextStorage::edited,
        [&](TextStorage::EditMask, TextRange range, qsizetype) { edits.append(range); });
    storage.setAttributedText(
        AttributedText(QStringLiteral("Title"),
                       {{TextKey::Heading, 1}, {TextKey::ForegroundColor, QColor(Qt::red)}}));
    QTextCursor cursor = edit.textCursor();
    cursor.movePosition(QTextCursor::End);
    edit.setTextCursor(cursor);
    edits.clear();

    QTest::keyClicks(&edit, QStringLiteral("!!"));
    EXPECT_EQ(storage.string(), "Title!!");
    EXPECT_EQ(storage.attribute(TextKey::Heading, 6).toInt(), 1);
    EXPECT_EQ(storage.attribute(TextKey::ForegroundColor, 6), QColor(Qt::red));
    ASSERT_EQ(edits.size(), 2);
    EXPECT_EQ(edits[1], (TextRange{6, 1}));

    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClicks(&edit, QStringLiteral("body"));
    EXPECT_EQ(storage.string(), "Title!!\nbody");
    EXPECT_EQ(storage.paragraphRange({9, 0}), (TextRange{8, 4}));

    edit.undo();
    EXPECT_FALSE(storage.string().endsWith(QLatin1String("body")));
}
