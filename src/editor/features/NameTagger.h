#pragma once

#include "editor/features/PIIEntity.h"

#include <QList>
#include <QStringList>

namespace penwick {

class NameGazetteer;

// Finds the names of people, organisations and places in a text without a language model: it
// looks at runs of capitalised words and decides from their context and the gazetteer's lists.
// - A run after a title or greeting ("Mr", "Dr", "Dear", "Hi") is a person.
// - A run ending in an organisation word ("Inc", "Ltd", "University", "Bank") is an
//   organisation, as is "University of …" or "Bank of …".
// - A run that starts with a given name, or two or three words ending in a common surname, is a
//   person; a single given name is one too, unless it is also an ordinary word at the start of
//   a sentence ("Will you…", "Mark the date").
// - A run the place lists know (a city, country or state) is a place, again unless it is an
//   ordinary word opening a sentence ("Nice to meet you").
// Words in the exclusion list (articles, greetings, titles, weekdays, months) are never part of
// a name, and names shorter than two characters are left out. Ranges are UTF-16 offsets.
class NameTagger {
public:
    explicit NameTagger(const NameGazetteer& lists) : m_lists(lists) {}

    QList<PIIEntity> tag(const QString& text) const;

    // The 46 words, lower case, that never count as a name.
    static const QSet<QString>& exclusionList();

private:
    const NameGazetteer& m_lists;
};

} // namespace penwick
