#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace penwick {

// The name lists the name tagger checks capitalised words against, read from data sets that
// Debian packages (see scripts/deps/editor-features.txt):
// - given names with their share of the population, and common surnames: the US census lists
//   inside the Text::Names Perl module (libtext-names-perl);
// - places: city names of GeoNames (libgeonames-common, its English catalogue) and country and
//   state names of ISO 3166 (iso-codes);
// - English words (wamerican), to tell "Will" or "Nice" the word from the name.
// Every key is lower case. A missing file leaves its list empty, with a warning.
class NameGazetteer {
public:
    struct Sources {
        QString names = QStringLiteral("/usr/share/perl5/Text/Names.pm");
        QString cities = QStringLiteral("/usr/share/locale/en/LC_MESSAGES/geonames.mo");
        QString countries = QStringLiteral("/usr/share/iso-codes/json/iso_3166-1.json");
        QString subdivisions = QStringLiteral("/usr/share/iso-codes/json/iso_3166-2.json");
        QString words = QStringLiteral("/usr/share/dict/american-english");
    };

    static NameGazetteer load(const Sources& sources);
    // Loaded from the default sources once, on first use, from any thread.
    static const NameGazetteer& shared();

    // The percentage of people with this given name; 0 when it is none.
    double givenNamePrevalence(const QString& lowerName) const {
        return m_givenNames.value(lowerName, 0.0);
    }
    bool isGivenName(const QString& lowerName) const { return m_givenNames.contains(lowerName); }
    bool isSurname(const QString& lowerName) const { return m_surnames.contains(lowerName); }
    // A place named by these words, joined by single spaces.
    bool isPlace(const QString& lowerName) const { return m_places.contains(lowerName); }
    // A name or place that is also an ordinary English word ("will", "nice", "rose").
    bool isWord(const QString& lowerName) const { return m_words.contains(lowerName); }
    // How many words the longest place name has.
    int longestPlace() const { return m_longestPlace; }

    qsizetype givenNameCount() const { return m_givenNames.size(); }
    qsizetype placeCount() const { return m_places.size(); }

private:
    QHash<QString, double> m_givenNames;
    QSet<QString> m_surnames;
    QSet<QString> m_places;
    QSet<QString> m_words;
    int m_longestPlace = 1;
};

} // namespace penwick
