// The plain body the library stores: the plain form of the template's rich form, on every
// write and on every use; a body without a readable rich form is kept as it is.

#include "TemplatesTestSupport.h"

#include "editor/core/DocumentAnnotations.h"
#include "editor/core/RichTextCodec.h"
#include "foundation/Graphemes.h"
#include "model/TemplateVersion.h"
#include "platform/text/TextLists.h"

using namespace penwick;
using namespace penwick::test;

namespace {

// The issue's signature as the web editor stores it: the page's HTML and its padded text.
const QString kSignatureHTML = QStringLiteral(
    "<p>Best regards, <strong>Ann</strong></p><ul><li><p>first point</p></li><li><p>second "
    "point</p></li></ul><p>See <a href=\"https://example.com/\">https://example.com/</a></p>");
const QString kPaddedBody = QStringLiteral(
    "Best regards, Ann\n\n\n\n\nfirst point\n\n\n\nsecond point\n\nSee https://example.com/");
const QString kSignature =
    QStringLiteral("Best regards, Ann\n• first point\n• second point\nSee https://example.com/");

TemplateContent webContent(const QString& staleBody = kPaddedBody) {
    TemplateContent content;
    content.body = staleBody;
    content.richBodyHTML = kSignatureHTML;
    content.richBodyJSON = QByteArray(R"({"type":"doc"})");
    return content;
}

// A native body: RTF with the annotations side-car, and the raw string the editor held.
TemplateContent nativeContent() {
    AttributedText text(QStringLiteral("Team\n"));
    const TextAttributes item{{TextKey::ListLevel, 2}, {TextKey::ListType, TextList::BulletType}};
    text.append(TextList::bulletMarker(2) + QStringLiteral("Ann\u2028Lead"), item);
    TemplateContent content;
    content.body = text.string();
    content.richBody = PlatformRichTextCodec().writeRtf(text);
    content.annotationsData = DocumentAnnotations::extract(text).encoded();
    return content;
}

class TemplatePlainBodyTest : public TemplatesTest {};

TEST_F(TemplatePlainBodyTest, EveryWriteStoresThePlainFormOfTheRichForm) {
    auto work = collection(QStringLiteral("Work"), 0);
    auto store = makeStore();

    auto item = store->addTemplate(work, QStringLiteral("Signature"), webContent()).record;
    ASSERT_TRUE(item);
    EXPECT_EQ(item->body(), kSignature);
    // What the user sees is counted, not the page's padding.
    EXPECT_EQ(item->charCount(), graphemeCount(kSignature));
    EXPECT_EQ(item->charCount(), 71);
    EXPECT_EQ(item->wordCount(), 9) << "the bullets are no words";

    TemplateContent native = nativeContent();
    EXPECT_EQ(store->autosaveTemplate(item, item->title(), native, std::nullopt),
              ChangeOutcome::saved);
    EXPECT_EQ(item->body(), QStringLiteral("Team\n  ◦ Ann\nLead"));
    EXPECT_EQ(item->charCount(), 17);

    EXPECT_EQ(store->saveVersion(item, item->title(), webContent(), std::nullopt),
              ChangeOutcome::saved);
    EXPECT_EQ(item->body(), kSignature);
    ASSERT_EQ(item->versions().size(), 1u);
    EXPECT_EQ(item->versions().front()->plainBody(), kSignature);

    // The original rich body is read when it is the only one; RTF keeps list levels itself.
    TemplateContent imported;
    imported.body = QStringLiteral("stale");
    imported.richBodyOriginal = native.richBody;
    EXPECT_EQ(TemplateStore::plainBody(imported), QStringLiteral("Team\n  ◦ Ann\nLead"));
}

TEST_F(TemplatePlainBodyTest, AUseMendsABodyStoredBeforeWithoutAnEditStamp) {
    auto work = collection(QStringLiteral("Work"), 0);
    // Written as an earlier version of the program did: the page's padded text as the body.
    const TemplateContent stale = webContent();
    auto item = Template::create(QStringLiteral("Signature"), stale, 12, 75, 0, work, std::nullopt);
    context().insert(item);
    context().save();
    auto store = makeStore();
    int changes = 0;
    const auto observer =
        m_notifications.observe(QString::fromLatin1(TemplateStore::kTemplateDidChange),
                                [&](const QVariant&) { ++changes; });

    EXPECT_EQ(store->recordTemplateUse(item, QStringLiteral("editor_copy")), ChangeOutcome::saved);
    EXPECT_EQ(item->body(), kSignature);
    EXPECT_EQ(item->charCount(), 71);
    EXPECT_EQ(item->wordCount(), 9) << "the bullets are no words";
    EXPECT_EQ(item->usageCount(), 1);
    EXPECT_EQ(item->syncVersion(), 0) << "a mended body is no edit";
    EXPECT_FALSE(item->updatedAt());
    EXPECT_EQ(changes, 1) << "the snippet cache hears of the new body";
    EXPECT_EQ(item->richBodyHTML(), stale.richBodyHTML);
}

// A body already right whose counts an earlier counting rule stored: a use recounts them.
TEST_F(TemplatePlainBodyTest, AUseRecountsCountsStoredUnderAnEarlierRule) {
    auto work = collection(QStringLiteral("Work"), 0);
    TemplateContent content;
    content.body = QStringLiteral("One two three");
    auto item = Template::create(QStringLiteral("Counted"), content, 7, 99, 0, work, std::nullopt);
    context().insert(item);
    context().save();
    auto store = makeStore();
    store->recordTemplateUse(item, QStringLiteral("editor_copy"));
    EXPECT_EQ(item->body(), QStringLiteral("One two three"));
    EXPECT_EQ(item->wordCount(), 3);
    EXPECT_EQ(item->charCount(), 13);
    EXPECT_EQ(item->syncVersion(), 0) << "a recount is no edit";
}

TEST_F(TemplatePlainBodyTest, BodiesWithoutAReadableRichFormAreKept) {
    auto work = collection(QStringLiteral("Work"), 0);
    auto store = makeStore();
    const QString typed = QStringLiteral("Hi,\n\n\n  spaced  \n\nBye\n");

    TemplateContent plainOnly;
    plainOnly.body = typed;
    auto item = store->addTemplate(work, QStringLiteral("Plain"), plainOnly).record;
    ASSERT_TRUE(item);
    EXPECT_EQ(item->body(), typed);
    store->autosaveTemplate(item, item->title(), plainOnly, std::nullopt);
    store->recordTemplateUse(item, QStringLiteral("editor_copy"));
    EXPECT_EQ(item->body(), typed);
    EXPECT_EQ(item->charCount(), graphemeCount(typed));

    struct Case {
        const char* name;
        TemplateContent content;
        QString expected;
    };
    TemplateContent unreadable = plainOnly;
    unreadable.richBody = QByteArray("not rtf at all");
    TemplateContent onlyJSON = plainOnly;
    onlyJSON.richBodyJSON = QByteArray(R"({"type":"doc"})");
    TemplateContent readsEmpty = plainOnly;
    readsEmpty.richBody = PlatformRichTextCodec().writeRtf(AttributedText());
    TemplateContent emptied;
    emptied.body = QStringLiteral("\uFFFC");
    emptied.richBodyHTML = QStringLiteral("<p></p>");
    const Case cases[] = {
        {"a rich body that is no RTF", unreadable, typed},
        {"only the page's JSON, which the program does not read", onlyJSON, typed},
        {"a rich body with no text while the body has some", readsEmpty, typed},
        {"an emptied document", emptied, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TemplateStore::plainBody(c.content), c.expected) << c.name;
    }
}

} // namespace
