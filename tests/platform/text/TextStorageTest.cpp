// One behavioural suite for every TextStorage implementation.
#include "TextTestSupport.h"
#include "platform/text/DocumentTextStorage.h"
#include "platform/text/MemoryTextStorage.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

using namespace penwick;

namespace {

const TextFont kBoldFont = TextFont{QStringLiteral("Serif"), 13, TextFont::Bold};
const TextAttributes kBold{{TextKey::Font, QVariant::fromValue(kBoldFont)}};
const TextAttributes kRed{{TextKey::ForegroundColor, QColor(Qt::red)}};

ParagraphStyle centred() {
    ParagraphStyle style;
    style.alignment = ParagraphStyle::Center;
    style.paragraphSpacing = 14;
    return style;
}

struct EditRecord {
    TextStorage::EditMask mask;
    TextRange range;
    qsizetype delta;
};

// Builds one implementation; each fixture instance owns what it makes.
class StorageFactory {
public:
    virtual ~StorageFactory() = default;
    virtual TextStorage& make(const AttributedText& text) = 0;
};

class MemoryFactory final : public StorageFactory {
public:
    TextStorage& make(const AttributedText& text) override {
        m_storage = std::make_unique<MemoryTextStorage>(text);
        return *m_storage;
    }

private:
    std::unique_ptr<MemoryTextStorage> m_storage;
};

class DocumentFactory final : public StorageFactory {
public:
    TextStorage& make(const AttributedText& text) override {
        m_storage.reset();
        m_document = std::make_unique<QTextDocument>();
        m_storage = std::make_unique<DocumentTextStorage>(m_document.get());
        m_storage->setAttributedText(text);
        return *m_storage;
    }

private:
    std::unique_ptr<QTextDocument> m_document;
    std::unique_ptr<DocumentTextStorage> m_storage;
};

} // namespace

std::unique_ptr<StorageFactory> makeStorageFactory(const std::string& name);

class TextStorageBehaviour : public ::testing::TestWithParam<std::string> {
protected:
    TextStorage& make(const AttributedText& text = {}) {
        m_factory = makeStorageFactory(GetParam());
        TextStorage& storage = m_factory->make(text);
        QObject::connect(&storage, &TextStorage::edited,
                         [this](TextStorage::EditMask mask, TextRange range, qsizetype delta) {
                             m_edits.append({mask, range, delta});
                         });
        return storage;
    }
    TextStorage& make(const QString& text) { return make(AttributedText(text)); }

    std::unique_ptr<StorageFactory> m_factory;
    QList<EditRecord> m_edits;
};

TEST_P(TextStorageBehaviour, StartsWithTheGivenText) {
    AttributedText text(QStringLiteral("one\ntwo"));
    text.addAttributes(kBold, {0, 3});
    text.addAttributes(kRed, {4, 3});
    TextStorage& storage = make(text);
    EXPECT_EQ(storage.string(), "one\ntwo");
    EXPECT_EQ(storage.length(), 7);
    EXPECT_EQ(storage.attributedText(), text);
    TextRange range;
    EXPECT_EQ(storage.attribute(TextKey::Font, 1, &range).value<TextFont>(), kBoldFont);
    EXPECT_EQ(range, (TextRange{0, 3}));
    EXPECT_FALSE(storage.attribute(TextKey::Font, 7).isValid());
    EXPECT_EQ(storage.attributedSubstring({2, 3}), text.mid(2, 3));
}

TEST_P(TextStorageBehaviour, EmptyStorageHasNoText) {
    TextStorage& storage = make();
    EXPECT_EQ(storage.length(), 0);
    EXPECT_TRUE(storage.attributedText().isEmpty());
    EXPECT_TRUE(storage.attributesAt(0).isEmpty());
    EXPECT_EQ(storage.paragraphRange({0, 0}), (TextRange{0, 0}));
}

TEST_P(TextStorageBehaviour, AddsAndRemovesAttributes) {
    TextStorage& storage = make(QStringLiteral("hello world"));
    storage.addAttribute(TextKey::Heading, 2, {0, 5});
    storage.addAttribute(TextKey::Mention, QStringLiteral("u1"), {6, 5});
    storage.addAttribute(TextKey::Link, QUrl("https://example.com/a b"), {6, 5});
    storage.addAttributes(kRed, {3, 5});
    storage.removeAttribute(TextKey::ForegroundColor, {4, 1});
    EXPECT_EQ(storage.attribute(TextKey::Heading, 4).toInt(), 2);
    EXPECT_EQ(storage.attribute(TextKey::Mention, 7).toString(), "u1");
    EXPECT_EQ(storage.attribute(TextKey::Link, 10).toUrl(), QUrl("https://example.com/a b"));
    TextRange range;
    EXPECT_EQ(storage.attribute(TextKey::ForegroundColor, 5, &range), QColor(Qt::red));
    EXPECT_EQ(range, (TextRange{5, 3}));
    EXPECT_FALSE(storage.attribute(TextKey::ForegroundColor, 4).isValid());

    storage.setAttributes(kBold, {0, 11});
    EXPECT_EQ(storage.attributesAt(8, &range), kBold);
    EXPECT_EQ(range, (TextRange{0, 11}));
}

TEST_P(TextStorageBehaviour, KeepsEveryStandardAttribute) {
    TextAttachment image{QString(), QByteArray("\x89PNG-bytes"), QStringLiteral("image/png"),
                         QStringLiteral("a.png"), QSizeF(40, 30)};
    TextAttributes all{
        {TextKey::Font, QVariant::fromValue(TextFont{"Mono", 11.5, 600, true, true})},
        {TextKey::ForegroundColor, QColor(10, 20, 30)},
        {TextKey::BackgroundColor, QColor(200, 210, 220, 128)},
        {TextKey::UnderlineStyle, 1},
        {TextKey::StrikethroughStyle, 2},
        {TextKey::Superscript, -1},
        {TextKey::Link, QUrl("mailto:a@b.c")},
        {TextKey::TaskItem, true},
        {TextKey::ListLevel, 3},
        {TextKey::ListType, QStringLiteral("task")},
        {TextKey::PiiHighlight, QColor(Qt::yellow)},
    };
    TextStorage& storage = make(QStringLiteral("ab"));
    storage.replace(TextRange{1, 0}, AttributedText(QStringLiteral("xyz"), all));
    EXPECT_EQ(storage.attributesAt(2), all);
    storage.replace(TextRange{0, 0},
                    AttributedText(QString(AttachmentCharacter),
                                   {{TextKey::Attachment, QVariant::fromValue(image)}}));
    EXPECT_EQ(storage.string(), QStringLiteral("\uFFFCaxyzb"));
    EXPECT_EQ(TextAttr::attachment(storage.attributesAt(0)), image);
}

TEST_P(TextStorageBehaviour, ReplaceReportsTheEdit) {
    TextStorage& storage = make(QStringLiteral("hello world"));
    m_edits.clear();
    storage.replace(TextRange{6, 5}, QStringLiteral("there!"));
    EXPECT_EQ(storage.string(), "hello there!");
    ASSERT_EQ(m_edits.size(), 1);
    EXPECT_TRUE(m_edits[0].mask & TextStorage::EditedCharacters);
    EXPECT_EQ(m_edits[0].range, (TextRange{6, 6}));
    EXPECT_EQ(m_edits[0].delta, 1);

    storage.addAttributes(kRed, {0, 5});
    ASSERT_EQ(m_edits.size(), 2);
    EXPECT_EQ(m_edits[1].mask, TextStorage::EditMask(TextStorage::EditedAttributes));
    EXPECT_EQ(m_edits[1].range, (TextRange{0, 5}));
    EXPECT_EQ(m_edits[1].delta, 0);

    storage.addAttributes(kRed, {0, 5}); // no change, no report
    EXPECT_EQ(m_edits.size(), 2);
}

TEST_P(TextStorageBehaviour, BatchReportsOnceWithTheUnion) {
    TextStorage& storage = make(QStringLiteral("abcdef"));
    m_edits.clear();
    {
        TextEditingScope batch(storage);
        storage.replace(TextRange{1, 0}, QStringLiteral("XX")); // aXXbcdef
        storage.addAttributes(kBold, {6, 2});
        storage.replace(TextRange{0, 1}, QString()); // XXbcdef
        EXPECT_TRUE(m_edits.isEmpty());
    }
    ASSERT_EQ(m_edits.size(), 1);
    EXPECT_EQ(m_edits[0].mask, TextStorage::EditedCharacters | TextStorage::EditedAttributes);
    EXPECT_EQ(m_edits[0].range, (TextRange{0, 7}));
    EXPECT_EQ(m_edits[0].delta, 1);
    EXPECT_EQ(storage.string(), "XXbcdef");
}

TEST_P(TextStorageBehaviour, NormalisesParagraphEnds) {
    TextStorage& storage = make(QStringLiteral("start"));
    storage.replace(TextRange{5, 0}, QStringLiteral("\r\none\rtwo\u2029three\u2028four"));
    EXPECT_EQ(storage.string(), QStringLiteral("start\none\ntwo\nthree\u2028four"));
    EXPECT_EQ(storage.paragraphRange({15, 0}), (TextRange{14, 10}));
}

// The live document takes U+FDD0 and U+FDD1 for its own frame marks, so they never reach it.
TEST_P(TextStorageBehaviour, DropsTheDocumentsFrameMarks) {
    TextStorage& storage = make(QStringLiteral("start"));
    storage.replace(TextRange{5, 0}, AttributedText(QStringLiteral("a\uFDD0b\uFDD1c"), kRed));
    storage.setSelectedRange({0, 0});
    storage.insertAsTyped(QStringLiteral("\uFDD1x"));
    EXPECT_EQ(storage.string(), QStringLiteral("xstartabc"));
    EXPECT_EQ(storage.selectedRange(), (TextRange{1, 0}));
    EXPECT_EQ(storage.attribute(TextKey::ForegroundColor, 7), QColor(Qt::red));
}

TEST_P(TextStorageBehaviour, ParagraphStyleCoversWholeParagraphs) {
    TextStorage& storage = make(QStringLiteral("first\nsecond\nthird"));
    storage.addAttribute(TextKey::ParagraphStyle, QVariant::fromValue(centred()), {8, 6});
    TextRange range;
    EXPECT_EQ(TextAttr::paragraphStyle(storage.attributesAt(6, &range)), centred());
    EXPECT_EQ(storage.attribute(TextKey::ParagraphStyle, 15, &range).value<ParagraphStyle>(),
              centred());
    EXPECT_EQ(range, (TextRange{6, 12}));
    EXPECT_FALSE(storage.attribute(TextKey::ParagraphStyle, 5).isValid());

    storage.removeAttribute(TextKey::ParagraphStyle, {16, 0});
    EXPECT_FALSE(storage.attribute(TextKey::ParagraphStyle, 14).isValid());
    EXPECT_TRUE(storage.attribute(TextKey::ParagraphStyle, 12).isValid());
}

TEST_P(TextStorageBehaviour, JoiningParagraphsKeepsTheFirstStyle) {
    TextStorage& storage = make(QStringLiteral("first\nsecond"));
    storage.addAttribute(TextKey::ParagraphStyle, QVariant::fromValue(centred()), {0, 1});
    storage.replace(TextRange{5, 1}, QString()); // delete the terminator
    EXPECT_EQ(storage.string(), "firstsecond");
    TextRange range;
    EXPECT_TRUE(storage.attribute(TextKey::ParagraphStyle, 0, &range).isValid());
    EXPECT_EQ(range, (TextRange{0, 11}));

    // Splitting: the new paragraph starts with inserted text and takes its style.
    storage.replace(TextRange{5, 0}, AttributedText(QStringLiteral("\nmid"), kRed));
    EXPECT_EQ(storage.string(), "first\nmidsecond");
    EXPECT_TRUE(storage.attribute(TextKey::ParagraphStyle, 5).isValid());
    EXPECT_FALSE(storage.attribute(TextKey::ParagraphStyle, 6, &range).isValid());
    EXPECT_EQ(range, (TextRange{6, 9}));
}

TEST_P(TextStorageBehaviour, SelectionFollowsEdits) {
    TextStorage& storage = make(QStringLiteral("0123456789"));
    struct Case {
        TextRange selection;
        TextRange edit;
        qsizetype newLength;
        TextRange expected;
    };
    const Case cases[] = {
        {{2, 2}, {6, 1}, 3, {2, 2}}, // edit after: unchanged
        {{6, 2}, {1, 2}, 0, {4, 2}}, // edit before: shifted
        {{3, 0}, {3, 0}, 2, {5, 0}}, // insertion at the caret: caret after it
        {{2, 6}, {4, 2}, 1, {2, 5}}, // edit inside: selection stretches
        {{4, 2}, {3, 4}, 0, {3, 0}}, // selection deleted: collapses to the edit
    };
    for (const auto& c : cases) {
        storage.setAttributedText(AttributedText(QStringLiteral("0123456789")));
        storage.setSelectedRange(c.selection);
        storage.replace(c.edit, QString(c.newLength, u'x'));
        EXPECT_EQ(storage.selectedRange(), c.expected) << c.selection << c.edit;
    }
    storage.setAttributedText(AttributedText(QStringLiteral("0123456789")));
    storage.setSelectedRange({8, 50});
    EXPECT_EQ(storage.selectedRange(), (TextRange{8, 2}));
}

TEST_P(TextStorageBehaviour, TypingAttributesFollowTheCaret) {
    AttributedText text(QStringLiteral("plain bold"));
    text.addAttributes(kBold, {6, 4});
    TextStorage& storage = make(text);
    storage.setSelectedRange({3, 0});
    int changes = 0;
    QObject::connect(&storage, &TextStorage::typingAttributesChanged, [&] { ++changes; });
    storage.setSelectedRange({10, 0});
    EXPECT_EQ(storage.typingAttributes(), kBold);
    storage.setSelectedRange({6, 0}); // the character before the caret is plain
    EXPECT_TRUE(storage.typingAttributes().isEmpty());
    storage.setSelectedRange({6, 2}); // a selection: its first character
    EXPECT_EQ(storage.typingAttributes(), kBold);
    EXPECT_EQ(changes, 3);
}

TEST_P(TextStorageBehaviour, InsertAsTypedUsesTypingAttributes) {
    TextStorage& storage = make(QStringLiteral("ab"));
    storage.setSelectedRange({1, 0});
    storage.setTypingAttributes(kRed);
    storage.insertAsTyped(QStringLiteral("XY"));
    EXPECT_EQ(storage.string(), "aXYb");
    EXPECT_EQ(storage.selectedRange(), (TextRange{3, 0}));
    TextRange range;
    EXPECT_EQ(storage.attributesAt(1, &range), kRed);
    EXPECT_EQ(range, (TextRange{1, 2}));
    EXPECT_EQ(storage.typingAttributes(), kRed); // kept for the next keystroke

    storage.setSelectedRange({0, 3});
    storage.setTypingAttributes(kBold);
    storage.insertAsTyped(QStringLiteral("Z\r\n"));
    EXPECT_EQ(storage.string(), "Z\nb");
    EXPECT_EQ(storage.selectedRange(), (TextRange{2, 0}));
    EXPECT_EQ(storage.attributesAt(0), kBold);
}

TEST_P(TextStorageBehaviour, TypingIntoEmptyStorage) {
    TextStorage& storage = make();
    TextAttributes typing = kBold;
    typing.insert(TextKey::ParagraphStyle, QVariant::fromValue(centred()));
    storage.setTypingAttributes(typing);
    storage.insertAsTyped(QStringLiteral("a\nb"));
    EXPECT_EQ(storage.string(), "a\nb");
    EXPECT_EQ(storage.attributesAt(2), typing);
    EXPECT_EQ(storage.attributesAt(1), typing);
}

TEST_P(TextStorageBehaviour, EnumeratesAttributeSpans) {
    AttributedText text(QStringLiteral("aa bb cc"));
    text.addAttribute(TextKey::Heading, 1, {0, 2});
    text.addAttribute(TextKey::Heading, 2, {3, 5});
    TextStorage& storage = make(text);
    QList<QPair<int, TextRange>> spans;
    storage.enumerateAttribute(TextKey::Heading, {1, 7}, [&](const QVariant& v, TextRange r) {
        spans.append({v.isValid() ? v.toInt() : 0, r});
        return true;
    });
    const QList<QPair<int, TextRange>> expected{{1, {1, 1}}, {0, {2, 1}}, {2, {3, 5}}};
    EXPECT_EQ(spans, expected);
}

TEST_P(TextStorageBehaviour, TextTypedNextToAnImageIsNotPartOfIt) {
    const TextAttachment image{QString(), QByteArray("\x89PNG-bytes"), QStringLiteral("image/png"),
                               QStringLiteral("a.png"), QSizeF(10, 10)};
    AttributedText text(QStringLiteral("a"), kRed);
    text.append(QString(AttachmentCharacter), {{TextKey::Attachment, QVariant::fromValue(image)}});
    text.append(QStringLiteral("\nb"), kRed);
    TextStorage& storage = make(text);
    storage.replace(TextRange{2, 0}, QStringLiteral("xy")); // after the image, at its paragraph end
    storage.replace(TextRange{0, 0}, QStringLiteral("<"));  // before the image...
    storage.replace(TextRange{2, 0}, QStringLiteral(">"));  // ...and right after a character
    EXPECT_EQ(storage.string(), QStringLiteral("<a>\uFFFCxy\nb"));
    EXPECT_EQ(TextAttr::attachment(storage.attributesAt(3)), image);
    for (const qsizetype i : {0, 1, 2, 4, 5, 6}) {
        EXPECT_FALSE(storage.attributesAt(i).contains(TextKey::Attachment)) << i;
    }
    storage.replace(TextRange{4, 2}, QString());           // the terminator follows the image again
    storage.replace(TextRange{3, 1}, QStringLiteral("z")); // the image replaced by text
    EXPECT_EQ(storage.string(), "<a>z\nb");
    EXPECT_FALSE(storage.attributesAt(3).contains(TextKey::Attachment));
}

TEST_P(TextStorageBehaviour, ParagraphEndsKeepTheirOwnAttributes) {
    AttributedText text(QStringLiteral("one\ntwo\n"));
    text.addAttributes(kRed, {3, 1});
    text.addAttributes(kBold, {7, 1});
    TextStorage& storage = make(text);
    EXPECT_EQ(storage.attributedText(), text);
    storage.replace(TextRange{8, 0}, AttributedText(QStringLiteral("three"), kBold)); // at the end
    EXPECT_EQ(storage.string(), "one\ntwo\nthree");
    TextRange range;
    EXPECT_EQ(storage.attributesAt(8, &range), kBold);
    EXPECT_EQ(range, (TextRange{7, 6}));
    storage.replace(TextRange{3, 5}, QString()); // "one" joins "three"
    EXPECT_EQ(storage.string(), "onethree");
    EXPECT_EQ(storage.attributesAt(3), kBold);
    storage.replace(TextRange{0, 8}, QString());
    EXPECT_EQ(storage.length(), 0);
    EXPECT_TRUE(storage.attributedText().isEmpty());
}

// The live document must end every edit with the text the in-memory storage has.
TEST(TextStorageImplementations, AgreeThroughARandomRunOfEdits) {
    const TextAttachment image{
        QString(), QByteArray("\x89PNG-bytes"), QStringLiteral("image/png"), {}, QSizeF(10, 10)};
    const QList<TextAttributes> looks{{},
                                      kBold,
                                      kRed,
                                      {{TextKey::Heading, 2}},
                                      {{TextKey::ParagraphStyle, QVariant::fromValue(centred())}}};
    const QStringList pieces{
        "a", "bc", "\n", "d\ne", "\n\n", "\r\nf", QString(AttachmentCharacter)};
    quint32 seed = 12345;
    const auto next = [&](int bound) { // a fixed sequence, the same on every run
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(bound));
    };
    MemoryTextStorage memory;
    QTextDocument document;
    DocumentTextStorage live(&document);
    for (int step = 0; step < 400; ++step) {
        const qsizetype length = memory.length();
        const qsizetype at = next(int(length) + 1);
        const TextRange range{at, next(int(std::min<qsizetype>(length - at, 3)) + 1)};
        const TextAttributes look = looks[next(looks.size())];
        const int kind = std::max(next(6) - 2, 0); // inserts as often as the rest
        for (TextStorage* storage :
             {static_cast<TextStorage*>(&memory), static_cast<TextStorage*>(&live)}) {
            if (kind == 0) {
                const QString piece = pieces[step % pieces.size()];
                TextAttributes attributes = look;
                if (piece == QString(AttachmentCharacter)) {
                    attributes.insert(TextKey::Attachment, QVariant::fromValue(image));
                }
                storage->replace(range, AttributedText(piece, attributes));
            } else if (kind == 1) {
                storage->replace(range, QString(step % 3 ? "x" : ""));
            } else if (kind == 2) {
                storage->addAttributes(look, range);
            } else {
                storage->removeAttribute(look.isEmpty() ? TextKey::Font : look.firstKey(), range);
            }
        }
        ASSERT_EQ(live.attributedText(), memory.attributedText()) << "step " << step;
    }
}

std::unique_ptr<StorageFactory> makeStorageFactory(const std::string& name) {
    if (name == "memory") {
        return std::make_unique<MemoryFactory>();
    }
    return std::make_unique<DocumentFactory>();
}

INSTANTIATE_TEST_SUITE_P(Both, TextStorageBehaviour, ::testing::Values("memory", "document"),
                         [](const auto& info) { return info.param; });
