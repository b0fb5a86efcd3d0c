#include "templates/LibraryText.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace penwick {

namespace {

// Below U+0300 no character combines with its neighbours, none changes under canonical
// composition and only CR LF forms a user-perceived character of two code units.
constexpr char16_t kFirstCombining = 0x0300;

bool isSimple(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= kFirstCombining) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace LibraryText {

qint64 wordCount(QStringView text) {
    // Every White_Space character lies in the basic plane, so code units suffice.
    qint64 words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord) {
            ++words;
        }
        inWord = !space;
    }
    return words;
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

} // namespace LibraryText

SearchPattern::SearchPattern(const QString& searchText, const QLocale& locale)
    : m_turkicCasing(locale.language() == QLocale::Turkish ||
                     locale.language() == QLocale::Azerbaijani) {
    m_needle = prepare(searchText);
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

bool SearchPattern::matches(const QString& text) const {
    if (m_needle.isEmpty()) {
        return true;
    }
    const QString haystack = prepare(text);
    qsizetype from = 0;
    std::optional<QTextBoundaryFinder> graphemes;
    while (true) {
        const qsizetype at = haystack.indexOf(m_needle, from, Qt::CaseInsensitive);
        if (at < 0) {
            return false;
        }
        const qsizetype end = at + m_needle.size();
        // A following character below U+0300 starts a character of its own, bar the LF of CR LF.
        if (end == haystack.size() ||
            (haystack[end].unicode() < kFirstCombining && haystack[end] != u'\n')) {
            return true;
        }
        if (!graphemes) {
            graphemes.emplace(QTextBoundaryFinder::Grapheme, haystack);
        }
        graphemes->setPosition(int(end));
        if (graphemes->isAtBoundary()) {
            return true;
        }
        from = at + 1;
    }
}

TitleCollator::TitleCollator(const QLocale& locale) : m_collator(locale) {
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
}

const QCollatorSortKey& TitleCollator::key(const QString& title) {
    auto found = m_keys.find(title);
    if (found == m_keys.end()) {
        found = m_keys.emplace(title, m_collator.sortKey(title)).first;
    }
    return found->second;
}

void TitleCollator::prune(std::size_t inUse) {
    if (m_keys.size() > 2 * inUse + 4096) {
        m_keys.clear();
    }
}

} // namespace penwick
