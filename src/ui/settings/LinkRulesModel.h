#pragma once

#include "foundation/Task.h"
#include "translation/TranslationPreferences.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace penwick {

class Scheduler;
class SerialWorker;
class SettingsViewModel;
class SettingsWriteThrough;
class UserDefaults;

// The link-localisation rules as the Translate page shows and edits them: the stored list, the
// rule editor's working copy (an inner modal of the settings window, shown while the view
// model's rule-editor flag is set) and the import of a rules file.
//
// What a rule holds is checked with URLLocalizationRule's own checks wherever it enters: Save
// refuses a domain that is not a host or a locale that is not one path segment, and an import
// leaves such entries out and counts them. A store that fails leaves the stored list as it was
// and the editor open with the reason. Main thread only.
class LinkRulesModel final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxImportBytes = 1024 * 1024;

    using Store = std::function<bool(const QList<URLLocalizationRule>&)>;
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        Scheduler* scheduler = nullptr; // where the import's read runs from
        SettingsViewModel* viewModel = nullptr;
        SettingsWriteThrough* preferences = nullptr; // link localisation's switch
        // Stores the whole list; URLLocalizationRule::saveAll into `defaults` when empty.
        Store store;
    };
    using Mapping = std::pair<QString, QString>; // language id, locale

    explicit LinkRulesModel(Dependencies dependencies, QObject* parent = nullptr);
    ~LinkRulesModel() override;

    const QList<URLLocalizationRule>& rules() const { return m_rules; }
    void reload();

    // The name and flag a language id shows with; an id not in the list shows itself and the
    // white flag.
    static QString languageName(const QString& id);
    static QString languageFlag(const QString& id);
    // Sorted by language name, stable.
    static void sortMappings(QList<Mapping>& mappings);

    // The editor.
    void openEditor(const std::optional<URLLocalizationRule>& rule);
    bool isEditorOpen() const;
    bool isNew() const { return m_isNew; }
    const QUuid& editedId() const { return m_id; }
    const QString& name() const { return m_name; }
    const QString& domain() const { return m_domain; }
    const QList<Mapping>& mappings() const { return m_mappings; }
    const QString& selectedLanguage() const { return m_selectedLanguage; }
    const QString& newLocale() const { return m_newLocale; }
    const std::optional<QString>& editorError() const { return m_editorError; }
    void setName(const QString& name);
    void setDomain(const QString& domain);
    void setSelectedLanguage(const QString& id);
    void setNewLocale(const QString& locale);
    void setMappingLocale(qsizetype index, const QString& locale);
    void removeMapping(qsizetype index);
    bool canAddMapping() const;
    void addMapping();
    // Stores the edited rule and closes the editor; false, with the editor open and the reason
    // in `editorError`, when the rule is not valid or cannot be stored.
    bool saveRule();
    bool deleteRule();
    void closeEditor();

    // The import of the file at `path`; none when the user cancelled the file panel.
    Task<void> importFile(std::optional<QString> path);
    const std::optional<QString>& importError() const { return m_importError; }
    const std::optional<QString>& importSuccess() const { return m_importSuccess; }
    void dismissImportError();

Q_SIGNALS:
    void changed();

private:
    bool store(const QList<URLLocalizationRule>& rules);
    void setEditorError(std::optional<QString> error);

    Dependencies m_d;
    std::unique_ptr<SerialWorker> m_worker;
    QList<URLLocalizationRule> m_rules;
    QUuid m_id;
    bool m_isNew = true;
    QString m_name;
    QString m_domain;
    QList<Mapping> m_mappings;
    QString m_selectedLanguage;
    QString m_newLocale;
    std::optional<QString> m_editorError;
    std::optional<QString> m_importError;
    std::optional<QString> m_importSuccess;
    bool m_importing = false;
};

} // namespace penwick
