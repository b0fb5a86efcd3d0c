#pragma once

#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class Template;
class TemplateCategory;

// What a save of the captured selection produced: the new template, and whether its body had to
// be cut to the character cap (the formatting is then dropped too).
struct SavedSelection {
    std::shared_ptr<Template> savedTemplate;
    bool bodyWasTruncated = false;
};

// The helper panel's save-as-template form: the name, an optional snippet keyword and the chosen
// collection; it validates them and decides when to save. The keyword is kept normalised (ASCII
// lower-case letters and digits only) on every write. Main thread only; an equal write notifies
// nobody.
class SaveAsTemplateState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int step READ step NOTIFY stepChanged BINDABLE bindableStep)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged BINDABLE bindableName)
    Q_PROPERTY(QString snippetKeyword READ snippetKeyword WRITE setSnippetKeyword NOTIFY
                   snippetKeywordChanged BINDABLE bindableSnippetKeyword)
    Q_PROPERTY(bool isSnippetDuplicate READ isSnippetDuplicate NOTIFY isSnippetDuplicateChanged
                   BINDABLE bindableIsSnippetDuplicate)
    Q_PROPERTY(int categoryIndex READ categoryIndex WRITE setCategoryIndex NOTIFY
                   categoryIndexChanged BINDABLE bindableCategoryIndex)
    Q_PROPERTY(bool showNameError READ showNameError WRITE setShowNameError NOTIFY
                   showNameErrorChanged BINDABLE bindableShowNameError)
    Q_PROPERTY(bool showSaveError READ showSaveError NOTIFY showSaveErrorChanged BINDABLE
                   bindableShowSaveError)
    Q_PROPERTY(QString savedCategoryName READ savedCategoryName NOTIFY savedCategoryNameChanged
                   BINDABLE bindableSavedCategoryName)
    Q_PROPERTY(bool bodyWasTruncated READ bodyWasTruncated NOTIFY bodyWasTruncatedChanged BINDABLE
                   bindableBodyWasTruncated)
public:
    using FetchCategories = std::function<std::vector<std::shared_ptr<TemplateCategory>>()>;
    // Saves name, collection and keyword (none: no keyword); none when nothing was saved.
    using PerformSave = std::function<std::optional<SavedSelection>(
        const QString& name, const std::shared_ptr<TemplateCategory>& category,
        const std::optional<QString>& keyword)>;
    using IsKeywordTaken = std::function<bool(const QString& keyword)>;

    static constexpr int kFormStep = 1;
    static constexpr int kSavedStep = 3;
    static constexpr int kMinKeywordLength = 2;
    static constexpr int kMaxKeywordLength = 32;

    SaveAsTemplateState(FetchCategories fetchCategories, PerformSave performSave,
                        IsKeywordTaken isKeywordTaken, QObject* parent = nullptr);
    ~SaveAsTemplateState() override;

    int step() const { return m_step; }
    QBindable<int> bindableStep() { return &m_step; }
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QBindable<QString> bindableName() { return &m_name; }
    QString snippetKeyword() const { return m_snippetKeyword; }
    // Stores the normalised keyword and checks it against the keywords in use.
    void setSnippetKeyword(const QString& keyword);
    QBindable<QString> bindableSnippetKeyword() { return &m_snippetKeyword; }
    bool isSnippetDuplicate() const { return m_isSnippetDuplicate; }
    QBindable<bool> bindableIsSnippetDuplicate() { return &m_isSnippetDuplicate; }
    int categoryIndex() const { return m_categoryIndex; }
    void setCategoryIndex(int index) { m_categoryIndex = index; }
    QBindable<int> bindableCategoryIndex() { return &m_categoryIndex; }
    bool showNameError() const { return m_showNameError; }
    void setShowNameError(bool value) { m_showNameError = value; }
    QBindable<bool> bindableShowNameError() { return &m_showNameError; }
    bool showSaveError() const { return m_showSaveError; }
    QBindable<bool> bindableShowSaveError() { return &m_showSaveError; }
    const std::shared_ptr<Template>& savedTemplate() const { return m_savedTemplate; }
    QString savedCategoryName() const { return m_savedCategoryName; }
    QBindable<QString> bindableSavedCategoryName() { return &m_savedCategoryName; }
    // The saved body is the first 50,000 characters of the capture, without its formatting;
    // the success card says so (truncationNotice()).
    bool bodyWasTruncated() const { return m_bodyWasTruncated; }
    QBindable<bool> bindableBodyWasTruncated() { return &m_bodyWasTruncated; }

    // The collections offered, afresh from the panel's list on every call.
    std::vector<std::shared_ptr<TemplateCategory>> fetchCategories() const {
        return m_fetchCategories ? m_fetchCategories()
                                 : std::vector<std::shared_ptr<TemplateCategory>>();
    }
    // The collection at categoryIndex among fetchCategories(), or none outside the list.
    std::shared_ptr<TemplateCategory> selectedCategory() const;

    // The form's Save button and Return: validates, then saves. A malformed or taken keyword
    // (asked again here: another template may have taken it meanwhile) saves nothing and leaves
    // the form's own message to explain; showSaveError is only for a save the store refused.
    void advance();
    // Escape on the form; always true, upon which the panel leaves the tool.
    bool goBack();
    void moveCategoryLeft();
    void moveCategoryRight();

    // 2 to 32 characters, each an ASCII lower-case letter or digit, after trimming.
    static bool isValidKeyword(const QString& keyword);
    // Lower-cased, keeping only ASCII letters and digits.
    static QString normalisedKeyword(const QString& keyword);

    // The texts of the form.
    static QString nameRequiredText();
    static QString duplicateSnippetText();
    static QString saveFailedText();
    static QString noCollectionHint();
    static QString snippetUsedHint();
    static QString invalidSnippetHint();
    static QString truncationNotice();

Q_SIGNALS:
    void stepChanged();
    void nameChanged();
    void snippetKeywordChanged();
    void isSnippetDuplicateChanged();
    void categoryIndexChanged();
    void showNameErrorChanged();
    void showSaveErrorChanged();
    void savedTemplateChanged();
    void savedCategoryNameChanged();
    void bodyWasTruncatedChanged();

private:
    void commitSave();

    FetchCategories m_fetchCategories;
    PerformSave m_performSave;
    IsKeywordTaken m_isKeywordTaken;
    std::shared_ptr<Template> m_savedTemplate;

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SaveAsTemplateState, int, m_step, kFormStep,
                                         &SaveAsTemplateState::stepChanged)
    Q_OBJECT_BINDABLE_PROPERTY(SaveAsTemplateState, QString, m_name,
                               &SaveAsTemplateState::nameChanged)
    Q_OBJECT_BINDABLE_PROPERTY(SaveAsTemplateState, QString, m_snippetKeyword,
                               &SaveAsTemplateState::snippetKeywordChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SaveAsTemplateState, bool, m_isSnippetDuplicate, false,
                                         &SaveAsTemplateState::isSnippetDuplicateChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SaveAsTemplateState, int, m_categoryIndex, 0,
                                         &SaveAsTemplateState::categoryIndexChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SaveAsTemplateState, bool, m_showNameError, false,
                                         &SaveAsTemplateState::showNameErrorChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SaveAsTemplateState, bool, m_showSaveError, false,
                                         &SaveAsTemplateState::showSaveErrorChanged)
    Q_OBJECT_BINDABLE_PROPERTY(SaveAsTemplateState, QString, m_savedCategoryName,
                               &SaveAsTemplateState::savedCategoryNameChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(SaveAsTemplateState, bool, m_bodyWasTruncated, false,
                                         &SaveAsTemplateState::bodyWasTruncatedChanged)
};

} // namespace penwick
