#include "ui/settings/LinkRulesViews.h"

#include "foundation/Task.h"
#include "kit/PWButtons.h"
#include "kit/PWDropdownPicker.h"
#include "translation/TranslationLanguage.h"
#include "ui/settings/LinkRulesModel.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/SettingsPageParts.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace penwick {

namespace {

QWidget* rule(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(QLatin1String("#F0F0F0")));
    line->setPalette(palette);
    return line;
}

void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

// ---- LinkRulesBlock

LinkRulesBlock::LinkRulesBlock(LinkRulesModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("settings_translate_rules"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_rows = new QVBoxLayout();
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    column->addWidget(rule(this));

    auto* actions = new QWidget(this);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 14, 0, 14);
    actionRow->setSpacing(10);
    auto* import = new PWButton(
        QStringLiteral("Import Config"), PWButtonStyle::secondary, false, [this] { chooseFile(); },
        PWButton::defaultStyle(), actions);
    import->setIdentifier(QStringLiteral("settings_translate_importConfig"));
    auto* add = new PWButton(
        QStringLiteral("Add Rule"), PWButtonStyle::secondary, false,
        [this] { m_model.openEditor(std::nullopt); }, PWButton::defaultStyle(), actions);
    add->setIdentifier(QStringLiteral("settings_translate_addRule"));
    actionRow->addWidget(import);
    actionRow->addWidget(add);
    actionRow->addStretch(1);
    column->addWidget(actions);

    m_success = makeSettingsLabel(QString(), 12, QFont::Medium, "#248A3D", this);
    m_success->setObjectName(QStringLiteral("settings_translate_importSuccess"));
    m_success->setWordWrap(true);
    column->addWidget(m_success);
    m_errorRow = new QWidget(this);
    auto* errorRow = new QHBoxLayout(m_errorRow);
    errorRow->setContentsMargins(0, 6, 0, 6);
    m_error = makeSettingsLabel(QString(), 12, QFont::Medium, "#FF3B30", m_errorRow);
    m_error->setObjectName(QStringLiteral("settings_translate_importError"));
    m_error->setWordWrap(true);
    errorRow->addWidget(m_error, 1);
    auto* dismiss = new PWButton(
        QStringLiteral("Dismiss error"), PWButtonStyle::secondary, false,
        [this] { m_model.dismissImportError(); }, PWButton::defaultStyle(), m_errorRow);
    errorRow->addWidget(dismiss);
    column->addWidget(m_errorRow);

    connect(&m_model, &LinkRulesModel::changed, this, &LinkRulesBlock::refresh);
    refresh();
}

void LinkRulesBlock::chooseFile() {
    QFileDialog dialog(window(), QStringLiteral("Import Localization Config"));
    dialog.setObjectName(QStringLiteral("settings_translate_importPanel"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Rules files (*.json)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QPointer<LinkRulesBlock> self(this);
    std::optional<QString> path;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        path = dialog.selectedFiles().constFirst();
    }
    if (!self) {
        return;
    }
    const QPointer<LinkRulesModel> model(&m_model);
    spawn([model, path]() -> Task<void> {
        if (model) {
            co_await model->importFile(path);
        }
    });
}

void LinkRulesBlock::refresh() {
    clear(m_rows);
    for (const URLLocalizationRule& stored : m_model.rules()) {
        m_rows->addWidget(rule(this));
        const qsizetype count = stored.localeMappings.size();
        const QString subtitle =
            stored.domainPattern + QStringLiteral(" — ") + QString::number(count) +
            (count == 1 ? QStringLiteral(" language") : QStringLiteral(" languages"));
        auto* row = new SettingsRow(
            stored.name.isEmpty() ? QStringLiteral("Untitled Rule") : stored.name, subtitle,
            makeValueWithChevron(nullptr), [this, stored] { m_model.openEditor(stored); }, this);
        row->setIdentifier(QStringLiteral("settings_translate_rule_") +
                           stored.id.toString(QUuid::WithoutBraces));
        m_rows->addWidget(row);
    }
    const auto& success = m_model.importSuccess();
    m_success->setText(success.value_or(QString()));
    m_success->setVisible(success.has_value());
    const auto& error = m_model.importError();
    m_error->setText(error.value_or(QString()));
    m_errorRow->setVisible(error.has_value());
}

// ---- RuleEditorView

RuleEditorView::RuleEditorView(LinkRulesModel& model, QObject* parent)
    : QObject(parent), m_model(model) {
    m_content = new QWidget();
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* name =
        new SettingsTextField(QStringLiteral("Name"), QStringLiteral("e.g. Wiki Docs"), m_content);
    m_name = name->edit();
    m_name->setObjectName(QStringLiteral("settings_field_ruleName"));
    m_name->setText(model.name());
    connect(m_name, &QLineEdit::textEdited, &m_model, &LinkRulesModel::setName);
    column->addWidget(name);
    auto* domain = new SettingsTextField(QStringLiteral("Domain"),
                                         QStringLiteral("e.g. help.example.com"), m_content);
    m_domain = domain->edit();
    m_domain->setObjectName(QStringLiteral("settings_field_ruleDomain"));
    m_domain->setText(model.domain());
    connect(m_domain, &QLineEdit::textEdited, &m_model, &LinkRulesModel::setDomain);
    column->addWidget(domain);

    m_header = makeSettingsLabel(QString(), 12, QFont::Medium, "#3C3C43", m_content);
    column->addWidget(m_header);
    m_mappingRows = new QVBoxLayout();
    m_mappingRows->setSpacing(4);
    column->addLayout(m_mappingRows);

    auto* addRow = new QHBoxLayout();
    addRow->setSpacing(8);
    QVariantList ids{QString()};
    for (const TranslationLanguage& language : TranslationLanguage::all()) {
        ids.append(language.id);
    }
    m_language = makeSettingsPicker(
        ids, QString(),
        [](const QVariant& id) {
            return id.toString().isEmpty()
                       ? QStringLiteral("Language…")
                       : LinkRulesModel::languageFlag(id.toString()) + QLatin1Char(' ') +
                             LinkRulesModel::languageName(id.toString());
        },
        [this](const QVariant& id) { m_model.setSelectedLanguage(id.toString()); }, m_content);
    m_language->setIdentifier(QStringLiteral("settings_picker_ruleLanguage"));
    addRow->addWidget(m_language);
    m_newLocale = new QLineEdit(m_content);
    m_newLocale->setPlaceholderText(QStringLiteral("locale"));
    m_newLocale->setAccessibleName(QStringLiteral("New locale"));
    m_newLocale->setObjectName(QStringLiteral("settings_field_newLocale"));
    m_newLocale->setFixedWidth(90);
    connect(m_newLocale, &QLineEdit::textEdited, &m_model, &LinkRulesModel::setNewLocale);
    addRow->addWidget(m_newLocale);
    m_add = new PWButton(
        QStringLiteral("Add"), PWButtonStyle::secondary, true, [this] { m_model.addMapping(); },
        PWButton::defaultStyle(), m_content);
    m_add->setIdentifier(QStringLiteral("settings_button_addMapping"));
    addRow->addWidget(m_add);
    addRow->addStretch(1);
    column->addLayout(addRow);

    m_error = makeSettingsLabel(QString(), 12, QFont::Medium, "#FF3B30", m_content);
    m_error->setObjectName(QStringLiteral("settings_ruleEditor_error"));
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    m_footer = new QWidget();
    auto* buttons = new QHBoxLayout(m_footer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    m_delete = new PWButton(
        QStringLiteral("Delete Rule"), PWButtonStyle::secondary, false,
        [this] {
            if (!m_confirming) {
                m_confirming = true;
                refresh();
                return;
            }
            m_model.deleteRule();
        },
        PWButton::defaultStyle(), m_footer);
    m_delete->setIdentifier(QStringLiteral("settings_button_deleteRule"));
    buttons->addWidget(m_delete);
    m_confirm = makeSettingsLabel(QStringLiteral("Delete this localization rule?"), 12,
                                  QFont::Medium, "#FF3B30", m_footer);
    buttons->addWidget(m_confirm);
    buttons->addStretch(1);
    auto* cancel = new PWButton(
        QStringLiteral("Cancel"), PWButtonStyle::secondary, false,
        [this] { m_model.closeEditor(); }, PWButton::defaultStyle(), m_footer);
    cancel->setIdentifier(QStringLiteral("settings_button_cancel"));
    buttons->addWidget(cancel);
    auto* save = new PWButton(
        QStringLiteral("Save"), PWButtonStyle::primary, false, [this] { m_model.saveRule(); },
        PWButton::defaultStyle(), m_footer);
    save->setIdentifier(QStringLiteral("settings_button_saveRule"));
    buttons->addWidget(save);

    connect(&m_model, &LinkRulesModel::changed, this, &RuleEditorView::refresh);
    refresh();
}

QString RuleEditorView::title() const {
    return m_model.isNew() ? QStringLiteral("New Rule") : QStringLiteral("Edit Rule");
}

void RuleEditorView::rebuildMappings() {
    clear(m_mappingRows);
    const auto& mappings = m_model.mappings();
    for (qsizetype i = 0; i < mappings.size(); ++i) {
        const auto& [id, locale] = mappings[i];
        const QString name = LinkRulesModel::languageName(id);
        auto* row = new QWidget(m_content);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(
            makeSettingsLabel(LinkRulesModel::languageFlag(id) + QLatin1Char(' ') + name, 13,
                              QFont::Normal, "#1D1D1F", row),
            1);
        auto* field = new QLineEdit(locale, row);
        field->setObjectName(QStringLiteral("settings_field_locale_") + id);
        field->setAccessibleName(name + QStringLiteral(" locale"));
        field->setFixedWidth(90);
        connect(field, &QLineEdit::textEdited, &m_model,
                [this, i](const QString& text) { m_model.setMappingLocale(i, text); });
        line->addWidget(field);
        auto* remove = new PWButton(
            QStringLiteral("−"), PWButtonStyle::secondary, false,
            [this, i] { m_model.removeMapping(i); }, PWButton::defaultStyle(), row);
        remove->setIdentifier(QStringLiteral("settings_button_removeMapping_") + id);
        remove->setAccessibleName(QStringLiteral("Remove ") + name + QStringLiteral(" mapping"));
        line->addWidget(remove);
        m_mappingRows->addWidget(row);
    }
    m_shown.clear();
    for (const auto& mapping : mappings) {
        m_shown.append({mapping.first, QString()});
    }
}

void RuleEditorView::refresh() {
    // Rows are rebuilt only when the languages listed change, so a locale being typed in a row
    // keeps its field.
    QList<std::pair<QString, QString>> languages;
    for (const auto& mapping : m_model.mappings()) {
        languages.append({mapping.first, QString()});
    }
    if (languages != m_shown || m_mappingRows->isEmpty() != languages.isEmpty()) {
        rebuildMappings();
    }
    const qsizetype count = m_model.mappings().size();
    m_header->setText(QStringLiteral("Language Mappings") +
                      (count > 0 ? QStringLiteral("  ·  ") + QString::number(count) : QString()));
    m_header->setAccessibleName(
        QStringLiteral("Language Mappings, %1 %2")
            .arg(count)
            .arg(count == 1 ? QStringLiteral("entry") : QStringLiteral("entries")));
    m_language->setSelection(m_model.selectedLanguage());
    if (m_newLocale->text() != m_model.newLocale()) {
        m_newLocale->setText(m_model.newLocale());
    }
    m_add->setDisabled(!m_model.canAddMapping());
    const auto& error = m_model.editorError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_delete->setVisible(!m_model.isNew());
    m_confirm->setVisible(m_confirming);
}

} // namespace penwick
