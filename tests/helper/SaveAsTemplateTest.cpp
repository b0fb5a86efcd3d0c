#include "HelperTestSupport.h"

#include "expansion/SnippetStore.h"
#include "helper/SnippetKeywordCheck.h"
#include "platform/text/RichTextPackage.h"
#include "platform/text/TextAttributes.h"
#include "templates/TemplateStore.h"

#include <QTemporaryDir>

using namespace penwick;
using namespace penwick::test;

namespace {

struct TemporaryFolder {
    QTemporaryDir dir;
    QString storePath() const { return dir.filePath(QStringLiteral("store.sqlite")); }
};

// Save as template on a store file, in the organization workspace, with a collection "Replies"
// holding First, Second and Third at sort orders 0, 1 and 2.
class SaveAsTemplateTest : protected TemporaryFolder, public HelperTest {
protected:
    SaveAsTemplateTest() : HelperTest(ModelConfiguration::file(storePath())) {
        replies = collection("Replies", 0, kAcme);
        collection("Archive", 1, kAcme);
        for (const char* title : {"First", "Second", "Third"}) {
            add(replies, title);
        }
        changes = notifications.observe(QString::fromLatin1(TemplateStore::kTemplateDidChange),
                                        [this](const QVariant&) { ++announced; });
        open();
    }

    void open() {
        model = makeViewModel(kAcme);
        model->setKeywordInUseCheck([](const QString& keyword) { return keyword == "taken"; });
        model->reset();
    }
    // Captures `text` and opens the form.
    SaveAsTemplateState& form(const QString& text, std::optional<QByteArray> richBody = {},
                              std::optional<QString> html = {}) {
        model->setCaptured(text, richBody, html);
        model->activateSaveAsTemplate();
        return *model->saveTemplateState();
    }
    QList<qint64> orders() const {
        QList<qint64> out;
        for (const auto& item : replies->sortedTemplates()) {
            out << item->sortOrder();
        }
        return out;
    }
    QStringList storedTitles() {
        return titles(context().fetch<Template>(
            FetchDescriptor().sortedBy(QStringLiteral("sortOrder")).sortedBy("title")));
    }

    std::shared_ptr<TemplateCategory> replies;
    std::unique_ptr<HelperWickViewModel> model;
    ObserverHandle changes;
    int announced = 0;
};

TEST_F(SaveAsTemplateTest, TheSelectionBecomesTheFirstTemplateOfTheCollection) {
    SaveAsTemplateState& state = form("Thanks  for\n\n\nwriting");
    state.setName(QStringLiteral("  Thank you  "));
    state.setSnippetKeyword(QStringLiteral("Thx Note!"));
    EXPECT_EQ(state.snippetKeyword(), "thxnote");
    state.advance();

    ASSERT_EQ(state.step(), SaveAsTemplateState::kSavedStep);
    EXPECT_EQ(state.savedCategoryName(), "Replies");
    EXPECT_FALSE(state.bodyWasTruncated());
    const auto saved = state.savedTemplate();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->title(), "Thank you");
    EXPECT_EQ(saved->body(), "Thanks  for\nwriting");
    EXPECT_EQ(saved->snippetKeyword(), "thxnote");
    EXPECT_EQ(saved->orgId(), kAcme);
    EXPECT_EQ(saved->sortOrder(), 0);
    EXPECT_EQ(saved->syncState(), SyncState::local);
    EXPECT_EQ(saved->wordCount(), 3) << "the library reads the stored counts";
    EXPECT_EQ(saved->charCount(), 19);
    EXPECT_EQ(saved->usageCount(), 0);
    EXPECT_FALSE(saved->lastUsed());
    EXPECT_FALSE(saved->richBody());
    EXPECT_EQ(orders(), (QList<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(titles(replies->sortedTemplates()),
              (QStringList{"Thank you", "First", "Second", "Third"}));
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(announced, 1);

    const QVariantMap event = lastEvent("Template Saved From HelperWick");
    EXPECT_EQ(event.value("template_id").toString(), TemplateStore::analyticsId(*saved));
    EXPECT_EQ(event.value("category_id").toString(), TemplateStore::analyticsId(*replies));
    EXPECT_EQ(event.value("has_snippet").toBool(), true);
    EXPECT_EQ(event.value("has_rich_body").toBool(), false);
    EXPECT_EQ(event.value("word_count").toInt(), 3);
    EXPECT_EQ(event.value("char_count").toInt(), 19);
    EXPECT_EQ(event.value("images_dropped_to_cap").toBool(), false);
    EXPECT_FALSE(log.contains("Thank you"));
    EXPECT_FALSE(log.contains("Replies"));
    EXPECT_TRUE(log.contains("Template saved from HelperWick"));
}

TEST_F(SaveAsTemplateTest, ARefusedSaveTakesBackOnlyWhatItChanged) {
    // The same file, opened by a container that may not save.
    model.reset();
    replies.reset();
    container.reset();
    container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                 ModelConfiguration::file(storePath(), false));
    for (const auto& category : context().fetch<TemplateCategory>()) {
        if (category->name() == "Replies") {
            replies = category;
        }
    }
    ASSERT_NE(replies, nullptr);
    open();
    // The editor's unsaved change to another template.
    auto second = replies->sortedTemplates().at(1);
    second->setTitle(QStringLiteral("Second, edited"));
    ASSERT_TRUE(context().hasChanges());

    SaveAsTemplateState& state = form("Some text");
    state.setName(QStringLiteral("New"));
    state.advance();

    EXPECT_EQ(state.step(), SaveAsTemplateState::kFormStep);
    EXPECT_TRUE(state.showSaveError());
    EXPECT_EQ(state.name(), "New") << "the input stays for another try";
    EXPECT_EQ(orders(), (QList<qint64>{0, 1, 2}));
    EXPECT_EQ(titles(replies->sortedTemplates()),
              (QStringList{"First", "Second, edited", "Third"}));
    EXPECT_EQ(storedTitles(), (QStringList{"First", "Second, edited", "Third"}));
    EXPECT_TRUE(context().hasChanges()) << "the editor's change is still pending";
    EXPECT_EQ(announced, 0);
    const QVariantMap failed = lastEvent("Save As Template Failed");
    EXPECT_EQ(failed.value("error_type").toString(), "StoreError");
    EXPECT_EQ(failed.value("has_name").toBool(), true);
    EXPECT_TRUE(log.contains("Model store save failed — rolled back"));
    EXPECT_TRUE(log.contains("Save as Template failed — showing error to user"));
}

AttributedText pictureText(const QString& text) {
    AttributedText out(text);
    TextAttachment image;
    image.contents = QByteArray("\x89PNG fake", 9);
    image.mimeType = QStringLiteral("image/png");
    image.fileName = QStringLiteral("photo.png");
    out.append(QString(AttachmentCharacter), {{TextKey::Attachment, QVariant::fromValue(image)}});
    return out;
}

TEST_F(SaveAsTemplateTest, ABodyOverTheCapIsCutWithoutFormattingAndTheFormSaysSo) {
    const QByteArray rich = RichTextPackage::write(pictureText("Hello"));
    const QString html = QStringLiteral("<p>Hello</p>");
    struct Case {
        int length;
        bool cut;
    };
    for (const Case c : {Case{50000, false}, Case{50001, true}}) {
        SCOPED_TRACE(c.length);
        // "é" as e and a combining accent: two code units, one character.
        QString text;
        for (int i = 0; i < c.length; ++i) {
            text += QStringLiteral("e\u0301");
        }
        SaveAsTemplateState& state = form(text, rich, html);
        state.setName(QStringLiteral("Long"));
        state.advance();
        ASSERT_EQ(state.step(), SaveAsTemplateState::kSavedStep);
        const auto saved = state.savedTemplate();
        EXPECT_EQ(state.bodyWasTruncated(), c.cut);
        EXPECT_EQ(saved->body().size(), 100000) << "never a split character";
        EXPECT_EQ(saved->richBody().has_value(), !c.cut);
        EXPECT_EQ(saved->richBodyHTML().has_value(), !c.cut);
        EXPECT_EQ(saved->richBodyOriginal().has_value(), !c.cut);
        const QVariantMap event = lastEvent("Template Saved From HelperWick");
        EXPECT_EQ(event.value("images_dropped_to_cap").toBool(), c.cut);
        EXPECT_EQ(event.value("has_rich_body").toBool(), !c.cut);
        EXPECT_EQ(event.value("attachment_count").toInt(), c.cut ? 0 : 1);
        EXPECT_EQ(event.value("char_count").toInt(), 50000);
        EXPECT_EQ(log.contains("Template body truncated — rich body dropped if present "
                               "{hadRichBody=true, limit=50000, original=50001}"),
                  c.cut);
        model->deactivateTool();
    }
    EXPECT_FALSE(SaveAsTemplateState::truncationNotice().isEmpty());
}

TEST_F(SaveAsTemplateTest, LineBreaksStayAsCapturedWhenTheCaptureIsRich) {
    SaveAsTemplateState& state = form("one\n\n\ntwo", std::nullopt, QStringLiteral("<p>one</p>"));
    state.setName(QStringLiteral("Rich"));
    state.advance();
    ASSERT_NE(state.savedTemplate(), nullptr);
    EXPECT_EQ(state.savedTemplate()->body(), "one\n\n\ntwo");
}

TEST_F(SaveAsTemplateTest, TheFormChecksItsInputBeforeSaving) {
    struct Case {
        const char* name;
        QString title;
        QString keyword;
        int categoryIndex;
        bool nameError;
        bool saveError;
        bool duplicate;
        bool saved;
    };
    const QString forty(40, u'k');
    const Case cases[] = {
        {"blank name", "   ", "", 0, true, false, false, false},
        {"no keyword", "A", "", 0, false, false, false, true},
        // A keyword the form already explains is not a failed save.
        {"keyword too long", "A", forty, 0, false, false, false, false},
        {"one-letter keyword", "A", "k", 0, false, false, false, false},
        {"keyword in use", "A", "taken", 0, false, false, true, false},
        {"two-letter keyword", "A", "ok", 1, false, false, false, true},
        {"collection outside the list", "A", "", 5, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveAsTemplateState& state = form("Body");
        state.setName(c.title);
        state.setSnippetKeyword(c.keyword);
        state.setCategoryIndex(c.categoryIndex);
        EXPECT_EQ(state.isSnippetDuplicate(), c.duplicate);
        state.advance();
        EXPECT_EQ(state.showNameError(), c.nameError);
        EXPECT_EQ(state.showSaveError(), c.saveError);
        EXPECT_EQ(state.step() == SaveAsTemplateState::kSavedStep, c.saved);
        model->deactivateTool();
    }
}

TEST_F(SaveAsTemplateTest, KeywordsAreNormalisedAndTitlesCut) {
    SaveAsTemplateState& state = form("Body");
    state.setSnippetKeyword(QStringLiteral("ÉCOLE"));
    EXPECT_EQ(state.snippetKeyword(), "cole");
    state.setSnippetKeyword(QStringLiteral("Ta ken"));
    EXPECT_TRUE(state.isSnippetDuplicate());
    state.setSnippetKeyword(QString());
    EXPECT_FALSE(state.isSnippetDuplicate());

    EXPECT_EQ(state.selectedCategory(), replies);
    state.moveCategoryLeft();
    EXPECT_EQ(state.categoryIndex(), 0);
    state.moveCategoryRight();
    state.moveCategoryRight();
    EXPECT_EQ(state.categoryIndex(), 1);
    EXPECT_TRUE(state.goBack());

    state.setName(QString(250, u'n'));
    state.setCategoryIndex(0);
    state.advance();
    ASSERT_NE(state.savedTemplate(), nullptr);
    EXPECT_EQ(state.savedTemplate()->title().size(), 200);
    EXPECT_TRUE(state.goBack());
    state.advance();
    EXPECT_EQ(replies->templates().size(), 4u) << "a saved form saves no more";
}

// The check asks the workspace's templates themselves: a keyword saved a moment ago is taken at
// once, with or without a running snippet service to rebuild its cache.
TEST_F(SaveAsTemplateTest, KeywordsAreCheckedAgainstTheTemplatesOfTheWorkspace) {
    add(replies, "Greeting", {.body = "Hi"})->setSnippetKeyword(QStringLiteral("hi"));
    add(collection("Mine", 0), "Own")->setSnippetKeyword(QStringLiteral("own"));
    context().save();
    auto store = std::make_shared<TemplateStore>(context(), kAcme, defaults, notifications);
    model->setKeywordInUseCheck(snippetKeywordCheck(store));

    SaveAsTemplateState& state = form("Bye for now");
    state.setSnippetKeyword(QStringLiteral("hi"));
    EXPECT_TRUE(state.isSnippetDuplicate());
    state.setSnippetKeyword(QStringLiteral("own"));
    EXPECT_FALSE(state.isSnippetDuplicate()) << "another workspace's keyword is free here";
    state.setName(QStringLiteral("Farewell"));
    state.setSnippetKeyword(QStringLiteral("bye"));
    EXPECT_FALSE(state.isSnippetDuplicate());
    state.advance();
    ASSERT_EQ(state.step(), SaveAsTemplateState::kSavedStep);

    SaveAsTemplateState& next = form("Another");
    next.setSnippetKeyword(QStringLiteral("bye"));
    EXPECT_TRUE(next.isSnippetDuplicate());
    next.setName(QStringLiteral("Second farewell"));
    next.advance();
    EXPECT_NE(next.step(), SaveAsTemplateState::kSavedStep);

    store.reset();
    next.setSnippetKeyword(QStringLiteral("hi"));
    EXPECT_FALSE(next.isSnippetDuplicate()) << "no store, nothing known to be taken";
}

// A keyword typed right after the panel says "saved" expands: the snippet cache, wired to the
// workspace's store as the application wires it, has the keyword before the clock moves, and no
// rebuild is left to land in the middle of the user's typing.
TEST_F(SaveAsTemplateTest, TheSnippetCacheKnowsTheKeywordTheMomentItIsSaved) {
    auto store = std::make_shared<TemplateStore>(context(), kAcme, defaults, notifications);
    auto snippets = std::make_shared<SnippetStore>(notifications, scheduler);
    snippets->configure(&context(), kAcme, store);
    snippets->startObservingTemplateChanges();
    store->setKeywordCache(snippets);
    model->setTemplateStore(store);

    SaveAsTemplateState& state = form("See you tomorrow at ten.");
    state.setName(QStringLiteral("Meeting"));
    state.setSnippetKeyword(QStringLiteral("seeyou2"));
    state.advance();
    ASSERT_EQ(state.step(), SaveAsTemplateState::kSavedStep);
    ASSERT_TRUE(snippets->matcher.cache.contains(QStringLiteral("seeyou2")));
    EXPECT_EQ(snippets->matcher.cache.value(QStringLiteral("seeyou2")).body,
              "See you tomorrow at ten.");
    EXPECT_FALSE(snippets->hasPendingRebuild());
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(store->totalTemplateCount(), 4) << "the library's lists follow the save";

    // Without a cache to tell, the change is announced as unexplained: the cache rebuilds.
    store->setKeywordCache({});
    SaveAsTemplateState& next = form("Later");
    next.setName(QStringLiteral("Later"));
    next.setSnippetKeyword(QStringLiteral("later"));
    next.advance();
    ASSERT_EQ(next.step(), SaveAsTemplateState::kSavedStep);
    EXPECT_TRUE(snippets->hasPendingRebuild());
    scheduler.advance(SnippetStore::RebuildDelay);
    EXPECT_TRUE(snippets->matcher.cache.contains(QStringLiteral("later")));
}

TEST_F(SaveAsTemplateTest, WithoutCollectionsOrCaptureNothingIsSaved) {
    auto personal = makeViewModel();
    personal->setCaptured(QStringLiteral("Body"), std::nullopt, std::nullopt);
    personal->activateSaveAsTemplate();
    SaveAsTemplateState& state = *personal->saveTemplateState();
    state.setName(QStringLiteral("A"));
    state.advance();
    EXPECT_FALSE(state.showSaveError());
    EXPECT_EQ(state.step(), SaveAsTemplateState::kFormStep);

    model->setCaptured(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(model->saveAsTemplate("A", replies, std::nullopt), std::nullopt);
}

} // namespace
