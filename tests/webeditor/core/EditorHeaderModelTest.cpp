#include "webeditor/core/EditorHeaderModel.h"
#include "editor/features/EditorState.h"
#include "foundation/VirtualScheduler.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace penwick {
namespace {

using KS = EditorHeaderModel::KeywordState;

struct Header {
    VirtualScheduler scheduler;
    EditorState editorState{scheduler};
    QMap<QString, QString> keywordOwners; // keyword -> template id
    QStringList moves;
    EditorHeaderModel model;

    explicit Header(std::optional<HeaderTemplate> editing, QString prefix = QStringLiteral(";"))
        : model({&editorState,
                 [this](const QString& keyword, const std::optional<QString>& excluding) {
                     const auto it = keywordOwners.constFind(keyword);
                     return it != keywordOwners.constEnd() && (!excluding || *it != *excluding);
                 },
                 [] {
                     return QList<HeaderCollection>{{"c1", "Work", "FF3B30"},
                                                    {"c2", "Home", "34C759"}};
                 },
                 [this](const QString& id) { moves.append(id); }, prefix},
                editing ? QStringLiteral("Original") : QString(), editing) {}
};

TEST(EditorHeaderModel, KeywordsAreFoldedCheckedAndClassified) {
    Header h(std::nullopt);
    h.keywordOwners.insert("taken", "other");
    EXPECT_EQ(EditorHeaderModel::sanitizeKeyword(QString::fromUtf8("Ab-1 xÉß")), "ab1x");
    struct Case {
        const char* typed;
        const char* stored;
        KS state;
        bool duplicate;
    };
    const Case cases[] = {
        {"", "", KS::empty, false},
        {"a", "a", KS::invalid, false},
        {"ab", "ab", KS::valid, false},
        {"Ab-1 x", "ab1x", KS::valid, false},
        {"taken", "taken", KS::duplicate, true},
        {"abcdefghijabcdefghijabcdefghijabc", "abcdefghijabcdefghijabcdefghijabc", KS::invalid,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        h.model.setSnippetKeyword(QString::fromUtf8(c.typed));
        EXPECT_EQ(h.model.snippetKeyword(), QString::fromUtf8(c.stored));
        EXPECT_EQ(h.model.keywordState(), c.state);
        EXPECT_EQ(h.model.isSnippetDuplicate(), c.duplicate);
    }
}

TEST(EditorHeaderModel, OnlyEditsThatDifferFromWhatIsStoredMarkTheEditor) {
    Header h(HeaderTemplate{"t1", "c1", "sig"});
    h.keywordOwners.insert("sig", "t1");
    QSignalSpy keywordEdited(&h.model, &EditorHeaderModel::snippetKeywordEdited);
    QSignalSpy titleEdited(&h.model, &EditorHeaderModel::titleEdited);
    test::LogCapture logs;

    h.model.setSnippetKeyword("si");
    EXPECT_EQ(keywordEdited.count(), 1);
    EXPECT_TRUE(h.editorState.isDirty());
    h.editorState.reset();
    h.model.setSnippetKeyword("sig"); // its own keyword: no duplicate, no edit
    EXPECT_FALSE(h.model.isSnippetDuplicate());
    EXPECT_EQ(keywordEdited.count(), 1);
    EXPECT_FALSE(h.editorState.isDirty());

    h.model.setTitle("Original");
    EXPECT_EQ(titleEdited.count(), 0);
    h.model.setTitle("Original ");
    EXPECT_EQ(titleEdited.count(), 1);
    EXPECT_TRUE(h.editorState.isDirty());

    h.keywordOwners.insert("dup", "t2");
    h.model.setSnippetKeyword("dup");
    EXPECT_TRUE(logs.contains("Snippet keyword already in use {keyword=dup}"));
}

TEST(EditorHeaderModel, TheRequiredTitleFlagClearsOnlyForRealText) {
    Header h(std::nullopt);
    h.model.setShowTitleRequired(true);
    h.model.setTitle(" \t");
    EXPECT_TRUE(h.model.showTitleRequired());
    h.model.setTitle("\n");
    EXPECT_FALSE(h.model.showTitleRequired()) << "line breaks are not trimmed";
    h.model.setShowTitleRequired(true);
    h.model.setTitle(" a");
    EXPECT_FALSE(h.model.showTitleRequired());
}

TEST(EditorHeaderModel, CollectionsMoveAnEditedTemplateAndOnlyRememberANewOnesChoice) {
    Header editing(HeaderTemplate{"t1", "c1", ""});
    EXPECT_EQ(editing.model.currentCategory()->name, "Work");
    editing.model.selectCollection("c2");
    EXPECT_EQ(editing.moves, QStringList{"c2"});
    EXPECT_EQ(editing.model.currentCategory()->name, "Home");
    EXPECT_FALSE(editing.editorState.isDirty());

    Header creating(std::nullopt);
    EXPECT_FALSE(creating.model.currentCategory());
    creating.model.selectCollection("c1");
    EXPECT_TRUE(creating.moves.isEmpty());
    EXPECT_EQ(creating.model.selectedCategoryId(), QStringLiteral("c1"));

    Header uncategorised(HeaderTemplate{"t1", std::nullopt, ""});
    uncategorised.model.setSelectedCategoryId(QStringLiteral("c1"));
    EXPECT_FALSE(uncategorised.model.currentCategory()) << "an edited template's own category";
}

TEST(EditorHeaderModel, TheTriggerCharacterFallsBackToSemicolon) {
    EXPECT_EQ(Header(std::nullopt, QString::fromUtf8("\u2014")).model.triggerCharacter(),
              QString::fromUtf8("\u2014"));
    EXPECT_EQ(Header(std::nullopt, "=").model.triggerCharacter(), "=");
    EXPECT_EQ(Header(std::nullopt, "semicolon").model.triggerCharacter(), ";");
}

} // namespace
} // namespace penwick
