#include "ui/settings/ToolsTabPage.h"

#include "foundation/Task.h"
#include "kit/PWButtons.h"
#include "kit/PWDropdownPicker.h"
#include "kit/PWToggle.h"
#include "translation/TranslationLanguage.h"
#include "ui/settings/EndpointSettingsModel.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/SettingsPageParts.h"
#include "ui/settings/SettingsWriteThrough.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace penwick {

namespace {

using P = SettingsPreference;

const SettingsCardSpec<ToolsRoute> kCards[] = {
    {"Translate", "URL localization rules and per-domain language mappings",
     "Icons/lucide-languages", "#007AFF", "settings_tools_card_translate", ToolsRoute::translate},
    {"Fix Grammar", "Defaults for the Fix Grammar HelperWick tool", "Icons/lucide-spell-check",
     "#34C759", "settings_tools_card_fixGrammar", ToolsRoute::fixGrammar},
    {"Reply to This", "Draft a reply to the selected customer message from your templates",
     "Icons/lucide-reply", "#8B5CF6", "settings_tools_card_replyToThis", ToolsRoute::draftReply},
    {"Save as Text Template", "Defaults for saving the current selection as a template",
     "Icons/lucide-file-plus", "#FFC201", "settings_tools_card_saveAsTextTemplate",
     ToolsRoute::saveAsTextTemplate},
};

SettingsRow* identified(SettingsRow* row, const char* id) {
    row->setIdentifier(QString::fromUtf8(id));
    return row;
}

// What happens to a tool's result: it replaces the selection, or goes to the clipboard.
PWDropdownPicker* afterToolPicker(SettingsWriteThrough& prefs, SettingsPreference preference) {
    return makeChoicePicker(prefs, preference,
                            {{QStringLiteral("auto_replace"), QStringLiteral("Auto-replace")},
                             {QStringLiteral("copy_only"), QStringLiteral("Copy to clipboard")}});
}

QLineEdit* makeField(const QString& placeholder, const QString& accessibleName, const QString& id) {
    auto* field = new QLineEdit();
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setObjectName(id);
    field->setMinimumHeight(32);
    return field;
}

// The texts of one service's block in the AI provider card; its controls are named
// "settings_<id>_endpoint" and so on.
struct EndpointBlock {
    const char* id;
    const char* title;
    int titleSize;
    const char* intro;
    const char* endpointPlaceholder;
    const char* endpointName; // the fields' accessible names
    const char* endpointSubtitle;
    const char* modelPlaceholder;
    const char* modelName;
    const char* modelSubtitle;
    const char* keyName;
    const char* keySubtitle;
    // The buttons' accessible names; none: their texts.
    const char* testName = nullptr;
    const char* saveName = nullptr;
};

// The AI provider card's two blocks, one a service: the backend the AI tools run on, and inside
// its card dictation's speech-to-text endpoint.
const EndpointBlock kAIProviderBlock = {
    .id = "aiProvider",
    .title = "AI provider",
    .titleSize = 15,
    .intro = "Where the AI tools send text. A model on this computer (such as Ollama) keeps it "
             "here. The API key is kept in your keyring.",
    .endpointPlaceholder = "http://localhost:11434/v1",
    .endpointName = "Endpoint",
    .endpointSubtitle = "The API's address.",
    .modelPlaceholder = "llama3.2",
    .modelName = "Model",
    .modelSubtitle = "The model the endpoint runs.",
    .keyName = "API key",
    .keySubtitle = "Not needed for a model on this computer.",
};

const EndpointBlock kSpeechToTextBlock = {
    .id = "speechToText",
    .title = "Speech-to-text (dictation)",
    .titleSize = 14,
    .intro = "Where dictation sends its recordings: an OpenAI-compatible transcription service, "
             "such as whisper.cpp's server on this computer. Most chat models take no audio.",
    .endpointPlaceholder = "http://127.0.0.1:8080/v1",
    .endpointName = "Speech-to-text endpoint",
    .endpointSubtitle = "The transcription API's address. Empty: dictation is off.",
    .modelPlaceholder = "whisper-1",
    .modelName = "Speech-to-text model",
    .modelSubtitle = "The model it runs, if it asks for one.",
    .keyName = "Speech-to-text API key",
    .keySubtitle = "Not needed for a service on this computer.",
    .testName = "Test speech-to-text connection",
    .saveName = "Save speech-to-text",
};

// One service's block: its fields, Test connection and Save, and the lines saying what is in
// use and how the last save or test went, following `model`.
QWidget* makeEndpointBlock(EndpointSettingsModel* model, const EndpointBlock& texts) {
    const auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };
    const auto id = [&texts](const char* part) {
        return QStringLiteral("settings_%1_%2").arg(QLatin1String(texts.id), QLatin1String(part));
    };
    auto* block = new QWidget();
    block->setObjectName(QStringLiteral("settings_tools_") + QLatin1String(texts.id));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        makeSettingsLabel(text(texts.title), texts.titleSize, QFont::DemiBold, "#1D1D1F", block));
    QLabel* intro = makeSettingsLabel(text(texts.intro), 12, QFont::Normal, "#6E6E73", block);
    intro->setWordWrap(true);
    column->addWidget(intro);
    // What the service uses now, which the environment may decide instead of the fields below.
    QLabel* inUse = makeSettingsLabel(QString(), 12, QFont::Medium, "#1D1D1F", block);
    inUse->setObjectName(id("inUse"));
    inUse->setWordWrap(true);
    column->addWidget(inUse);

    auto* rows = new SettingsPageColumn(block);
    // The first row has no rule above it.
    bool first = true;
    PWDropdownPicker* backend = nullptr;
    if (model->hasBackendChoice()) {
        backend = makeSettingsPicker(
            settingsOptions({QStringLiteral("none"), QStringLiteral("chat_completions"),
                             QStringLiteral("hosted_templates")}),
            model->backend(),
            settingsLabels(
                {{QStringLiteral("none"), QStringLiteral("Not set up")},
                 {QStringLiteral("chat_completions"),
                  QStringLiteral("Chat completions (OpenAI-compatible)")},
                 {QStringLiteral("hosted_templates"), QStringLiteral("Hosted prompt gateway")}}),
            [model](const QVariant& value) { model->setBackend(value.toString()); });
        backend->setIdentifier(id("backend"));
        rows->addItem(new SettingsRow(QStringLiteral("Backend"),
                                      QStringLiteral("What runs the AI tools."), backend),
                      false);
        first = false;
    }
    const auto field = [&](const QString& title, const char* subtitle, const char* placeholder,
                           const char* accessibleName, const char* part) {
        QLineEdit* edit = makeField(text(placeholder), text(accessibleName), id(part));
        edit->setMinimumWidth(260);
        rows->addItem(new SettingsRow(title, text(subtitle), edit), !first);
        first = false;
        return edit;
    };
    QLineEdit* endpoint = field(QStringLiteral("Endpoint"), texts.endpointSubtitle,
                                texts.endpointPlaceholder, texts.endpointName, "endpoint");
    QLineEdit* modelName = field(QStringLiteral("Model"), texts.modelSubtitle,
                                 texts.modelPlaceholder, texts.modelName, "model");
    QLineEdit* key = field(QStringLiteral("API key"), texts.keySubtitle,
                           "Leave empty to keep the stored key", texts.keyName, "key");
    key->setEchoMode(QLineEdit::Password);
    column->addWidget(rows);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    const QPointer<EndpointSettingsModel> target(model);
    auto* test = new PWButton(
        QStringLiteral("Test connection"), PWButtonStyle::secondary, false,
        [target] {
            spawn([target]() -> Task<void> {
                if (target) {
                    co_await target->testConnection();
                }
            });
        },
        PWButton::defaultStyle(), block);
    test->setIdentifier(id("test"));
    auto* save = new PWButton(
        QStringLiteral("Save"), PWButtonStyle::primary, false,
        [target, key] {
            spawn([target, key = QPointer<QLineEdit>(key)]() -> Task<void> {
                // One await a statement: g++ 12 can run an await inside && out of order.
                if (!target) {
                    co_return;
                }
                const bool saved = co_await target->save();
                if (saved && key) {
                    key->clear();
                }
            });
        },
        PWButton::defaultStyle(), block);
    save->setIdentifier(id("save"));
    if (texts.testName) {
        test->setAccessibleName(text(texts.testName));
        save->setAccessibleName(text(texts.saveName));
    }
    buttons->addStretch(1);
    buttons->addWidget(test);
    buttons->addWidget(save);
    column->addLayout(buttons);
    QLabel* status = makeSettingsLabel(QString(), 12, QFont::Medium, "#6E6E73", block);
    status->setObjectName(id("status"));
    status->setWordWrap(true);
    column->addWidget(status);

    QObject::connect(endpoint, &QLineEdit::textEdited, model, &EndpointSettingsModel::setEndpoint);
    QObject::connect(modelName, &QLineEdit::textEdited, model, &EndpointSettingsModel::setModel);
    QObject::connect(key, &QLineEdit::textEdited, model, &EndpointSettingsModel::setTypedKey);
    const auto refresh = [model, backend, endpoint, modelName, status, test, save, inUse] {
        const QString source = model->inUseSource();
        inUse->setText(QStringLiteral("In use: ") + model->inUse() +
                       (source.isEmpty() ? QStringLiteral(".") : QStringLiteral(". ") + source));
        if (backend) {
            backend->setSelection(model->backend());
        }
        if (endpoint->text() != model->endpoint()) {
            endpoint->setText(model->endpoint());
        }
        if (modelName->text() != model->model()) {
            modelName->setText(model->model());
        }
        endpoint->setEnabled(model->endpointApplies());
        modelName->setEnabled(model->modelApplies());
        status->setText(model->status());
        QPalette palette = status->palette();
        palette.setColor(QPalette::WindowText,
                         QColor(QLatin1String(model->statusIsError() ? "#FF3B30" : "#6E6E73")));
        status->setPalette(palette);
        status->setVisible(!model->status().isEmpty());
        test->setDisabled(model->isBusy());
        save->setDisabled(model->isBusy());
    };
    refresh();
    QObject::connect(model, &EndpointSettingsModel::changed, block, refresh);
    return block;
}

// "<flag> <name>" of a language id, or the id itself outside the list.
QString languageLabel(const QVariant& id) {
    for (const TranslationLanguage& language : TranslationLanguage::all()) {
        if (language.id == id.toString()) {
            return language.flag + QLatin1Char(' ') + language.name;
        }
    }
    return id.toString();
}

} // namespace

ToolsTabPage::ToolsTabPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_d(std::move(dependencies)),
      m_frame(this, QStringLiteral("settings_page_tools"),
              {QStringLiteral("settings_tools_page_"), true},
              [this](ToolsRoute route) { return buildPage(route); }) {
    m_frame.setRoot(makeSettingsCardList<ToolsRoute>(
        kCards, [this](ToolsRoute route) { m_d.viewModel->navigateTools(route); },
        m_d.aiProvider ? std::function<QWidget*()>([this] { return buildAIProvider(); })
                       : std::function<QWidget*()>()));
    connect(m_d.viewModel, &SettingsViewModel::toolsStackChanged, this, &ToolsTabPage::follow);
    follow();
}

QWidget* ToolsTabPage::currentPage() const {
    return m_frame.current();
}

QWidget* ToolsTabPage::pageFor(ToolsRoute route) {
    return m_frame.page(route);
}

QWidget* ToolsTabPage::buildPage(ToolsRoute route) {
    switch (route) {
    case ToolsRoute::translate:
        return buildTranslate();
    case ToolsRoute::fixGrammar:
        return buildFixGrammar();
    case ToolsRoute::draftReply:
        return buildReplyToThis();
    case ToolsRoute::saveAsTextTemplate:
        return buildSaveAsTemplate();
    }
    return nullptr;
}

void ToolsTabPage::follow() {
    m_frame.follow(m_d.viewModel->toolsStack());
}

void ToolsTabPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_d.preferences->reload(SettingsPreferenceGroup::tools);
    if (m_d.aiProvider) {
        m_d.aiProvider->reload();
    }
    if (m_d.speechToText) {
        m_d.speechToText->reload();
    }
}

QWidget* ToolsTabPage::buildTranslate() {
    SettingsWriteThrough& prefs = *m_d.preferences;
    auto* column = new SettingsPageColumn();
    column->addItem(
        identified(
            new SettingsRow(QStringLiteral("After Translation"),
                            QStringLiteral("What happens to translated text — copy to clipboard or "
                                           "replace the selection."),
                            afterToolPicker(prefs, P::translationPasteBehavior)),
            "settings_translate_afterTranslation"),
        false);
    column->addItem(identified(
        new SettingsRow(
            QStringLiteral("Sound feedback"),
            QStringLiteral("Plays a short sound when a translation is pasted or copied."),
            makePreferenceSwitch(prefs, P::translateToolSound)),
        "settings_translate_soundFeedback"));
    column->addItem(identified(
        new SettingsRow(
            QStringLiteral("Localize URLs"),
            QStringLiteral("Replaces locale path segments in URLs based on your rules when "
                           "translating."),
            makePreferenceSwitch(prefs, P::urlLocalizationEnabled)),
        "settings_translate_localizeURLs"));
    if (m_d.makeLinkRules) {
        QWidget* rules = m_d.makeLinkRules();
        auto* block = new QWidget();
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->addWidget(rules);
        showWhileOn(prefs, column->addItem(block, false), P::urlLocalizationEnabled);
    }

    // The translation header: a switch and, while it is on, the header's format.
    column->addItem(
        identified(new SettingsRow(
                       QStringLiteral("Add a translation header"),
                       QStringLiteral("Prepends a line like \u201c(Translated from: Spanish)\u201d "
                                      "above the result \u2014 written in the language you\u2019re "
                                      "translating to."),
                       makePreferenceSwitch(prefs, P::translateHeaderEnabled)),
                   "settings_translate_headerToggle"));
    auto* format = new QWidget();
    auto* formatColumn = new QVBoxLayout(format);
    formatColumn->setContentsMargins(0, 14, 0, 14);
    formatColumn->setSpacing(6);
    formatColumn->addWidget(
        makeSettingsLabel(QStringLiteral("Header format"), 12, QFont::Medium, "#3C3C43", format));
    QLineEdit* field = makeField(QStringLiteral("(Translated from: {source_language})"),
                                 QStringLiteral("Header format"),
                                 QStringLiteral("settings_translate_headerTemplate"));
    field->setText(prefs.text(P::translateHeaderTemplate));
    connect(field, &QLineEdit::textEdited, this,
            [&prefs](const QString& text) { prefs.commit(P::translateHeaderTemplate, text); });
    formatColumn->addWidget(field);
    auto* variables =
        makeSettingsLabel(QStringLiteral("Variables: {source_language}, {target_language}"), 11,
                          QFont::Normal, "#6E6E73", format);
    formatColumn->addWidget(variables);
    QWidget* formatItem = column->addItem(format);
    const auto showFormat = [formatItem, field, &prefs] {
        formatItem->setVisible(prefs.isOn(P::translateHeaderEnabled));
        if (field->text() != prefs.text(P::translateHeaderTemplate)) {
            field->setText(prefs.text(P::translateHeaderTemplate));
        }
    };
    showFormat();
    onPreferenceChange(prefs, formatItem, {P::translateHeaderEnabled, P::translateHeaderTemplate},
                       showFormat);
    return makeSettingsPage(column);
}

QWidget* ToolsTabPage::buildFixGrammar() {
    SettingsWriteThrough& prefs = *m_d.preferences;
    auto* column = new SettingsPageColumn();
    column->addItem(
        identified(new SettingsRow(
                       QStringLiteral("After Fix Grammar"),
                       QStringLiteral("What happens to the corrected text — copy to clipboard or "
                                      "replace the selection."),
                       afterToolPicker(prefs, P::grammarFixPasteBehavior)),
                   "settings_fixGrammar_afterFixGrammar"),
        false);
    column->addItem(identified(
        new SettingsRow(
            QStringLiteral("Sound feedback"),
            QStringLiteral("Plays a short sound when a grammar fix is pasted or copied."),
            makePreferenceSwitch(prefs, P::grammarFixSound)),
        "settings_fixGrammar_soundFeedback"));
    return makeSettingsPage(column);
}

QWidget* ToolsTabPage::buildReplyToThis() {
    SettingsWriteThrough& prefs = *m_d.preferences;
    auto* column = new SettingsPageColumn();
    column->addItem(
        identified(
            new SettingsRow(QStringLiteral("Add a second-language copy"),
                            QStringLiteral("Reply to This always drafts in the customer's detected "
                                           "language. Turn this on to also get a copy in another "
                                           "language — for your own review."),
                            makePreferenceSwitch(prefs, P::draftReplySecondCopy)),
            "settings_replyToThis_secondCopyToggle"),
        false);
    QVariantList languages;
    for (const TranslationLanguage& language : TranslationLanguage::all()) {
        languages.append(language.id);
    }
    PWDropdownPicker* picker =
        makePreferencePicker(prefs, P::draftReplySecondLanguage, languages, languageLabel);
    picker->setIdentifier(QStringLiteral("settings_replyToThis_picker_secondLanguage"));
    picker->setAccessibleName(QStringLiteral("Second language"));
    QWidget* second = column->addItem(identified(
        new SettingsRow(QStringLiteral("Second language"),
                        QStringLiteral("Which language the extra copy is drafted in."), picker),
        "settings_replyToThis_secondLanguage"));
    showWhileOn(prefs, second, P::draftReplySecondCopy);
    return makeSettingsPage(column);
}

QWidget* ToolsTabPage::buildSaveAsTemplate() {
    auto* block = new QWidget();
    block->setObjectName(QStringLiteral("settings_tools_placeholder_saveAsTextTemplate"));
    const QString title = QStringLiteral("Defaults for Save as Text Template");
    const QString subtitle = QStringLiteral(
        "Today, hitting Ctrl+S in HelperWick saves the selection as a template using sensible "
        "defaults. This sub-screen will let you tune those defaults — destination collection, "
        "naming, post-save behavior — once it ships.");
    block->setAccessibleName(title + QStringLiteral(" — coming soon. ") + subtitle);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 18, 0, 18);
    column->setSpacing(8);
    column->addWidget(
        makeSettingsLabel(QStringLiteral("Coming soon"), 11, QFont::Black, "#FFC201", block));
    column->addWidget(makeSettingsLabel(title, 15, QFont::DemiBold, "#1D1D1F", block));
    QLabel* body = makeSettingsLabel(subtitle, 13, QFont::Normal, "#6E6E73", block);
    body->setWordWrap(true);
    column->addWidget(body);
    return makeSettingsPage(block);
}

QWidget* ToolsTabPage::buildAIProvider() {
    QWidget* card = makeEndpointBlock(m_d.aiProvider, kAIProviderBlock);
    if (m_d.speechToText) {
        auto* column = static_cast<QVBoxLayout*>(card->layout());
        column->addSpacing(12);
        column->addWidget(makeEndpointBlock(m_d.speechToText, kSpeechToTextBlock));
    }
    return card;
}

} // namespace penwick
