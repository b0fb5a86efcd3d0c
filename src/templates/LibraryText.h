#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <unordered_map>

namespace penwick {

// The text rules of the template library: the counts stored with a template, the search of the
// library screens and the order of titles.
namespace LibraryText {

// The number of maximal runs of characters without the Unicode White_Space property, so line
// breaks and tabs separate words too.
qint64 wordCount(QStringView text);
// The number of user-perceived characters (extended grapheme clusters).
qint64 characterCount(QStringView text);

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

private:
    QString prepare(const QString& text) const;

    QString m_needle;
    bool m_turkicCasing = false;
};

// Orders titles as people read them in the locale: case-insensitively and with runs of digits
// compared by their value ("Step 2" before "Step 10"). Titles equal apart from case compare
// equal. The collation key of each title is kept once made, so sorting a library again costs
// only the comparisons; keys of titles no longer asked for are dropped as the table grows.
class TitleCollator {
public:
    explicit TitleCollator(const QLocale& locale = QLocale());

    // The key of `title`; keys compare as the titles do. Valid until the next call of prune().
    const QCollatorSortKey& key(const QString& title);
    int compare(const QString& a, const QString& b) const { return m_collator.compare(a, b); }
    // Drops every key when the table holds far more titles than the `inUse` the caller needs.
    void prune(std::size_t inUse);

private:
    QCollator m_collator;
    std::unordered_map<QString, QCollatorSortKey> m_keys;
};

} // namespace penwick
