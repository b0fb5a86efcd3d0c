#include "editor/features/NameTagger.h"

#include "editor/features/NameGazetteer.h"

#include <QSet>

namespace penwick {

namespace {

struct Word {
    qsizetype start = 0;
    qsizetype end = 0;
    QString lower;
    bool capitalised = false;
    // The first word of a sentence: at the start of a line or after . ! ? : and spaces.
    bool opensSentence = false;
    // Only a space (or an initial's full stop and a space) separates it from the next word.
    bool joinsNext = false;
};

bool isWordCharacter(QChar c) {
    return c.isLetter() || c.isMark();
}

QList<Word> words(const QString& text) {
    QList<Word> found;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isWordCharacter(text.at(i))) {
            ++i;
            continue;
        }
        Word word;
        word.start = i;
        while (i < n && (isWordCharacter(text.at(i)) ||
                         ((text.at(i) == u'\'' || text.at(i) == u'\u2019' || text.at(i) == u'-') &&
                          i + 1 < n && isWordCharacter(text.at(i + 1)))))
            ++i;
        // A word that runs into digits or an underscore is an identifier, not a name.
        if (i < n && (text.at(i).isDigit() || text.at(i) == u'_')) {
            while (i < n && (text.at(i).isLetterOrNumber() || text.at(i) == u'_'))
                ++i;
            continue;
        }
        word.end = i;
        const QStringView view = QStringView(text).mid(word.start, word.end - word.start);
        word.lower = view.toString().toLower();
        bool hasLower = false;
        for (qsizetype k = 1; k < view.size(); ++k)
            hasLower = hasLower || view.at(k).isLower();
        word.capitalised = view.at(0).isUpper() && (view.size() == 1 || hasLower);
        if (word.start > 0 && (text.at(word.start - 1).isDigit() ||
                               text.at(word.start - 1) == u'@' || text.at(word.start - 1) == u'_' ||
                               text.at(word.start - 1) == u'/' || text.at(word.start - 1) == u'.'))
            word.capitalised = false; // inside an address, a path or a file name
        if (i + 1 < n &&
            (text.at(i) == u'@' || text.at(i) == u'_' ||
             ((text.at(i) == u'.' || text.at(i) == u'/') && text.at(i + 1).isLetterOrNumber())))
            word.capitalised = false; // "John.Smith@…", "Docs/Readme"
        qsizetype back = word.start - 1;
        while (back >= 0 &&
               (text.at(back) == u' ' || text.at(back) == u'\t' || text.at(back) == u'"' ||
                text.at(back) == u'\u201C' || text.at(back) == u'(' || text.at(back) == u'*' ||
                text.at(back) == u'-' || text.at(back) == u'\u2022'))
            --back;
        word.opensSentence = back < 0 || text.at(back) == u'\n' || text.at(back) == u'.' ||
                             text.at(back) == u'!' || text.at(back) == u'?' ||
                             text.at(back) == u':';
        found.append(word);
    }
    for (qsizetype w = 0; w + 1 < found.size(); ++w) {
        const Word& here = found.at(w);
        const QStringView gap = QStringView(text).mid(here.end, found.at(w + 1).start - here.end);
        const bool initial = here.end - here.start == 1 && gap == u". ";
        found[w].joinsNext = gap == u" " || initial;
    }
    return found;
}

const QSet<QString>& titles() {
    static const QSet<QString> set{"mr",    "mrs", "ms",   "dear", "hi", "hello",  "hey", "sir",
                                   "madam", "dr",  "prof", "miss", "mx", "thanks", "cc"};
    return set;
}

const QSet<QString>& organisationEnds() {
    static const QSet<QString> set{
        "inc",        "ltd",         "llc",          "corp",       "corporation", "company",
        "co",         "gmbh",        "ag",           "plc",        "group",       "bank",
        "university", "college",     "institute",    "foundation", "association", "society",
        "agency",     "labs",        "technologies", "systems",    "holdings",    "partners",
        "ministry",   "hospital",    "school",       "council",    "committee",   "airlines",
        "motors",     "enterprises", "industries",   "solutions",  "consulting",  "bureau"};
    return set;
}

const QSet<QString>& organisationStarts() {
    static const QSet<QString> set{"university", "bank",      "ministry",
                                   "department", "institute", "college"};
    return set;
}

// Small words that join the capitalised words of one name: "Bank of America", "da Vinci".
const QSet<QString>& particles() {
    static const QSet<QString> set{"of", "de", "da", "van", "von", "der", "den",
                                   "du", "la", "le", "di",  "del", "bin", "al"};
    return set;
}

const QSet<QString>& placeCues() {
    static const QSet<QString> set{"in",    "at",       "from", "to",      "near",
                                   "visit", "visiting", "via",  "outside", "around"};
    return set;
}

// Given names common enough to be names even where a sentence opens with the word.
constexpr double kCommonGivenName = 1.0;

} // namespace

const QSet<QString>& NameTagger::exclusionList() {
    static const QSet<QString> words{
        "i",         "the",       "a",        "an",      "to",       "is",     "it",
        "in",        "on",        "at",       "for",     "and",      "or",     "but",
        "not",       "no",        "yes",      "ok",      "hi",       "hello",  "hey",
        "dear",      "sir",       "madam",    "mr",      "mrs",      "ms",     "monday",
        "tuesday",   "wednesday", "thursday", "friday",  "saturday", "sunday", "january",
        "february",  "march",     "april",    "may",     "june",     "july",   "august",
        "september", "october",   "november", "december"};
    return words;
}

QList<PIIEntity> NameTagger::tag(const QString& text) const {
    QList<PIIEntity> found;
    const QList<Word> all = words(text);
    const auto& excluded = exclusionList();

    qsizetype w = 0;
    while (w < all.size()) {
        if (!all.at(w).capitalised || excluded.contains(all.at(w).lower)) {
            ++w;
            continue;
        }
        // The run: capitalised words joined by single spaces, with particles between them.
        qsizetype last = w;
        while (last + 1 < all.size() && all.at(last).joinsNext) {
            const Word& next = all.at(last + 1);
            if (next.capitalised && !excluded.contains(next.lower)) {
                ++last;
                continue;
            }
            if (particles().contains(next.lower) && next.joinsNext && last + 2 < all.size() &&
                all.at(last + 2).capitalised && !excluded.contains(all.at(last + 2).lower)) {
                last += 2;
                continue;
            }
            break;
        }
        const qsizetype first = w;
        w = last + 1;

        const Word& head = all.at(first);
        const Word& tail = all.at(last);
        const qsizetype count = last - first + 1;
        const Word* before = first > 0 ? &all.at(first - 1) : nullptr;
        const bool adjoins = before && before->joinsNext;
        const bool titled = adjoins && titles().contains(before->lower);
        const bool placeCue = adjoins && placeCues().contains(before->lower);
        // A title opens the run itself when it is capitalised: "Dr Jane Roe".
        qsizetype from = first;
        bool personByTitle = titled;
        if (titles().contains(head.lower) && count > 1) {
            from = first + 1;
            personByTitle = true;
        }
        // A sentence opening with an ordinary word before a name: "Could Brian …", "Ask
        // Initech Systems …". A first word that no list knows is not part of the name.
        if (from == first && count > 1 && head.opensSentence && head.end - head.start > 1 &&
            !organisationEnds().contains(tail.lower) && !m_lists.isGivenName(head.lower) &&
            !m_lists.isSurname(head.lower) && !m_lists.isPlace(head.lower) &&
            !particles().contains(all.at(first + 1).lower))
            from = first + 1;
        const Word& start = all.at(from);
        const qsizetype span = last - from + 1;
        QStringList parts;
        for (qsizetype k = from; k <= last; ++k)
            parts.append(all.at(k).lower);
        const QString joined = parts.join(u' ');
        // An ordinary word opening a sentence says nothing by its capital letter.
        const bool sentenceWord = start.opensSentence && m_lists.isWord(start.lower);

        std::optional<PIICategory> category;
        if (span >= 2 && (organisationEnds().contains(tail.lower) ||
                          (organisationStarts().contains(start.lower) &&
                           particles().contains(all.at(from + 1).lower)))) {
            category = PIICategory::organizationName;
        } else if (personByTitle) {
            category = PIICategory::personName;
        } else if (span >= 2 && m_lists.isPlace(joined)) {
            category = PIICategory::placeName;
        } else if (span >= 2 && span <= 4 &&
                   ((m_lists.isGivenName(start.lower) &&
                     (!sentenceWord || m_lists.givenNamePrevalence(start.lower) >= 0.01)) ||
                    (span <= 3 && m_lists.isSurname(tail.lower) && !sentenceWord))) {
            category = PIICategory::personName;
        } else if (span == 1) {
            const bool given = m_lists.isGivenName(start.lower);
            const bool place = m_lists.isPlace(start.lower);
            const bool common = m_lists.givenNamePrevalence(start.lower) >= kCommonGivenName;
            // "to David" is a person, "to Paris" a place: a cue word only makes a place of a
            // name that is not a common given name.
            if (place && ((placeCue && !common) || !given)) {
                if (!sentenceWord || placeCue)
                    category = PIICategory::placeName;
            } else if (given && (!sentenceWord || common)) {
                category = PIICategory::personName;
            }
        }
        if (!category)
            continue;
        const qsizetype begin = all.at(from).start;
        const qsizetype end = tail.end;
        if (end - begin < 2)
            continue;
        found.append({{begin, end - begin}, *category, text.mid(begin, end - begin)});
    }
    return found;
}

} // namespace penwick
