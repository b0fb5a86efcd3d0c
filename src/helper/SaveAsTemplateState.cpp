#include "helper/SaveAsTemplateState.h"

#include "logging/Log.h"
#include "model/TemplateCategory.h"

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::helperWick;

bool isAsciiLowerOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

} // namespace

SaveAsTemplateState::SaveAsTemplateState(FetchCategories fetchCategories, PerformSave performSave,
                                         IsKeywordTaken isKeywordTaken, QObject* parent)
    : QObject(parent), m_fetchCategories(std::move(fetchCategories)),
      m_performSave(std::move(performSave)), m_isKeywordTaken(std::move(isKeywordTaken)) {}

SaveAsTemplateState::~SaveAsTemplateState() = default;

QString SaveAsTemplateState::normalisedKeyword(const QString& keyword) {
    QString out;
    for (QChar c : keyword.toLower()) {
        if (isAsciiLowerOrDigit(c)) {
            out.append(c);
        }
    }
    return out;
}

bool SaveAsTemplateState::isValidKeyword(const QString& keyword) {
    const QString trimmed = keyword.trimmed();
    if (trimmed.size() < kMinKeywordLength || trimmed.size() > kMaxKeywordLength) {
        return false;
    }
    return std::all_of(trimmed.begin(), trimmed.end(), isAsciiLowerOrDigit);
}

void SaveAsTemplateState::setSnippetKeyword(const QString& keyword) {
    m_snippetKeyword = normalisedKeyword(keyword);
    const QString trimmed = m_snippetKeyword.value().trimmed();
    m_isSnippetDuplicate = isValidKeyword(trimmed) && m_isKeywordTaken && m_isKeywordTaken(trimmed);
}

std::shared_ptr<TemplateCategory> SaveAsTemplateState::selectedCategory() const {
    const auto categories =
        m_fetchCategories ? m_fetchCategories() : std::vector<std::shared_ptr<TemplateCategory>>();
    const int index = m_categoryIndex;
    if (index < 0 || index >= int(categories.size())) {
        return nullptr;
    }
    return categories[std::size_t(index)];
}

void SaveAsTemplateState::advance() {
    Log::debug(kCategory, QStringLiteral("SaveAsTemplateState advance"),
               {{QStringLiteral("step"), QString::number(m_step)}});
    if (m_step != kFormStep) {
        return;
    }
    if (m_name.value().trimmed().isEmpty()) {
        m_showNameError = true;
        return;
    }
    if (!m_fetchCategories || m_fetchCategories().empty()) {
        return;
    }
    const QString keyword = m_snippetKeyword.value().trimmed();
    if (keyword.isEmpty()) {
        commitSave();
        return;
    }
    if (!isValidKeyword(keyword)) {
        return;
    }
    m_isSnippetDuplicate = m_isKeywordTaken && m_isKeywordTaken(keyword);
    if (m_isSnippetDuplicate) {
        return;
    }
    commitSave();
}

void SaveAsTemplateState::commitSave() {
    const auto category = selectedCategory();
    if (!category) {
        m_showSaveError = true;
        return;
    }
    const QString name = m_name.value().trimmed();
    const QString keyword = m_snippetKeyword.value().trimmed();
    const std::optional<QString> storedKeyword =
        keyword.isEmpty() ? std::nullopt : std::optional<QString>(keyword.toLower());
    const std::optional<SavedSelection> saved =
        m_performSave ? m_performSave(name, category, storedKeyword) : std::nullopt;
    if (!saved || !saved->savedTemplate) {
        m_showSaveError = true;
        Log::error(kCategory, QStringLiteral("Save as Template failed — showing error to user"));
        return;
    }
    m_savedTemplate = saved->savedTemplate;
    Q_EMIT savedTemplateChanged();
    m_savedCategoryName = category->name();
    m_bodyWasTruncated = saved->bodyWasTruncated;
    m_showSaveError = false;
    m_step = kSavedStep;
}

bool SaveAsTemplateState::goBack() {
    Log::debug(kCategory, QStringLiteral("SaveAsTemplateState goBack"),
               {{QStringLiteral("step"), QString::number(m_step)}});
    return true;
}

void SaveAsTemplateState::moveCategoryLeft() {
    if (m_categoryIndex >= 1) {
        m_categoryIndex = m_categoryIndex - 1;
    }
}

void SaveAsTemplateState::moveCategoryRight() {
    const int count = m_fetchCategories ? int(m_fetchCategories().size()) : 0;
    if (m_categoryIndex < count - 1) {
        m_categoryIndex = m_categoryIndex + 1;
    }
}

QString SaveAsTemplateState::nameRequiredText() {
    return QStringLiteral("Please enter a template name");
}
QString SaveAsTemplateState::duplicateSnippetText() {
    return QStringLiteral("That snippet is already used by another template");
}
QString SaveAsTemplateState::saveFailedText() {
    return QStringLiteral("Failed to save. Please try again.");
}
QString SaveAsTemplateState::noCollectionHint() {
    return QStringLiteral("Create a collection first");
}
QString SaveAsTemplateState::snippetUsedHint() {
    return QStringLiteral("Snippet already used by another template");
}
QString SaveAsTemplateState::invalidSnippetHint() {
    return QStringLiteral("Snippet must be 2–32 lowercase letters or digits");
}
QString SaveAsTemplateState::truncationNotice() {
    return QStringLiteral(
        "The selection was longer than 50,000 characters: only its first 50,000 were saved, "
        "without formatting.");
}

} // namespace penwick
