#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace penwick {

// The text rules of the template library: the counts stored with a template, the search of the
// library screens and the order of titles.
namespace LibraryText {

// The words of the text, as PlainText::wordCount counts them.
qint64 wordCount(QStringView text);
// The number of user-perceived characters (extended grapheme clusters).
qint64 characterCount(QStringView text);
// Whether `text` lower-cased (QString::toLower) holds `query` as a plain substring; `query` is
// taken as it is, so it should be lower case. Searches ASCII text as it stands, without a copy.
bool lowerCaseContains(QStringView text, QStringView query);

} // namespace LibraryText

// A search text prepared once and tested against many texts. A text matches when it contains the
// search text ignoring letter case in the locale's casing rules (so a Turkish dotless i is its
// own letter there), while accents and other marks count; canonically equivalent spellings of a
// text are equal, and a match never ends inside a user-perceived character. The empty search text
// matches everything; a search of spaces is not empty.
class SearchPattern {
public:
    explicit SearchPattern(const QString& searchText, const QLocale& locale = QLocale());

    bool isEmpty() const { return m_needle.isEmpty(); }
    bool matches(const QString& text) const;

    // Whether the places of the matches are known: for a search text of ASCII characters, in any
    // casing but the Turkish one, a text is searched as it stands.
    bool findsPlaces() const { return !m_asciiNeedle.empty(); }
    // For a pattern that findsPlaces(): where the first match in `text` at or after `from`
    // starts, or -1. The text around `from` still counts (a match ends inside no character).
    qsizetype indexIn(QStringView text, qsizetype from = 0) const;
    // Whether every place this pattern matches at in a text is one where `earlier` matched: a
    // text `earlier` did not match, this does not, and in one it did, this matches no sooner.
    // So it is when both find places and this search text extends the earlier one, as the next
    // keystroke does, or equals it once folded.
    bool narrows(const SearchPattern& earlier) const;

    // A text as a search that finds places reads it from one place on: a byte for each code unit
    // there, folded as the search folds it. A match standing at that place can then be told from
    // these bytes alone, without reading the text again.
    using Window = std::array<std::uint8_t, 8>;
    static Window windowAt(QStringView text, qsizetype at);
    // A window that tells nothing.
    static Window unknownWindow();
    // For a pattern that findsPlaces(): whether a match stands where `window` was taken, or
    // nothing when only the text can say (the search text is too long for the window, or a
    // character there is one the bytes do not speak for).
    std::optional<bool> matchesAt(const Window& window) const;

private:
    QString prepare(const QString& text) const;
    bool matchesAsciiAt(const char16_t* units, qsizetype length, qsizetype at) const;
    bool endsAtBoundary(QStringView haystack, qsizetype end) const;

    QString m_needle;
    bool m_turkicCasing = false;
    // The needle folded, when it is ASCII: then texts are searched as they are stored, which is
    // what searching their composed, folded form gives for such a needle.
    std::u16string m_asciiNeedle;
    // For the first two characters of an ASCII needle, every code unit that folds to each.
    std::array<std::array<char16_t, 3>, 2> m_spellings{};
};

// Orders titles as people read them in the locale: case-insensitively and with runs of digits
// compared by their value ("Step 2" before "Step 10"). Titles equal apart from case compare
// equal. The titles known are kept in order with their ranks, so sorting a library again
// compares integers; a few titles not seen before are each put in place by a binary search, and
// many at once are ordered afresh by collation keys made for that sort alone: a key per title
// kept for the library's lifetime cost more memory than the rest of the list. Titles no longer
// asked for are dropped as the table grows.
class TitleCollator {
public:
    explicit TitleCollator(const QLocale& locale = QLocale());

    // The rank of each title: titles order as their ranks do, and titles that collate equal
    // share one.
    std::vector<std::uint32_t> ranks(const std::vector<QString>& titles);
    int compare(const QString& a, const QString& b) const { return m_collator.compare(a, b); }

private:
    void place(const std::vector<std::uint32_t>& added);
    void orderAll();
    void insertInOrder(std::uint32_t id);
    void renumber();
    // The slot of `title` in the table: its number + 1, or 0 where it would go.
    std::uint32_t& slotOf(const QString& title);
    // Room in the table for `titles` titles, at most half of it filled.
    void reserve(std::size_t titles);

    QCollator m_collator;
    // Each title known once, by the number it was given when first seen, and a table of their
    // numbers + 1 by hash (open addressing; 0 is free): a hash node a title cost several times
    // as much.
    std::vector<QString> m_titles;
    std::vector<std::uint32_t> m_slots;
    // The numbers in collation order; each tied flag says whether that title collates equal to
    // the one before it (a byte each, so that placing a title moves them as one block).
    std::vector<std::uint32_t> m_order;
    std::vector<std::uint8_t> m_tied;
    // By number, the rank among all titles known.
    std::vector<std::uint32_t> m_rankOf;
};

} // namespace penwick
