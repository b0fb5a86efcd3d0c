// Word and character counts, the library search and the order of titles.

#include "templates/LibraryText.h"

#include <QCollator>
#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>

using namespace penwick;

namespace {

TEST(LibraryTextTest, CountsWordsAsRunsBetweenWhiteSpace) {
    struct Case {
        QString text;
        qint64 words;
    };
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral(" \t\n "), 0},
        {QStringLiteral("one,  two\nthree"), 3},
        {QStringLiteral("  padded  "), 1},
        {QStringLiteral("tab\tand\u00A0no-break\u2003em\u3000ideographic"), 5},
        {QStringLiteral("line\u2028separator\u2029paragraph"), 3},
        {QStringLiteral("emoji \U0001F44B counts"), 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LibraryText::wordCount(c.text), c.words) << c.text.toStdString();
    }
}

TEST(LibraryTextTest, CountsUserPerceivedCharacters) {
    struct Case {
        QString text;
        qint64 characters;
    };
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("e\u0301"), 1},              // e + combining acute
        {QStringLiteral("caf\u00E9"), 4},            // precomposed
        {QStringLiteral("a\r\nb"), 3},               // CR LF is one character
        {QStringLiteral("\U0001F44B\U0001F3FD"), 1}, // waving hand + skin tone
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1}, // family
        {QStringLiteral("\U0001F1E9\U0001F1EA"), 1},                       // flag
        {QStringLiteral("\uD55C\uAE00"), 2},                               // Hangul syllables
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LibraryText::characterCount(c.text), c.characters) << c.text.toStdString();
    }
}

TEST(LibraryTextTest, SearchIgnoresCaseButNotAccents) {
    struct Case {
        const char* search;
        QString text;
        bool matches;
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const Case cases[] = {
        {"", QStringLiteral("anything"), true},
        {"REFUND", QStringLiteral("Your refund is on its way"), true},
        {"café", QStringLiteral("Cafe opening hours"), false},
        {"cafe", QStringLiteral("Caf\u00E9 opening hours"), false},
        {"CAFÉ", QStringLiteral("caf\u00E9"), true},
        // Canonically equivalent spellings are the same text.
        {"café", QStringLiteral("cafe\u0301"), true},
        {"e", QStringLiteral("cafe\u0301"), false},
        {" ", QStringLiteral("two words"), true},
        {" ", QStringLiteral("oneword"), false},
        {"ß", QStringLiteral("Stra\u00DFe"), true},
        {"σ", QStringLiteral("ΟΔΟΣ"), true},
        // Characters that fold or compose to plain letters.
        {"kelvin", QStringLiteral("0 \u212Aelvin"), true},
        {"mass", QStringLiteral("MA\u017FS"), true},
        {"re", QStringLiteral("Caf\u00E9 \u2014 we\u2019re open"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchPattern(QString::fromUtf8(c.search), english).matches(c.text), c.matches)
            << c.search << " in " << c.text.toStdString();
    }
}

// Long texts are searched several characters at a time: a match must be found wherever it
// starts, in any spelling that folds to the search text, and a near miss never taken for one.
TEST(LibraryTextTest, SearchFindsEveryPlaceInALongTextAndNoNearMiss) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString filler = QStringLiteral("xxxxxxx\u00E9xxxxxxxxxxxxxx\u2014xxxxxxxxxxxxx");
    struct Case {
        const char* search;
        QString spelling; // as it stands in the text
        bool matches;
    };
    const Case cases[] = {
        {"r", QStringLiteral("R"), true},
        {"re", QStringLiteral("rE"), true},
        {"RE", QStringLiteral("re"), true},
        {"ref", QStringLiteral("REF"), true},
        {"refund", QStringLiteral("ReFuNd"), true},
        {"mass", QStringLiteral("MA\u017FS"), true},
        {"sk", QStringLiteral("\u017F\u212A"), true},
        {"a;b", QStringLiteral("A\u037EB"), true},
        // The last character differs, is missing at the end, or takes a mark.
        {"ref", QStringLiteral("reg"), false},
        {"re", QStringLiteral("r\u00E9"), false},
        {"re", QStringLiteral("e\u0301"), false},
        {"re", QStringLiteral("re\u0301"), false},
        {"xr", QStringLiteral("r"), false},
    };
    for (const Case& c : cases) {
        const SearchPattern pattern(QString::fromUtf8(c.search), english);
        for (qsizetype at = 0; at <= filler.size(); ++at) {
            const QString text = filler.left(at) + c.spelling + filler.mid(at);
            // "xr" can only be found where an x stands before the r.
            const bool expected =
                c.matches || (c.search == std::string("xr") && at > 0 && filler[at - 1] == u'x');
            EXPECT_EQ(pattern.matches(text), expected)
                << c.search << " at " << at << " in " << text.toStdString();
        }
        // At the very end, and cut short by the end.
        EXPECT_EQ(pattern.matches(filler + c.spelling), c.matches || c.search == std::string("xr"))
            << c.search;
        if (c.matches) {
            EXPECT_FALSE(pattern.matches(filler + c.spelling.left(c.spelling.size() - 1)))
                << c.search;
        }
    }
}

// What the next keystroke relies on: a window taken at a place tells whether a match stands
// there exactly as the text does, or says nothing; and a search said to narrow another matches
// only texts the other matched, never sooner in them.
TEST(LibraryTextTest, AWindowAndANarrowingSearchAgreeWithTheText) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QStringList texts{
        QStringLiteral("Reaching out: RE-2041, re"),
        QStringLiteral("line\r\nline\rre\r"),
        QStringLiteral("0 \u212Aelvin, MA\u017FS ok"),
        QStringLiteral("re\u0301sume\u0301 r\u00E9 re"),
        QStringLiteral("we\u2019re \u2014 reaching"),
        QStringLiteral("r"),
    };
    const QStringList searches{QStringLiteral("r"),    QStringLiteral("re"),
                               QStringLiteral("RE-"),  QStringLiteral("\r"),
                               QStringLiteral("\r\n"), QStringLiteral("k"),
                               QStringLiteral("kel"),  QStringLiteral("mass"),
                               QStringLiteral("e"),    QStringLiteral("reaching out")};
    int told = 0;
    for (const QString& search : searches) {
        const SearchPattern pattern(search, english);
        ASSERT_TRUE(pattern.findsPlaces()) << search.toStdString();
        for (const QString& text : texts) {
            for (qsizetype at = 0; at <= text.size(); ++at) {
                const auto window = pattern.matchesAt(SearchPattern::windowAt(text, at));
                if (window) {
                    ++told;
                    EXPECT_EQ(*window, pattern.indexIn(text, at) == at)
                        << search.toStdString() << " at " << at << " in " << text.toStdString();
                }
            }
        }
        EXPECT_FALSE(pattern.matchesAt(SearchPattern::unknownWindow()));
    }
    // Most places of these texts are plain ASCII: the window tells there.
    EXPECT_GT(told, 500);

    struct Pair {
        const char* earlier;
        const char* later;
        bool narrows;
    };
    const Pair pairs[] = {
        {"r", "re", true},
        {"re", "RE", true},
        {"RE", "re-2", true},
        {"re", "r", false},
        {"re", "are", false},
        {"\r", "\r\n", false},
        {"e\r", "e\r", true},
        {"k", "kel", true},
        {"", "re", false},
        {"re", "r\u00E9", false},
        {"r\u00E9", "r\u00E9s", false},
    };
    for (const Pair& pair : pairs) {
        const SearchPattern earlier(QString::fromUtf8(pair.earlier), english);
        const SearchPattern later(QString::fromUtf8(pair.later), english);
        EXPECT_EQ(later.narrows(earlier), pair.narrows) << pair.earlier << " to " << pair.later;
        if (!later.narrows(earlier)) {
            continue;
        }
        for (const QString& text : texts) {
            if (later.matches(text)) {
                EXPECT_TRUE(earlier.matches(text)) << pair.later << " in " << text.toStdString();
                EXPECT_GE(later.indexIn(text), earlier.indexIn(text)) << text.toStdString();
            }
        }
    }
    // Turkish casing is searched by other means, and does not narrow.
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    EXPECT_FALSE(SearchPattern(QStringLiteral("ir"), turkish)
                     .narrows(SearchPattern(QStringLiteral("i"), turkish)));
}

// The library grid's own narrowing: the lower-cased text holds the query as it stands. Checked
// against that very definition, at every place in a text long enough to be read in steps.
TEST(LibraryTextTest, LowerCaseContainsIsThePlainSubstringOfTheLowerCasedText) {
    const QString filler = QStringLiteral("Yyyyyyyyyyyyy yyyyyyyyyyy yyyyyyyyyyy");
    const QStringList spellings{
        QStringLiteral("RE"),      QStringLiteral("rE"),        QStringLiteral("re "),
        QStringLiteral("r\u00C9"), QStringLiteral("\u212Aey"),  QStringLiteral("\u0130s"),
        QStringLiteral("STRASSE"), QString::fromUtf8("STRAẞE"), QStringLiteral("\u03A3A"),
        QStringLiteral("r"),
    };
    const QStringList queries{QStringLiteral("re"),
                              QStringLiteral("r"),
                              QStringLiteral("re "),
                              QString::fromUtf8("ré"),
                              QStringLiteral("key"),
                              QStringLiteral("is"),
                              QStringLiteral("strasse"),
                              QString::fromUtf8("straße"),
                              QString::fromUtf8("σa"),
                              QStringLiteral("yr"),
                              QString()};
    for (const QString& spelling : spellings) {
        for (qsizetype at = 0; at <= filler.size(); at += 3) {
            const QString text = filler.left(at) + spelling + filler.mid(at);
            for (const QString& query : queries) {
                EXPECT_EQ(LibraryText::lowerCaseContains(text, query),
                          text.toLower().contains(query))
                    << query.toStdString() << " in " << text.toStdString();
            }
        }
    }
}

TEST(LibraryTextTest, SearchFollowsTheLocalesCasing) {
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Turkish pairs I with dotless ı, and İ with i.
    EXPECT_TRUE(SearchPattern(QStringLiteral("ı"), turkish).matches(QStringLiteral("ISPARTA")));
    EXPECT_FALSE(SearchPattern(QStringLiteral("i"), turkish).matches(QStringLiteral("ISPARTA")));
    EXPECT_TRUE(SearchPattern(QStringLiteral("i"), turkish).matches(QStringLiteral("\u0130ZMIR")));
    EXPECT_TRUE(SearchPattern(QStringLiteral("i"), english).matches(QStringLiteral("ISPARTA")));
}

TEST(LibraryTextTest, TitlesOrderCaseInsensitivelyWithNumbersByValue) {
    TitleCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::vector<QString> titles{QStringLiteral("step 10"),     QStringLiteral("Zebra"),
                                      QStringLiteral("Step 2"),      QStringLiteral("apple"),
                                      QStringLiteral("\u00C9clair"), QStringLiteral("STEP 2")};
    EXPECT_EQ(collator.ranks(titles), (std::vector<std::uint32_t>{3, 4, 2, 0, 1, 2}));
    // A title seen for the first time takes its place among those known.
    EXPECT_EQ(collator.ranks({QStringLiteral("Step 3"), QStringLiteral("step 10")}),
              (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(collator.compare(QStringLiteral("Step 2"), QStringLiteral("Step 10")), -1);
}

// Titles put in place one by one among many known ones rank as a sort of them all at once does,
// and both order every pair as the collator compares it.
TEST(LibraryTextTest, TitlesAddedOneByOneRankAsOrderingThemAllAtOnce) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QStringList stems{
        QStringLiteral("apple"),    QStringLiteral("Apple"), QString::fromUtf8("éclair"),
        QStringLiteral("Eclair"),   QStringLiteral("Step"),  QStringLiteral("step"),
        QString::fromUtf8("Ärger"), QStringLiteral("zebra"), QString()};
    std::vector<QString> titles;
    for (int i = 0; i < 300; ++i) {
        const QString stem = stems[i % stems.size()];
        titles.push_back(i % 5 == 0 ? stem : stem + QStringLiteral(" %1").arg(i % 23));
    }
    TitleCollator grown(english);
    const std::vector<QString> first(titles.begin(), titles.begin() + 200);
    // How each pair of the first titles orders: the order must survive others joining.
    const auto pairOrders = [](const std::vector<std::uint32_t>& ranks) {
        std::vector<int> orders;
        for (std::size_t a = 0; a < ranks.size(); ++a) {
            for (std::size_t b = a + 1; b < ranks.size(); ++b) {
                orders.push_back(ranks[a] < ranks[b] ? -1 : ranks[a] > ranks[b]);
            }
        }
        return orders;
    };
    const std::vector<int> firstOrders = pairOrders(grown.ranks(first));
    for (std::size_t i = 200; i < titles.size(); ++i) {
        grown.ranks({titles[i]});
        ASSERT_EQ(pairOrders(grown.ranks(first)), firstOrders) << "after " << i;
    }
    const std::vector<std::uint32_t> byGrowth = grown.ranks(titles);
    const std::vector<std::uint32_t> atOnce = TitleCollator(english).ranks(titles);
    EXPECT_EQ(byGrowth, atOnce);

    QCollator reference(english);
    reference.setCaseSensitivity(Qt::CaseInsensitive);
    reference.setNumericMode(true);
    for (std::size_t a = 0; a < titles.size(); a += 7) {
        for (std::size_t b = 0; b < titles.size(); b += 3) {
            const int order = reference.compare(titles[a], titles[b]);
            EXPECT_EQ(order < 0, byGrowth[a] < byGrowth[b])
                << titles[a].toStdString() << " / " << titles[b].toStdString();
            EXPECT_EQ(order == 0, byGrowth[a] == byGrowth[b])
                << titles[a].toStdString() << " / " << titles[b].toStdString();
        }
    }

    // A table grown far beyond what is asked for is dropped and started afresh.
    std::vector<QString> many;
    for (int i = 0; i < 5000; ++i) {
        many.push_back(QStringLiteral("Reply %1").arg(i));
    }
    grown.ranks(many);
    EXPECT_EQ(grown.ranks({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a")}),
              (std::vector<std::uint32_t>{1, 0, 0}));
    // Ranked after the three titles known now, not among the 5,000 dropped.
    EXPECT_EQ(grown.ranks({QStringLiteral("Reply 10"), QStringLiteral("Reply 9")}),
              (std::vector<std::uint32_t>{3, 2}));
}

} // namespace
