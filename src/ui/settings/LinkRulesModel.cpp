#include "ui/settings/LinkRulesModel.h"

#include "accounts/AuthTypes.h"
#include "foundation/Scheduler.h"
#include "foundation/SerialWorker.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "translation/TranslationLanguage.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/settings/SettingsWriteThrough.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace penwick {

namespace {

const Log::Category kCategory = Log::Category::settings;

// What reading the chosen file came to, on the worker.
struct FileRead {
    enum class Outcome { read, unreadable, tooLarge } outcome = Outcome::unreadable;
    QByteArray data;
};

FileRead readCapped(const QString& path, qint64 cap) {
    FileRead out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return out;
    }
    // One byte past the cap tells an oversized file from one exactly at it, whatever size the
    // file claims.
    out.data = file.read(cap + 1);
    if (out.data.size() > cap) {
        out.outcome = FileRead::Outcome::tooLarge;
        out.data.clear();
        return out;
    }
    out.outcome = file.error() == QFileDevice::NoError ? FileRead::Outcome::read
                                                       : FileRead::Outcome::unreadable;
    return out;
}

QString plural(qsizetype n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

} // namespace

LinkRulesModel::LinkRulesModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_d(std::move(dependencies)) {
    if (!m_d.store) {
        UserDefaults* defaults = m_d.defaults;
        m_d.store = [defaults](const QList<URLLocalizationRule>& rules) {
            return URLLocalizationRule::saveAll(rules, *defaults);
        };
    }
    if (m_d.viewModel) {
        connect(m_d.viewModel, &SettingsViewModel::changed, this, &LinkRulesModel::changed);
    }
    reload();
}

LinkRulesModel::~LinkRulesModel() = default;

void LinkRulesModel::reload() {
    const QList<URLLocalizationRule> stored = URLLocalizationRule::loadAll(*m_d.defaults);
    if (stored != m_rules) {
        m_rules = stored;
        Q_EMIT changed();
    }
}

QString LinkRulesModel::languageName(const QString& id) {
    for (const TranslationLanguage& language : TranslationLanguage::all()) {
        if (language.id == id) {
            return language.name;
        }
    }
    return id;
}

QString LinkRulesModel::languageFlag(const QString& id) {
    for (const TranslationLanguage& language : TranslationLanguage::all()) {
        if (language.id == id) {
            return language.flag;
        }
    }
    return QStringLiteral("\U0001F3F3\uFE0F");
}

void LinkRulesModel::sortMappings(QList<Mapping>& mappings) {
    std::stable_sort(mappings.begin(), mappings.end(), [](const Mapping& a, const Mapping& b) {
        return languageName(a.first) < languageName(b.first);
    });
}

bool LinkRulesModel::isEditorOpen() const {
    return m_d.viewModel && m_d.viewModel->showRuleEditorModal();
}

void LinkRulesModel::openEditor(const std::optional<URLLocalizationRule>& rule) {
    m_mappings.clear();
    if (rule) {
        m_id = rule->id;
        m_isNew = false;
        m_name = rule->name;
        m_domain = rule->domainPattern;
        for (const LocaleMapping& mapping : rule->localeMappings) {
            m_mappings.append({mapping.languageId, mapping.locale});
        }
        sortMappings(m_mappings);
    } else {
        m_id = QUuid::createUuid();
        m_isNew = true;
        m_name.clear();
        m_domain.clear();
    }
    m_selectedLanguage.clear();
    m_newLocale.clear();
    m_editorError.reset();
    if (m_d.viewModel) {
        m_d.viewModel->setShowRuleEditorModal(true);
    }
    Q_EMIT changed();
}

void LinkRulesModel::closeEditor() {
    if (m_d.viewModel) {
        m_d.viewModel->dismissInnerModals();
    }
}

void LinkRulesModel::setEditorError(std::optional<QString> error) {
    m_editorError = std::move(error);
    Q_EMIT changed();
}

void LinkRulesModel::setName(const QString& name) {
    m_name = name;
}

void LinkRulesModel::setDomain(const QString& domain) {
    m_domain = domain;
}

void LinkRulesModel::setSelectedLanguage(const QString& id) {
    if (id != m_selectedLanguage) {
        m_selectedLanguage = id;
        Q_EMIT changed();
    }
}

void LinkRulesModel::setNewLocale(const QString& locale) {
    const bool could = canAddMapping();
    m_newLocale = locale;
    if (could != canAddMapping()) {
        Q_EMIT changed();
    }
}

void LinkRulesModel::setMappingLocale(qsizetype index, const QString& locale) {
    if (index >= 0 && index < m_mappings.size()) {
        m_mappings[index].second = locale;
    }
}

void LinkRulesModel::removeMapping(qsizetype index) {
    if (index >= 0 && index < m_mappings.size()) {
        m_mappings.removeAt(index);
        Q_EMIT changed();
    }
}

bool LinkRulesModel::canAddMapping() const {
    return !m_selectedLanguage.isEmpty() && !trimmedOfSpaces(m_newLocale).isEmpty();
}

void LinkRulesModel::addMapping() {
    if (!canAddMapping()) {
        return;
    }
    m_mappings.append({m_selectedLanguage, trimmedOfSpaces(m_newLocale)});
    sortMappings(m_mappings);
    m_selectedLanguage.clear();
    m_newLocale.clear();
    Q_EMIT changed();
}

bool LinkRulesModel::store(const QList<URLLocalizationRule>& rules) {
    return m_d.store(rules);
}

bool LinkRulesModel::saveRule() {
    if (canAddMapping()) {
        addMapping();
    }
    URLLocalizationRule rule;
    rule.id = m_id;
    rule.isEnabled = true;
    rule.name = trimmedOfSpaces(m_name);
    const auto domain = URLLocalizationRule::normalizedDomain(trimmedOfSpaces(m_domain));
    if (!domain) {
        setEditorError(
            QStringLiteral("Enter the site's host name only, such as help.example.com."));
        return false;
    }
    rule.domainPattern = *domain;
    for (const Mapping& mapping : m_mappings) {
        const QString locale = trimmedOfSpaces(mapping.second);
        if (!URLLocalizationRule::isValidLocale(locale)) {
            setEditorError(
                QStringLiteral("The locale for %1 must be one path segment, such as \"de\" or "
                               "\"pt-BR\".")
                    .arg(languageName(mapping.first)));
            return false;
        }
        rule.localeMappings.append({mapping.first, locale});
    }
    QList<URLLocalizationRule> updated = m_rules;
    const auto existing =
        std::find_if(updated.begin(), updated.end(),
                     [&](const URLLocalizationRule& r) { return r.id == rule.id; });
    if (existing != updated.end()) {
        *existing = rule;
    } else {
        updated.append(rule);
    }
    if (!store(updated)) {
        setEditorError(QStringLiteral("The rule could not be saved. Please try again."));
        return false;
    }
    m_rules = updated;
    m_editorError.reset();
    Log::info(kCategory, QStringLiteral("URL localization rule saved"),
              {{QStringLiteral("name"), rule.name},
               {QStringLiteral("domain"), rule.domainPattern},
               {QStringLiteral("mappings"), QString::number(rule.localeMappings.size())}});
    closeEditor();
    Q_EMIT changed();
    return true;
}

bool LinkRulesModel::deleteRule() {
    QList<URLLocalizationRule> updated = m_rules;
    updated.removeIf([&](const URLLocalizationRule& r) { return r.id == m_id; });
    if (!store(updated)) {
        setEditorError(QStringLiteral("The rule could not be deleted. Please try again."));
        return false;
    }
    m_rules = updated;
    m_editorError.reset();
    Log::info(kCategory, QStringLiteral("URL localization rule deleted"),
              {{QStringLiteral("id"), m_id.toString(QUuid::WithoutBraces).toUpper()}});
    closeEditor();
    Q_EMIT changed();
    return true;
}

void LinkRulesModel::dismissImportError() {
    if (m_importError) {
        m_importError.reset();
        Q_EMIT changed();
    }
}

Task<void> LinkRulesModel::importFile(std::optional<QString> path) {
    if (m_importing) {
        co_return;
    }
    Log::debug(kCategory, QStringLiteral("Localization config import started"));
    m_importError.reset();
    m_importSuccess.reset();
    Q_EMIT changed();
    if (!path) {
        co_return;
    }
    const QString file = QFileInfo(*path).fileName();
    if (!m_worker) {
        m_worker = std::make_unique<SerialWorker>(
            QStringLiteral("com.vantu.penwick.settings-import"), *m_d.scheduler);
    }
    m_importing = true;
    const QPointer<LinkRulesModel> self(this);
    const QString chosen = *path;
    auto read = [chosen] { return readCapped(chosen, kMaxImportBytes); };
    FileRead result;
    try {
        result = co_await m_worker->run(read);
    } catch (const std::exception&) {
        result.outcome = FileRead::Outcome::unreadable;
    }
    if (!self) {
        co_return;
    }
    m_importing = false;
    const auto fail = [this](const QString& message) {
        m_importError = message;
        Q_EMIT changed();
    };
    if (result.outcome == FileRead::Outcome::tooLarge) {
        Log::error(kCategory, QStringLiteral("Localization config too large"),
                   {{QStringLiteral("file"), file},
                    {QStringLiteral("limit"), QString::number(kMaxImportBytes)}});
        fail(QStringLiteral("The file is larger than 1 MB, too large for a rules file."));
        co_return;
    }
    if (result.outcome == FileRead::Outcome::unreadable) {
        Log::error(kCategory, QStringLiteral("Localization config read failed"),
                   {{QStringLiteral("file"), file}});
        fail(QStringLiteral("Couldn't read the file. Please try again."));
        co_return;
    }
    QString decodeError;
    const auto config = LocalizationConfigFile::decode(result.data, &decodeError);
    if (!config) {
        Log::error(kCategory, QStringLiteral("Localization config decode failed"),
                   {{QStringLiteral("error"), decodeError}});
        fail(QStringLiteral("Invalid config format. Check the JSON structure."));
        co_return;
    }
    QList<URLLocalizationRule> imported;
    for (const URLLocalizationRule& rule : LocalizationConfigFile::decodeRules(config->rules)) {
        if (const auto usable = URLLocalizationRule::validated(rule)) {
            imported.append(*usable);
        }
    }
    const qsizetype skipped = config->rules.size() - imported.size();
    if (imported.isEmpty()) {
        fail(skipped > 0
                 ? QStringLiteral("Config file contains no valid rules (%1 skipped).").arg(skipped)
                 : QStringLiteral("Config file contains no valid rules."));
        co_return;
    }
    QList<URLLocalizationRule> merged = m_rules;
    for (const URLLocalizationRule& rule : imported) {
        const auto same = std::find_if(merged.begin(), merged.end(), [&](const auto& r) {
            return r.name == rule.name && r.domainPattern == rule.domainPattern;
        });
        if (same != merged.end()) {
            *same = rule;
        } else {
            merged.append(rule);
        }
    }
    if (!store(merged)) {
        fail(QStringLiteral("The rules could not be saved. Please try again."));
        co_return;
    }
    m_rules = merged;
    QString success =
        QStringLiteral("Imported %1 from %2.").arg(plural(imported.size(), "rule", "rules"), file);
    if (skipped > 0) {
        success += QStringLiteral(" %1 left out: not a valid host or locale.")
                       .arg(plural(skipped, "entry", "entries"));
    }
    if (m_d.preferences && !m_d.preferences->isOn(SettingsPreference::urlLocalizationEnabled)) {
        m_d.preferences->commit(SettingsPreference::urlLocalizationEnabled, true);
        success += QStringLiteral(" URL Localization was enabled.");
    }
    m_importSuccess = success;
    Log::info(kCategory, QStringLiteral("Localization config imported"),
              {{QStringLiteral("imported"), QString::number(imported.size())},
               {QStringLiteral("merged"), QString::number(merged.size())},
               {QStringLiteral("skipped"), QString::number(skipped)},
               {QStringLiteral("file"), file}});
    Q_EMIT changed();
}

} // namespace penwick
