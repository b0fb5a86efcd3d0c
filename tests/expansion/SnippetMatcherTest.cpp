// The keyword matcher's states and transitions, as one table, and its prefix queries.
#include "expansion/SnippetMatcher.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

SnippetMatcher matcherWith(const QStringList& keywords) {
    SnippetMatcher matcher;
    qint64 row = 1;
    for (const QString& keyword : keywords) {
        SnippetMatcher::SnippetEntry entry;
        entry.title = keyword.toUpper();
        entry.persistentModelID.rowId = row++;
        matcher.cache.insert(keyword, entry);
    }
    return matcher;
}

struct Row {
    const char* name;
    // Fed one character at a time; "\b" is a backspace, "!" a reset.
    QString keys;
    bool collecting;
    std::optional<QString> pending;
    QString buffer;
    // The typed text of the match produced by the last key, if any.
    std::optional<QString> match;
};

TEST(SnippetMatcherTest, FollowsTheStateTable) {
    const QString longKeyword = QString(32, 'k');
    const QList<Row> rows = {
        {"idle, trigger: collecting", ";", true, {}, "", {}},
        {"idle, other character: idle", "a", false, {}, "", {}},
        {"idle, space is an ordinary key", " ", false, {}, "", {}},
        {"collecting, letters and digits in lower case", ";Si2", true, {}, "si2", {}},
        {"collecting, 32 characters still collect", ";" + longKeyword, true, {}, longKeyword, {}},
        {"collecting, 33rd character: idle", ";" + longKeyword + "k", false, {}, "", {}},
        {"collecting, 32 characters then a space can match",
         ";" + longKeyword + " ",
         false,
         {},
         "",
         ";" + longKeyword + " "},
        {"collecting, hyphen abandons", ";si-", false, {}, "", {}},
        {"collecting, underscore abandons", ";si_", false, {}, "", {}},
        {"collecting, accented letter abandons", ";s\u00e9", false, {}, "", {}},
        {"collecting, trigger restarts", ";si;", true, {}, "", {}},
        {"collecting, trigger twice then keyword matches", ";;sig ", false, {}, "", ";sig "},
        {"collecting, terminator on empty buffer: idle", "; ", false, {}, "", {}},
        {"collecting, upper case matches lower-cased", ";SIG ", false, {}, "", ";sig "},
        {"collecting, tab terminates", ";sig\t", false, {}, "", ";sig\t"},
        {"collecting, return terminates", ";sig\r", false, {}, "", ";sig\r"},
        {"collecting, line feed terminates", ";sig\n", false, {}, "", ";sig\n"},
        {"collecting, unknown keyword: pending", ";sgi ", false, "sgi", "", {}},
        {"pending, backspace resumes", ";sgi \b", true, {}, "sgi", {}},
        {"pending, trigger restarts", ";sgi ;", true, {}, "", {}},
        {"pending, other character drops it", ";sgi x", false, {}, "", {}},
        {"pending resumed, then corrected, matches", ";sgi \b\b\big ", false, {}, "", ";sig "},
        {"idle, backspace: idle", "\b", false, {}, "", {}},
        {"collecting, backspace on empty buffer: idle", ";\b", false, {}, "", {}},
        {"idle after trigger deleted, backspace again: idle", ";\b\b", false, {}, "", {}},
        {"collecting, backspace shortens", ";sig\b", true, {}, "si", {}},
        {"reset from collecting", ";si!", false, {}, "", {}},
        {"reset from pending", ";sgi !", false, {}, "", {}},
    };
    for (const Row& row : rows) {
        SnippetMatcher matcher = matcherWith({"sig", "sig2", QString(32, 'k')});
        std::optional<SnippetMatcher::Match> last;
        for (const QChar c : row.keys) {
            if (c == u'\b') {
                matcher.backspace();
                last.reset();
            } else if (c == u'!') {
                matcher.reset();
                last.reset();
            } else {
                last = matcher.feed(QString(c));
            }
        }
        SCOPED_TRACE(row.name);
        EXPECT_EQ(matcher.isCollecting, row.collecting);
        EXPECT_EQ(matcher.pendingKeyword, row.pending);
        EXPECT_EQ(matcher.buffer, row.buffer);
        EXPECT_EQ(last ? std::optional<QString>(last->typedText) : std::nullopt, row.match);
        if (row.match) {
            EXPECT_EQ(last->entry.title, row.match->mid(1).chopped(1).toUpper());
        }
    }
}

TEST(SnippetMatcherTest, AnswersPrefixQueriesInKeywordOrder) {
    SnippetMatcher matcher = matcherWith({"sig", "s2", "sales", "zz"});
    EXPECT_TRUE(matcher.candidates(3).isEmpty()) << "not collecting";
    matcher.feed(";");
    EXPECT_TRUE(matcher.candidates(3).isEmpty()) << "empty buffer";
    matcher.feed("s");
    QStringList keywords;
    for (const auto& [keyword, entry] : matcher.candidates(3))
        keywords << keyword;
    EXPECT_EQ(keywords, QStringList({"s2", "sales", "sig"}));
    EXPECT_EQ(matcher.candidates(1).size(), 1);

    matcher.feed("i");
    matcher.feed("g");
    EXPECT_FALSE(matcher.hasLongerKeyword());
    matcher.cache.insert("sig2", {});
    EXPECT_TRUE(matcher.hasLongerKeyword());
    matcher.feed("2");
    EXPECT_FALSE(matcher.hasLongerKeyword());
}

TEST(SnippetMatcherTest, KeywordInUseLeavesOutItsOwnTemplate) {
    const SnippetMatcher matcher = matcherWith({"sig"});
    const PersistentIdentifier owner = matcher.cache.value("sig").persistentModelID;
    PersistentIdentifier other = owner;
    other.rowId += 7;
    EXPECT_FALSE(matcher.isKeywordInUse("sig", owner));
    EXPECT_TRUE(matcher.isKeywordInUse("sig", other));
    EXPECT_TRUE(matcher.isKeywordInUse("sig"));
    EXPECT_FALSE(matcher.isKeywordInUse("SIG")) << "no case folding";
    EXPECT_FALSE(SnippetMatcher().isKeywordInUse("sig"));
}

TEST(SnippetMatcherTest, ValidKeywords) {
    for (const char* good : {"ab", "12", "abcdefghijklmnopqrstuvwxyz012345"})
        EXPECT_TRUE(SnippetMatcher::isValidKeyword(good)) << good;
    for (const char* bad :
         {"a", "", "abcdefghijklmnopqrstuvwxyz0123456", "Ab", "a-b", "a b", "\u00e91"})
        EXPECT_FALSE(SnippetMatcher::isValidKeyword(QString::fromUtf8(bad))) << bad;
}

} // namespace
