// The helper view model's translate-language picker: pinned, recent and all languages.

#include "helper/HelperWickViewModel.h"

#include "settings/Preferences.h"

#include "logging/Log.h"

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::helperWick;

QString trimmedOfSpacesAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin) == u' ' || text.at(begin) == u'\t')) {
        ++begin;
    }
    while (end > begin && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t')) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QList<TranslationLanguage> languagesWithIds(const QStringList& ids) {
    QList<TranslationLanguage> out;
    const auto& table = TranslationLanguage::all();
    for (const QString& id : ids) {
        for (const TranslationLanguage& language : table) {
            if (language.id == id) {
                out.append(language);
                break;
            }
        }
    }
    return out;
}

} // namespace

QList<TranslationLanguage> HelperWickViewModel::pinnedLanguages() const {
    return languagesWithIds(m_pinnedLanguageIds);
}

QList<TranslationLanguage> HelperWickViewModel::recentLanguages() const {
    return languagesWithIds(Preferences::recentTranslateLanguages(m_defaults));
}

bool HelperWickViewModel::isTranslateSearchActive() const {
    return !trimmedOfSpacesAndTabs(m_translateSearchText).isEmpty();
}

QList<TranslationLanguage> HelperWickViewModel::filteredLanguages() const {
    const auto& table = TranslationLanguage::all();
    if (!isTranslateSearchActive()) {
        return table;
    }
    const QString query = trimmedOfSpacesAndTabs(m_translateSearchText).toLower();
    QList<TranslationLanguage> out;
    for (const TranslationLanguage& language : table) {
        if (language.name.toLower().startsWith(query) || language.id.toLower().startsWith(query)) {
            out.append(language);
        }
    }
    return out;
}

QList<TranslationLanguage>
HelperWickViewModel::languagesOf(TranslateSelectionSection section) const {
    switch (section) {
    case TranslateSelectionSection::pinned:
        return pinnedLanguages();
    case TranslateSelectionSection::recent:
        return recentLanguages();
    case TranslateSelectionSection::allLanguages:
        return filteredLanguages();
    }
    return {};
}

std::optional<TranslationLanguage> HelperWickViewModel::selectedLanguage() const {
    const auto list = languagesOf(m_translateSelectionSection);
    const int index = m_selectedLanguageIndex;
    if (index < 0 || index >= list.size()) {
        return std::nullopt;
    }
    return list.at(index);
}

void HelperWickViewModel::setTranslateSearchText(const QString& text) {
    if (text == m_translateSearchText.value()) {
        return;
    }
    m_translateSearchText = text;
    if (isTranslateSearchActive()) {
        m_translateSelectionSection = TranslateSelectionSection::allLanguages;
    }
    m_selectedLanguageIndex = 0;
}

void HelperWickViewModel::togglePinnedLanguage(const QString& id) {
    Preferences::togglePinnedTranslateLanguage(id, m_defaults);
    m_pinnedLanguageIds = Preferences::pinnedTranslateLanguages(m_defaults);
    Log::debug(kCategory, QStringLiteral("Toggled pinned translate language"),
               {{QStringLiteral("id"), id},
                {QStringLiteral("pinned"), booleanText(m_pinnedLanguageIds.value().contains(id))}});
}

void HelperWickViewModel::recordRecentLanguage(const TranslationLanguage& language) {
    Preferences::recordRecentTranslateLanguage(language.id, m_defaults);
    Log::debug(kCategory, QStringLiteral("Recorded recent translate language"),
               {{QStringLiteral("id"), language.id}, {QStringLiteral("name"), language.name}});
}

// The picker: pinned languages in one row, recent ones in one row of at most three, all
// languages three to a row. Moves stop at the edges.

void HelperWickViewModel::moveLanguageSelectionUp() {
    m_isMouseNavigating = false;
    const int index = m_selectedLanguageIndex;
    const int column = index % kToolColumns;
    const bool blank = m_translateSearchText.value().trimmed().isEmpty();
    const int pinned = int(pinnedLanguages().size());
    switch (m_translateSelectionSection.value()) {
    case TranslateSelectionSection::pinned:
        return;
    case TranslateSelectionSection::recent:
        if (blank && pinned > 0) {
            m_translateSelectionSection = TranslateSelectionSection::pinned;
            m_selectedLanguageIndex = std::min(index, pinned - 1);
        }
        return;
    case TranslateSelectionSection::allLanguages: {
        if (index >= kToolColumns) {
            m_selectedLanguageIndex = index - kToolColumns;
            return;
        }
        if (!blank) {
            return;
        }
        const int recent = int(recentLanguages().size());
        if (recent > 0) {
            m_translateSelectionSection = TranslateSelectionSection::recent;
            m_selectedLanguageIndex = std::min(column, recent - 1);
        } else if (pinned > 0) {
            m_translateSelectionSection = TranslateSelectionSection::pinned;
            m_selectedLanguageIndex = std::min(column, pinned - 1);
        }
        return;
    }
    }
}

void HelperWickViewModel::moveLanguageSelectionDown() {
    m_isMouseNavigating = false;
    const int index = m_selectedLanguageIndex;
    const int column = index % kToolColumns;
    const int all = int(filteredLanguages().size());
    switch (m_translateSelectionSection.value()) {
    case TranslateSelectionSection::pinned: {
        const int recent = int(recentLanguages().size());
        if (recent > 0) {
            m_translateSelectionSection = TranslateSelectionSection::recent;
            m_selectedLanguageIndex = std::min(index, recent - 1);
        } else {
            m_translateSelectionSection = TranslateSelectionSection::allLanguages;
            m_selectedLanguageIndex = all == 0 ? 0 : std::min({index, all - 1, kToolColumns - 1});
        }
        return;
    }
    case TranslateSelectionSection::recent:
        m_translateSelectionSection = TranslateSelectionSection::allLanguages;
        m_selectedLanguageIndex = all == 0 ? 0 : std::min(column, all - 1);
        return;
    case TranslateSelectionSection::allLanguages: {
        if (index + kToolColumns < all) {
            m_selectedLanguageIndex = index + kToolColumns;
            return;
        }
        const int lastRow = (all + kToolColumns - 1) / kToolColumns - 1;
        if (index / kToolColumns >= lastRow) {
            return;
        }
        const int target = kToolColumns * lastRow + column;
        m_selectedLanguageIndex = target < all ? target : all - 1;
        return;
    }
    }
}

void HelperWickViewModel::moveLanguageSelectionLeft() {
    m_isMouseNavigating = false;
    const int index = m_selectedLanguageIndex;
    const bool canMove = m_translateSelectionSection == TranslateSelectionSection::pinned
                             ? index > 0
                             : index % kToolColumns > 0;
    if (canMove) {
        m_selectedLanguageIndex = index - 1;
    }
}

void HelperWickViewModel::moveLanguageSelectionRight() {
    m_isMouseNavigating = false;
    const int index = m_selectedLanguageIndex;
    const bool lastColumn = index % kToolColumns == kToolColumns - 1;
    switch (m_translateSelectionSection.value()) {
    case TranslateSelectionSection::pinned:
        if (index < int(pinnedLanguages().size()) - 1) {
            m_selectedLanguageIndex = index + 1;
        }
        return;
    case TranslateSelectionSection::recent:
        if (!lastColumn && index < int(recentLanguages().size()) - 1) {
            m_selectedLanguageIndex = index + 1;
        }
        return;
    case TranslateSelectionSection::allLanguages:
        if (!lastColumn && index < int(filteredLanguages().size()) - 1) {
            m_selectedLanguageIndex = index + 1;
        }
        return;
    }
}

} // namespace penwick
