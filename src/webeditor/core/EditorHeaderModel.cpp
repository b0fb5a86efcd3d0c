#include "webeditor/core/EditorHeaderModel.h"

#include "editor/features/EditorState.h"
#include "logging/Log.h"
#include "settings/Preferences.h"

namespace penwick {

EditorHeaderModel::EditorHeaderModel(Collaborators collaborators, QString originalTitle,
                                     std::optional<HeaderTemplate> editingTemplate, QObject* parent)
    : QObject(parent), m_c(std::move(collaborators)), m_editorState(m_c.editorState),
      m_originalTitle(std::move(originalTitle)), m_template(std::move(editingTemplate)) {
    m_title.setValueBypassingBindings(m_originalTitle);
    if (m_template) {
        m_snippetKeyword.setValueBypassingBindings(m_template->snippetKeyword);
    }
}

void EditorHeaderModel::rebase(QString originalTitle,
                               std::optional<HeaderTemplate> editingTemplate) {
    m_originalTitle = std::move(originalTitle);
    m_template = std::move(editingTemplate);
    const QString keyword = m_snippetKeyword;
    m_isSnippetDuplicate =
        !keyword.isEmpty() && isValidKeyword(keyword) && m_c.isKeywordInUse &&
        m_c.isKeywordInUse(keyword,
                           m_template ? std::optional<QString>(m_template->id) : std::nullopt);
    emit categoryChanged();
}

QString EditorHeaderModel::sanitizeKeyword(const QString& keyword) {
    QString out;
    for (const QChar c : keyword.toLower()) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) {
            out.append(c);
        }
    }
    return out;
}

bool EditorHeaderModel::isValidKeyword(const QString& keyword) {
    if (keyword.size() < 2 || keyword.size() > 32) {
        return false;
    }
    for (const QChar c : keyword) {
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
              (c >= QLatin1Char('0') && c <= QLatin1Char('9')))) {
            return false;
        }
    }
    return true;
}

EditorHeaderModel::KeywordState EditorHeaderModel::keywordState() const {
    const QString keyword = m_snippetKeyword;
    if (keyword.isEmpty()) {
        return KeywordState::empty;
    }
    if (m_isSnippetDuplicate) {
        return KeywordState::duplicate;
    }
    return isValidKeyword(keyword) ? KeywordState::valid : KeywordState::invalid;
}

QString EditorHeaderModel::triggerCharacter() const {
    for (const auto& [prefix, raw] : EnumRawValues<SnippetTriggerPrefix>::table) {
        Q_UNUSED(prefix);
        if (raw == m_c.triggerPrefixRaw) {
            return raw.toString();
        }
    }
    return QStringLiteral(";");
}

void EditorHeaderModel::markEdited() {
    if (m_editorState) {
        m_editorState->markDirty();
    }
}

void EditorHeaderModel::setTitle(const QString& title) {
    m_title = title;
    if (m_showTitleRequired) {
        // Spaces and tabs do not count as a title; line breaks are not trimmed.
        qsizetype start = 0;
        qsizetype end = title.size();
        const auto blank = [](QChar c) {
            return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
        };
        while (start < end && blank(title.at(start))) {
            ++start;
        }
        while (end > start && blank(title.at(end - 1))) {
            --end;
        }
        if (end > start) {
            m_showTitleRequired = false;
        }
    }
    if (title == m_originalTitle) {
        return;
    }
    markEdited();
    emit titleEdited();
}

void EditorHeaderModel::setSnippetKeyword(const QString& keyword) {
    const QString clean = sanitizeKeyword(keyword);
    m_snippetKeyword = clean;
    bool duplicate = false;
    if (!clean.isEmpty() && isValidKeyword(clean) && m_c.isKeywordInUse) {
        duplicate = m_c.isKeywordInUse(clean, m_template ? std::optional<QString>(m_template->id)
                                                         : std::nullopt);
    }
    m_isSnippetDuplicate = duplicate;
    const QString stored = m_template ? m_template->snippetKeyword : QString();
    if (clean == stored) {
        return;
    }
    markEdited();
    emit snippetKeywordEdited();
    if (duplicate) {
        Log::warning(Log::Category::snippets, QStringLiteral("Snippet keyword already in use"),
                     {{QStringLiteral("keyword"), clean}});
    }
}

QList<HeaderCollection> EditorHeaderModel::categories() const {
    return m_c.categories ? m_c.categories() : QList<HeaderCollection>{};
}

std::optional<HeaderCollection> EditorHeaderModel::currentCategory() const {
    const std::optional<QString> id = m_template ? m_template->categoryId : m_selectedCategoryId;
    if (!id) {
        return std::nullopt;
    }
    for (const HeaderCollection& collection : categories()) {
        if (collection.id == *id) {
            return collection;
        }
    }
    return std::nullopt;
}

void EditorHeaderModel::selectCollection(const QString& categoryId) {
    if (m_template) {
        if (m_c.moveTemplate) {
            m_c.moveTemplate(categoryId);
        }
        m_template->categoryId = categoryId;
    } else {
        m_selectedCategoryId = categoryId;
    }
    emit categoryChanged();
}

} // namespace penwick
