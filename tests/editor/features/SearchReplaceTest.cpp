#include "SearchTestSupport.h"
#include "editor/features/SearchReplaceExtension.h"

using namespace penwick;
using test::FeatureEditor;

namespace {

struct SearchReplace : FeatureEditor {
    std::shared_ptr<SearchReplaceExtension> search = context.extension<SearchReplaceExtension>();

    void SetUp() override {
        FeatureEditor::SetUp();
        ASSERT_TRUE(search) << "the full preset has search and replace";
    }
    void find(const QString& query) {
        search->searchQuery = query;
        search->updateMatches(context);
    }
    bool key(int qtKey, Qt::KeyboardModifiers modifiers = {}) {
        return context.dispatchKey(qtKey, modifiers);
    }
};

TEST_F(SearchReplace, FindsEveryLiteralMatchCaseInsensitivelyWithoutOverlaps) {
    struct Case {
        QString text;
        QString query;
        QList<TextRange> matches;
    };
    const QList<Case> cases{
        {"Hello hello HELLO", "Hello", {{0, 5}, {6, 5}, {12, 5}}},
        {"aaaa", "aa", {{0, 2}, {2, 2}}},
        {"a.b a*b", "a*b", {{4, 3}}},
        {"nothing here", "", {}},
        {"nothing here", "zzz", {}},
    };
    for (const Case& c : cases) {
        load(c.text);
        find(c.query);
        EXPECT_EQ(search->matchRanges(), c.matches) << c.text.toStdString();
        EXPECT_EQ(decorated(DecorationKind::search), c.matches) << "each match is shown";
        EXPECT_EQ(search->currentMatchIndex(), c.matches.isEmpty() ? -1 : 0);
        EXPECT_EQ(storage().attributedText(),
                  AttributedText(c.text, EditorContext::defaultTypingAttributes()))
            << "the document carries no highlight";
    }
    load("nothing here", 3);
    find("");
    EXPECT_EQ(storage().selectedRange(), TextRange(3, 0)) << "no search, no selection change";
}

TEST_F(SearchReplace, TheCurrentMatchIsTheFirstAtOrAfterTheCaretAndStandsOut) {
    load("cat cat cat", 5);
    find("cat");
    EXPECT_EQ(search->currentMatchIndex(), 2);
    EXPECT_EQ(storage().selectedRange(), TextRange(8, 3));
    const auto& shown = context.decorations().decorations(DecorationKind::search);
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(2).background, SearchReplaceExtension::currentMatchColor());
    EXPECT_EQ(shown.at(0).background, SearchReplaceExtension::highlightColor());

    load("cat cat cat", 11);
    find("cat");
    EXPECT_EQ(search->currentMatchIndex(), 0) << "past the last match: the first";
}

TEST_F(SearchReplace, NextAndPreviousWrapAround) {
    load("x x x");
    find("x");
    struct Step {
        bool next;
        int from;
        int to;
    };
    for (const Step& s :
         {Step{true, 2, 0}, Step{false, 0, 2}, Step{true, 1, 2}, Step{false, 1, 0}}) {
        search->setCurrentMatch(context, s.from);
        EXPECT_TRUE(s.next ? search->findNext(context) : search->findPrevious(context));
        EXPECT_EQ(search->currentMatchIndex(), s.to) << s.next << " from " << s.from;
    }
    find("none");
    EXPECT_TRUE(search->findNext(context));
    EXPECT_TRUE(search->findPrevious(context));
    EXPECT_EQ(search->currentMatchIndex(), -1);
}

TEST_F(SearchReplace, KeysOpenCloseAndEscapeResets) {
    QList<bool> told;
    search->onToggleSearch = [&](bool open) { told.append(open); };
    load("one two one");
    EXPECT_FALSE(key(Qt::Key_Escape)) << "closed: Escape goes on to the text";
    EXPECT_TRUE(key(Qt::Key_F, Qt::ControlModifier));
    EXPECT_TRUE(search->isActive());
    find("one");
    EXPECT_EQ(decorated(DecorationKind::search).size(), 2);
    EXPECT_TRUE(key(Qt::Key_H, Qt::ControlModifier));
    EXPECT_FALSE(search->isActive());
    EXPECT_TRUE(decorated(DecorationKind::search).isEmpty()) << "closing removes the highlights";
    EXPECT_EQ(search->searchQuery, "one") << "toggling keeps the queries";

    EXPECT_TRUE(context.executeCommand("toggleSearch"));
    search->replaceQuery = "1";
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(search->isActive());
    EXPECT_TRUE(search->searchQuery.isEmpty());
    EXPECT_TRUE(search->replaceQuery.isEmpty());
    EXPECT_TRUE(search->matchRanges().isEmpty());
    EXPECT_EQ(search->currentMatchIndex(), -1);
    EXPECT_EQ(told, (QList<bool>{true, false, true, false}));
}

TEST_F(SearchReplace, ReplaceAllIsOneUndoStepAndSearchesAgain) {
    struct Case {
        QString text, query, replacement, result;
        int matchesAfter;
    };
    const QList<Case> cases{
        {"a b a", "a", "aa", "aa b aa", 4},
        {"one, two, one", "one", "", ", two, ", 0},
        {"Cat cAt", "cat", "dog", "dog dog", 0},
    };
    for (const Case& c : cases) {
        load(c.text);
        find(c.query);
        search->replaceQuery = c.replacement;
        EXPECT_TRUE(context.executeCommand("replaceAll"));
        EXPECT_EQ(text(), c.result);
        EXPECT_EQ(search->matchRanges().size(), c.matchesAfter);
        view.undo();
        EXPECT_EQ(text(), c.text) << "one undo takes back every replacement";
    }
    load("abc");
    find("zzz");
    search->replaceAll(context);
    EXPECT_FALSE(view.canUndo()) << "nothing to replace, nothing done";
}

TEST_F(SearchReplace, ReplaceCurrentMovesOnToTheNextMatch) {
    load("red green red blue red");
    find("red");
    search->replaceQuery = "RED";
    search->setCurrentMatch(context, 1);
    search->replaceCurrent(context);
    EXPECT_EQ(text(), "red green RED blue red");
    ASSERT_EQ(search->matchRanges().size(), 3) << "the replacement itself matches";
    EXPECT_EQ(search->currentMatchIndex(), 2) << "the one after the replaced match";
    view.undo();
    EXPECT_EQ(text(), "red green red blue red");
}

// Matches follow edits made while search is open, so a replacement never lands on text
// that is no longer a match.
TEST_F(SearchReplace, EditsMoveMatchesAndDropTheOnesTheyChange) {
    load("fix the cat and the cat");
    find("cat");
    search->replaceQuery = "dog";
    storage().replace({0, 0}, QStringLiteral(">> "));
    EXPECT_EQ(search->matchRanges(), (QList<TextRange>{{11, 3}, {23, 3}}));
    EXPECT_EQ(decorated(DecorationKind::search), search->matchRanges());
    search->setCurrentMatch(context, 0);
    search->replaceCurrent(context);
    EXPECT_EQ(text(), ">> fix the dog and the cat");

    load("a cat sat");
    find("cat");
    storage().replace({3, 1}, QStringLiteral("u")); // "cut": no longer a match
    EXPECT_TRUE(search->matchRanges().isEmpty());
    search->replaceCurrent(context);
    search->replaceAll(context);
    EXPECT_EQ(text(), "a cut sat");

    load("cat cat");
    find("cat");
    storage().replace({0, 7}, QStringLiteral("x"));
    search->replaceCurrent(context);
    EXPECT_EQ(text(), "x") << "a shortened document is left alone";
}

} // namespace
