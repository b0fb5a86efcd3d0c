#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <functional>
#include <optional>

namespace penwick {

class EditorState;

// A collection as the header's pill and menu show it.
struct HeaderCollection {
    QString id;
    QString name;
    QString colorHex;
    friend bool operator==(const HeaderCollection&, const HeaderCollection&) = default;
};

// The template being edited, as far as the header needs it; absent while one is created.
struct HeaderTemplate {
    QString id;
    std::optional<QString> categoryId;
    QString snippetKeyword; // empty when it has none
};

// The editor header's behaviour: title edits and the required-title flag, the snippet keyword
// (folded into a to z and 0 to 9, checked for duplicates, classified for its colours), and the
// collection choice. Edits that differ from what is stored mark the editor dirty and unsaved and
// emit titleEdited / snippetKeywordEdited, after which the screen schedules its autosave. Save,
// discard and close only emit requests: the screen owns those rules. Main thread only.
class EditorHeaderModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged BINDABLE bindableTitle)
    Q_PROPERTY(bool showTitleRequired READ showTitleRequired WRITE setShowTitleRequired NOTIFY
                   showTitleRequiredChanged BINDABLE bindableShowTitleRequired)
    Q_PROPERTY(QString snippetKeyword READ snippetKeyword WRITE setSnippetKeyword NOTIFY
                   snippetKeywordChanged BINDABLE bindableSnippetKeyword)
    Q_PROPERTY(bool isSnippetDuplicate READ isSnippetDuplicate NOTIFY isSnippetDuplicateChanged
                   BINDABLE bindableIsSnippetDuplicate)
public:
    enum class KeywordState { empty, duplicate, invalid, valid };

    struct Collaborators {
        EditorState* editorState = nullptr;
        // Whether another template than `excluding` already uses the keyword.
        std::function<bool(const QString& keyword, const std::optional<QString>& excluding)>
            isKeywordInUse;
        std::function<QList<HeaderCollection>()> categories;
        // Moves the edited template to a collection at once (edit mode only).
        std::function<void(const QString& categoryId)> moveTemplate;
        // The stored "snippetTriggerPrefix" raw value.
        QString triggerPrefixRaw = QStringLiteral(";");
    };

    EditorHeaderModel(Collaborators collaborators, QString originalTitle,
                      std::optional<HeaderTemplate> editingTemplate, QObject* parent = nullptr);

    QString title() const { return m_title; }
    // Runs the title rules after storing the value.
    void setTitle(const QString& title);
    QBindable<QString> bindableTitle() { return &m_title; }
    bool showTitleRequired() const { return m_showTitleRequired; }
    void setShowTitleRequired(bool value) { m_showTitleRequired = value; }
    QBindable<bool> bindableShowTitleRequired() { return &m_showTitleRequired; }
    QString snippetKeyword() const { return m_snippetKeyword; }
    // Folds the value, checks it and runs the keyword rules.
    void setSnippetKeyword(const QString& keyword);
    QBindable<QString> bindableSnippetKeyword() { return &m_snippetKeyword; }
    bool isSnippetDuplicate() const { return m_isSnippetDuplicate; }
    QBindable<bool> bindableIsSnippetDuplicate() { return &m_isSnippetDuplicate; }

    const QString& originalTitle() const { return m_originalTitle; }
    // The editor now stands for `editingTemplate` as stored with `originalTitle` (after loading or
    // an explicit save, or once a new template has been created): later edits compare with these.
    // The duplicate check of the keyword runs again; nothing is marked edited.
    void rebase(QString originalTitle, std::optional<HeaderTemplate> editingTemplate);
    const std::optional<HeaderTemplate>& editingTemplate() const { return m_template; }
    KeywordState keywordState() const;
    // The trigger character shown before the keyword: the stored prefix, ";" when unknown.
    QString triggerCharacter() const;

    // The collection the pill shows: the edited template's (even none), else the chosen one.
    std::optional<HeaderCollection> currentCategory() const;
    QList<HeaderCollection> categories() const;
    std::optional<QString> selectedCategoryId() const { return m_selectedCategoryId; }
    void setSelectedCategoryId(const std::optional<QString>& id) { m_selectedCategoryId = id; }
    // Moves an edited template at once; in create mode only remembers the choice.
    void selectCollection(const QString& categoryId);

    // Lower case, then only ASCII letters and digits.
    static QString sanitizeKeyword(const QString& keyword);
    static bool isValidKeyword(const QString& keyword);

signals:
    void titleChanged();
    void showTitleRequiredChanged();
    void snippetKeywordChanged();
    void isSnippetDuplicateChanged();
    void titleEdited();
    void snippetKeywordEdited();
    void categoryChanged();
    void dismissRequested();
    void saveRequested();
    void saveOnlyRequested();
    void discardRequested();

private:
    void markEdited();

    Collaborators m_c;
    QPointer<EditorState> m_editorState;
    QString m_originalTitle;
    std::optional<HeaderTemplate> m_template;
    std::optional<QString> m_selectedCategoryId;
    Q_OBJECT_BINDABLE_PROPERTY(EditorHeaderModel, QString, m_title,
                               &EditorHeaderModel::titleChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorHeaderModel, bool, m_showTitleRequired, false,
                                         &EditorHeaderModel::showTitleRequiredChanged)
    Q_OBJECT_BINDABLE_PROPERTY(EditorHeaderModel, QString, m_snippetKeyword,
                               &EditorHeaderModel::snippetKeywordChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EditorHeaderModel, bool, m_isSnippetDuplicate, false,
                                         &EditorHeaderModel::isSnippetDuplicateChanged)
};

} // namespace penwick
