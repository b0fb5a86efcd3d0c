#include "templates/LibraryText.h"

#include "platform/text/PlainText.h"

#include <QTextBoundaryFinder>

#include <QCollatorSortKey>
#include <QHashFunctions>

#include <algorithm>
#include <numeric>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace penwick {

namespace {

// Below U+0300 no character combines with its neighbours, none changes under canonical
// composition and only CR LF forms a user-perceived character of two code units.
constexpr char16_t kFirstCombining = 0x0300;

bool isSimple(QStringView text) {
    // One pass without an early exit, which the compiler turns into wide comparisons.
    char16_t highest = 0;
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        highest = std::max(highest, units[i]);
    }
    return highest < kFirstCombining;
}

// A character's simple case folding where that is ASCII, and its canonical equivalent where that
// is a lone ASCII character; any other character can never equal an ASCII one.
inline char16_t foldToAscii(char16_t c) {
    if (c < 0x80) {
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    switch (c) {
    case 0x017F: // LATIN SMALL LETTER LONG S
        return u's';
    case 0x212A: // KELVIN SIGN
        return u'k';
    case 0x037E: // GREEK QUESTION MARK
        return u';';
    case 0x1FEF: // GREEK VARIA
        return u'`';
    default:
        return c;
    }
}

// The code units that fold to the ASCII character `folded`: itself, its capital and the one
// character beyond ASCII that folds to it, each repeated where there is none.
std::array<char16_t, 3> spellingsOf(char16_t folded) {
    const char16_t upper = folded >= u'a' && folded <= u'z' ? char16_t(folded - 32) : folded;
    char16_t other = upper;
    for (const char16_t c :
         {char16_t(0x017F), char16_t(0x212A), char16_t(0x037E), char16_t(0x1FEF)}) {
        if (foldToAscii(c) == folded) {
            other = c;
        }
    }
    return {folded, upper, other};
}

using Spellings = std::array<char16_t, 3>;

// The first place of `units` from `from` on that `matchesAt` accepts, or -1; only places where a
// needle of `size` characters could start are tried: those whose first two characters are among
// `first` and `second` (the second ignored for a needle of one).
template <typename MatchesAt>
qsizetype firstMatch(const char16_t* units, qsizetype length, qsizetype from, qsizetype size,
                     const Spellings& first, const Spellings& second, MatchesAt matchesAt) {
    qsizetype at = from;
#ifdef __SSE2__
    // Eight code units a step: the places where the first two characters stand, in any of their
    // spellings, are found at once and only those are compared.
    const __m128i first0 = _mm_set1_epi16(short(first[0]));
    const __m128i first1 = _mm_set1_epi16(short(first[1]));
    const __m128i first2 = _mm_set1_epi16(short(first[2]));
    const __m128i second0 = _mm_set1_epi16(short(second[0]));
    const __m128i second1 = _mm_set1_epi16(short(second[1]));
    const __m128i second2 = _mm_set1_epi16(short(second[2]));
    const auto spelt = [](__m128i v, __m128i a, __m128i b, __m128i c) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, a), _mm_cmpeq_epi16(v, b)),
                            _mm_cmpeq_epi16(v, c));
    };
    // The second character is read one unit on, so a step needs nine units.
    const qsizetype span = size > 1 ? 9 : 8;
    for (; at + span <= length; at += 8) {
        const auto* block = reinterpret_cast<const __m128i*>(units + at);
        __m128i hits = spelt(_mm_loadu_si128(block), first0, first1, first2);
        if (size > 1) {
            const auto* next = reinterpret_cast<const __m128i*>(units + at + 1);
            hits = _mm_and_si128(hits, spelt(_mm_loadu_si128(next), second0, second1, second2));
        }
        // Two mask bits a code unit; keep the low one.
        unsigned mask = unsigned(_mm_movemask_epi8(hits)) & 0x5555u;
        while (mask != 0) {
            const qsizetype candidate = at + qsizetype(__builtin_ctz(mask) / 2);
            if (candidate + size > length) {
                return -1;
            }
            if (matchesAt(candidate)) {
                return candidate;
            }
            mask &= mask - 1;
        }
    }
#endif
    for (; at + size <= length; ++at) {
        if (matchesAt(at)) {
            return at;
        }
    }
    return -1;
}

inline char16_t lowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

bool isAscii(QStringView text) {
    char16_t all = 0;
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        all |= units[i];
    }
    return all < 0x80;
}

} // namespace

namespace LibraryText {

qint64 wordCount(QStringView text) {
    return PlainText::wordCount(text);
}

qint64 characterCount(QStringView text) {
    if (isSimple(text)) {
        qint64 count = text.size();
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i] == u'\n' && text[i - 1] == u'\r') {
                --count;
            }
        }
        return count;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    qint64 count = 0;
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

bool lowerCaseContains(QStringView text, QStringView query) {
    if (query.isEmpty()) {
        return true;
    }
    if (!isAscii(query)) {
        return text.toString().toLower().contains(query);
    }
    // Where the text is ASCII too, its lower case is ASCII's, character for character: a match
    // among ASCII characters is one in the lower-cased text whatever stands around it.
    const char16_t* units = text.utf16();
    const qsizetype size = query.size();
    const auto spellings = [&](qsizetype i) {
        const char16_t c = query.utf16()[i];
        const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        return Spellings{c, upper, upper};
    };
    const bool found = firstMatch(units, text.size(), 0, size, spellings(0),
                                  spellings(size > 1 ? 1 : 0), [&](qsizetype at) {
                                      for (qsizetype k = 0; k < size; ++k) {
                                          if (lowerAscii(units[at + k]) != query.utf16()[k]) {
                                              return false;
                                          }
                                      }
                                      return true;
                                  }) >= 0;
    if (found || isAscii(text)) {
        return found;
    }
    // A character beyond ASCII may lower-case to ASCII (KELVIN SIGN to k) or to more than one
    // character: only the lower-cased text itself can say.
    return text.toString().toLower().contains(query);
}

} // namespace LibraryText

SearchPattern::SearchPattern(const QString& searchText, const QLocale& locale)
    : m_turkicCasing(locale.language() == QLocale::Turkish ||
                     locale.language() == QLocale::Azerbaijani) {
    m_needle = prepare(searchText);
    if (!m_turkicCasing &&
        std::all_of(m_needle.begin(), m_needle.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (const QChar c : m_needle) {
            m_asciiNeedle.push_back(foldToAscii(c.unicode()));
        }
        for (std::size_t i = 0; i < m_spellings.size() && i < m_asciiNeedle.size(); ++i) {
            m_spellings[i] = spellingsOf(m_asciiNeedle[i]);
        }
    }
}

QString SearchPattern::prepare(const QString& text) const {
    QString out = text;
    if (m_turkicCasing) {
        // Turkish and Azerbaijani pair I with dotless ı and İ with i; the generic folding below
        // then leaves each pair to itself.
        if (out.contains(u'I') || out.contains(QChar(0x0130))) {
            out.replace(u'I', QChar(0x0131));
            out.replace(QChar(0x0130), u'i');
        }
    }
    if (!isSimple(out)) {
        out = out.normalized(QString::NormalizationForm_C);
    }
    return out;
}

bool SearchPattern::endsAtBoundary(QStringView haystack, qsizetype end) const {
    // A following character below U+0300 starts a character of its own, bar the LF of CR LF.
    if (end == haystack.size() || (haystack[end].unicode() < kFirstCombining &&
                                   !(haystack[end] == u'\n' && haystack[end - 1] == u'\r'))) {
        return true;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, haystack.data(),
                                  int(haystack.size()));
    graphemes.setPosition(int(end));
    return graphemes.isAtBoundary();
}

bool SearchPattern::matchesAsciiAt(const char16_t* units, qsizetype length, qsizetype at) const {
    const qsizetype size = qsizetype(m_asciiNeedle.size());
    if (at + size > length) {
        return false;
    }
    for (qsizetype k = 0; k < size; ++k) {
        if (foldToAscii(units[at + k]) != m_asciiNeedle[std::size_t(k)]) {
            return false;
        }
    }
    return endsAtBoundary(QStringView(units, length), at + size);
}

qsizetype SearchPattern::indexIn(QStringView text, qsizetype from) const {
    const qsizetype size = qsizetype(m_asciiNeedle.size());
    return firstMatch(text.utf16(), text.size(), from, size, m_spellings[0],
                      m_spellings[size > 1 ? 1 : 0],
                      [&](qsizetype at) { return matchesAsciiAt(text.utf16(), text.size(), at); });
}

bool SearchPattern::narrows(const SearchPattern& earlier) const {
    if (!findsPlaces() || !earlier.findsPlaces() || m_turkicCasing != earlier.m_turkicCasing) {
        return false;
    }
    const std::u16string& before = earlier.m_asciiNeedle;
    if (m_asciiNeedle.size() < before.size() ||
        m_asciiNeedle.compare(0, before.size(), before) != 0) {
        return false;
    }
    // A match of the longer needle is one of the shorter where the shorter ends between two
    // characters, and it does: the character after it folds to ASCII, so it is no mark and
    // joins nothing before it, save the LF of CR LF: "\r\n" is found where "\r" is not.
    return m_asciiNeedle.size() == before.size() || before.back() != u'\r';
}

namespace {

// The bytes of a window beyond the folded ASCII characters: a character no ASCII search text
// matches and before which a match ends (below U+0300), one the window does not speak for, and
// the end of the text.
constexpr std::uint8_t kNeverMatches = 0x80;
constexpr std::uint8_t kUnsure = 0x81;
constexpr std::uint8_t kEnd = 0x82;

} // namespace

SearchPattern::Window SearchPattern::windowAt(QStringView text, qsizetype at) {
    Window window;
    for (std::size_t i = 0; i < window.size(); ++i) {
        const qsizetype index = at + qsizetype(i);
        if (index >= text.size()) {
            window[i] = kEnd;
            continue;
        }
        // From U+0300 on, a character may be a mark a match cannot end before, or fold to ASCII
        // (KELVIN SIGN): the text must say.
        const char16_t unit = text.utf16()[index];
        const char16_t folded = foldToAscii(unit);
        window[i] = unit >= kFirstCombining ? kUnsure
                    : folded < 0x80         ? std::uint8_t(folded)
                                            : kNeverMatches;
    }
    return window;
}

SearchPattern::Window SearchPattern::unknownWindow() {
    Window window;
    window.fill(kUnsure);
    return window;
}

std::optional<bool> SearchPattern::matchesAt(const Window& window) const {
    const std::size_t size = m_asciiNeedle.size();
    // The needle, and the character after it to tell whether the match ends on a boundary.
    if (size == 0 || size >= window.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 0; k < size; ++k) {
        if (window[k] == kUnsure) {
            return std::nullopt;
        }
        if (window[k] != m_asciiNeedle[k]) {
            return false;
        }
    }
    const std::uint8_t after = window[size];
    if (after == kUnsure) {
        return std::nullopt;
    }
    // As endsAtBoundary(): below U+0300 only the LF of CR LF continues a character.
    return !(after == u'\n' && m_asciiNeedle[size - 1] == u'\r');
}

bool SearchPattern::matches(const QString& text) const {
    if (m_needle.isEmpty()) {
        return true;
    }
    if (!m_asciiNeedle.empty()) {
        return indexIn(text) >= 0;
    }
    const QString haystack = prepare(text);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = haystack.indexOf(m_needle, from, Qt::CaseInsensitive);
        if (at < 0) {
            return false;
        }
        if (endsAtBoundary(haystack, at + m_needle.size())) {
            return true;
        }
        from = at + 1;
    }
}

TitleCollator::TitleCollator(const QLocale& locale) : m_collator(locale) {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
}

std::vector<std::uint32_t> TitleCollator::ranks(const std::vector<QString>& titles) {
    if (m_titles.size() > 2 * titles.size() + 4096) {
        m_slots.clear();
        m_titles.clear();
        m_order.clear();
        m_tied.clear();
        m_rankOf.clear();
    }
    std::vector<std::uint32_t> ids;
    ids.reserve(titles.size());
    std::vector<std::uint32_t> added;
    if (m_slots.empty()) {
        reserve(titles.size());
    }
    for (std::size_t i = 0; i < titles.size(); ++i) {
        std::uint32_t* slot = &slotOf(titles[i]);
        if (*slot == 0) {
            if (added.empty() && 2 * (m_titles.size() + titles.size() - i) > m_slots.size()) {
                // Room for every title left at once: growing as the table fills would place
                // each title again a few times over.
                reserve(m_titles.size() + titles.size() - i);
                slot = &slotOf(titles[i]);
            }
            m_titles.push_back(titles[i]);
            *slot = std::uint32_t(m_titles.size());
            added.push_back(*slot - 1);
        }
        ids.push_back(*slot - 1);
    }
    if (!added.empty()) {
        place(added);
    }
    for (std::uint32_t& id : ids) {
        id = m_rankOf[id];
    }
    return ids;
}

std::uint32_t& TitleCollator::slotOf(const QString& title) {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = qHash(title) & mask;; at = (at + 1) & mask) {
        std::uint32_t& slot = m_slots[at];
        if (slot == 0 || m_titles[slot - 1] == title) {
            return slot;
        }
    }
}

void TitleCollator::reserve(std::size_t titles) {
    std::size_t size = 64;
    while (size < 2 * titles) {
        size *= 2;
    }
    if (size <= m_slots.size()) {
        return;
    }
    m_slots.assign(size, 0);
    for (std::size_t id = 0; id < m_titles.size(); ++id) {
        slotOf(m_titles[id]) = std::uint32_t(id + 1);
    }
}

void TitleCollator::place(const std::vector<std::uint32_t>& added) {
    // A binary search costs a few dozen comparisons of two titles; ordering afresh costs a key
    // per title and a sort of them all.
    constexpr std::size_t kFewPerKnown = 64;
    if (added.size() * kFewPerKnown > m_order.size()) {
        orderAll();
    } else {
        for (const std::uint32_t id : added) {
            insertInOrder(id);
        }
    }
    renumber();
}

void TitleCollator::orderAll() {
    std::vector<QCollatorSortKey> keys;
    keys.reserve(m_titles.size());
    for (const QString& title : m_titles) {
        keys.push_back(m_collator.sortKey(title));
    }
    m_order.resize(m_titles.size());
    std::iota(m_order.begin(), m_order.end(), std::uint32_t(0));
    std::sort(m_order.begin(), m_order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    m_tied.assign(m_order.size(), 0);
    for (std::size_t i = 1; i < m_order.size(); ++i) {
        m_tied[i] = keys[m_order[i - 1]].compare(keys[m_order[i]]) == 0;
    }
}

void TitleCollator::insertInOrder(std::uint32_t id) {
    const QString& title = m_titles[id];
    const auto at = std::upper_bound(m_order.begin(), m_order.end(), id,
                                     [&](std::uint32_t, std::uint32_t known) {
                                         return m_collator.compare(title, m_titles[known]) < 0;
                                     }) -
                    m_order.begin();
    const auto index = std::size_t(at);
    // Placed after every title that collates equal: only the one before can tie with it, and
    // the one after still follows a title ordered before it.
    const bool tied = index > 0 && m_collator.compare(m_titles[m_order[index - 1]], title) == 0;
    m_order.insert(m_order.begin() + at, id);
    m_tied.insert(m_tied.begin() + at, std::uint8_t(tied));
}

void TitleCollator::renumber() {
    m_rankOf.resize(m_titles.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        if (i > 0 && m_tied[i] == 0) {
            ++rank;
        }
        m_rankOf[m_order[i]] = rank;
    }
}

} // namespace penwick
