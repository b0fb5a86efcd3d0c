#include "ui/settings/GeneralTabPage.h"

#include "helper/PermissionManager.h"
#include "kit/PWDropdownPicker.h"
#include "kit/PWToggle.h"
#include "settings/Preferences.h"
#include "settings/SettingsManager.h"
#include "ui/settings/PermissionStatusView.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/SettingsPageParts.h"
#include "ui/settings/SettingsWriteThrough.h"
#include "ui/settings/ShortcutBindingModel.h"

#include <QPointer>
#include <QVBoxLayout>

namespace penwick {

namespace {

using P = SettingsPreference;

// A switch over one of the settings manager's properties: the manager writes, reports and
// passes the change on, and only for a real change.
PWToggle* managerSwitch(SettingsManager* settings, bool (SettingsManager::*read)() const,
                        void (SettingsManager::*write)(bool), void (SettingsManager::*changed)()) {
    const QPointer<SettingsManager> target(settings);
    auto* binding = new SwitchBinding(
        settings ? (settings->*read)() : false,
        [target, write](bool on) {
            if (target) {
                (target.data()->*write)(on);
            }
        },
        nullptr);
    PWToggle* toggle = binding->makeToggle();
    binding->setParent(toggle);
    if (settings) {
        QObject::connect(settings, changed, binding,
                         [binding, target, read] { binding->show((target.data()->*read)()); });
    }
    return toggle;
}

const SettingsCardSpec<GeneralRoute> kCards[] = {
    {"Templates", "Default categories, sorting, and template defaults",
     "Icons/lucide-layout-template", "#FFC201", "settings_general_card_templates",
     GeneralRoute::templates},
    {"Snippet Expansion", "Trigger keywords, suggestion panel, and expansion mode",
     "Icons/lucide-text-cursor-input", "#007AFF", "settings_general_card_snippetExpansion",
     GeneralRoute::snippetExpansion},
    {"HelperWick", "Floating quick-paste panel and post-paste behavior",
     ":/icons/wick-icon-menubar.svg", "#FF9500", "settings_general_card_helperWick",
     GeneralRoute::helperWick},
    {"Voice Dictation", "Tap-to-dictate, activation key, and result behavior", "Icons/lucide-mic",
     "#34C759", "settings_general_card_voiceDictation", GeneralRoute::voiceDictation},
    {"Data & Storage", "Export, import, and reset all data", "Icons/lucide-folders", "#5F6A7D",
     "settings_general_card_data", GeneralRoute::data},
};

} // namespace

GeneralTabPage::GeneralTabPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_d(std::move(dependencies)),
      m_frame(this, QStringLiteral("settings_page_general"),
              {QStringLiteral("settings_general_page_")},
              [this](GeneralRoute route) { return buildPage(route); }) {
    m_frame.setRoot(makeSettingsCardList<GeneralRoute>(
        kCards, [this](GeneralRoute route) { m_d.viewModel->navigateGeneral(route); }));
    connect(m_d.viewModel, &SettingsViewModel::generalStackChanged, this, &GeneralTabPage::follow);
    follow();
}

QWidget* GeneralTabPage::currentPage() const {
    return m_frame.current();
}

QWidget* GeneralTabPage::pageFor(GeneralRoute route) {
    return m_frame.page(route);
}

QWidget* GeneralTabPage::buildPage(GeneralRoute route) {
    switch (route) {
    case GeneralRoute::templates:
        return makeSettingsPage(makeSettingsNote(
            QStringLiteral("Template settings coming soon"),
            QStringLiteral("Default categories, sorting, and template defaults will live here.")));
    case GeneralRoute::snippetExpansion:
        return buildSnippetExpansion();
    case GeneralRoute::helperWick:
        return buildHelperWick();
    case GeneralRoute::voiceDictation:
        return buildVoiceDictation();
    case GeneralRoute::data:
        return m_d.makeDataPage ? m_d.makeDataPage()
                                : makeSettingsPage(makeSettingsNote(
                                      QStringLiteral("Data & Storage"),
                                      QStringLiteral("Import and reset live here.")));
    }
    return nullptr;
}

void GeneralTabPage::follow() {
    m_frame.follow(m_d.viewModel->generalStack());
}

void GeneralTabPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_d.settings) {
        m_d.settings->reloadFromDefaults();
    }
    m_d.preferences->reload(SettingsPreferenceGroup::general);
}

QWidget* GeneralTabPage::buildHelperWick() {
    SettingsManager* settings = m_d.settings;
    SettingsWriteThrough& prefs = *m_d.preferences;
    auto* column = new SettingsPageColumn();
    column->addItem(
        new SettingsRow(QStringLiteral("HelperWick"),
                        // The shortcut only when it opens the panel now: the desktop may
                        // hold the one bound.
                        (m_d.helperShortcut && !m_d.helperShortcut->comboText().isEmpty() &&
                                 !m_d.helperShortcut->problem()
                             ? QStringLiteral("Press %1 anywhere on this computer to open a "
                                              "floating panel for quick access to your templates.")
                                   .arg(m_d.helperShortcut->comboText())
                             : QStringLiteral("Open a floating panel for quick access to your "
                                              "templates from the Penwick menu or the tray. No "
                                              "shortcut opens it now: choose one in Settings ▸ "
                                              "Shortcuts.")),
                        managerSwitch(settings, &SettingsManager::helperWickEnabled,
                                      &SettingsManager::setHelperWickEnabled,
                                      &SettingsManager::helperWickEnabledChanged)),
        false);
    QList<QWidget*> dependent;
    dependent << column->addItem(new SettingsRow(
        QStringLiteral("After Template Select"),
        QStringLiteral("What happens when you pick a template — copy to clipboard or auto-paste "
                       "into the focused app."),
        makeChoicePicker(prefs, P::quickPasteBehavior,
                         {{QStringLiteral("auto_paste"), QStringLiteral("Auto-paste")},
                          {QStringLiteral("copy_only"), QStringLiteral("Copy to clipboard")}})));
    // Auto-paste types into other programs, which needs key access.
    QWidget* notice = column->addItem(new PermissionStatusView(m_d.permissions, true));
    dependent << column->addItem(new SettingsRow(
        QStringLiteral("Sound feedback"),
        QStringLiteral("Plays a short sound when a template or AI result is pasted."),
        makePreferenceSwitch(prefs, P::helperWickSound)));
    const QPointer<PermissionManager> permissions(m_d.permissions);
    const auto show = [dependent, notice, permissions, &prefs,
                       settings = QPointer<SettingsManager>(settings)] {
        const bool on = settings && settings->helperWickEnabled();
        for (QWidget* item : dependent) {
            item->setVisible(on);
        }
        const bool granted = !permissions || permissions->accessibilityGranted();
        notice->setVisible(on && !granted &&
                           prefs.text(P::quickPasteBehavior) == QStringLiteral("auto_paste"));
    };
    show();
    if (settings) {
        connect(settings, &SettingsManager::helperWickEnabledChanged, column, show);
    }
    if (permissions) {
        connect(permissions, &PermissionManager::accessibilityGrantedChanged, column, show);
    }
    onPreferenceChange(prefs, column, {P::quickPasteBehavior}, show);
    return makeSettingsPage(column);
}

QWidget* GeneralTabPage::buildSnippetExpansion() {
    SettingsManager* settings = m_d.settings;
    SettingsWriteThrough& prefs = *m_d.preferences;
    auto* column = new SettingsPageColumn();
    column->addItem(
        new SettingsRow(QStringLiteral("Snippet Expansion"),
                        QStringLiteral("Type a keyword like ;sig and press Space to instantly "
                                       "expand it into a full template."),
                        managerSwitch(settings, &SettingsManager::snippetExpansionEnabled,
                                      &SettingsManager::setSnippetExpansionEnabled,
                                      &SettingsManager::snippetExpansionEnabledChanged)),
        false);
    QList<QWidget*> dependent;
    const QPointer<PermissionManager> permissions(m_d.permissions);
    QWidget* notice = column->addItem(new PermissionStatusView(m_d.permissions, true));
    QList<QWidget*> needAccess;
    dependent << column->addItem(new SettingsRow(
        QStringLiteral("Show Suggestion Panel"),
        QStringLiteral(
            "A floating panel with matching snippets appears near the cursor as you type."),
        needAccess.emplace_back(makePreferenceSwitch(prefs, P::snippetShowSuggestionPanel))));
    dependent << column->addItem(new SettingsRow(
        QStringLiteral("Expansion Mode"),
        QStringLiteral("How a matched snippet replaces the keyword you typed."),
        needAccess.emplace_back(makeChoicePicker(
            prefs, P::snippetExpansionMode,
            {{QStringLiteral("auto_expand"), QStringLiteral("Auto-expand")},
             {QStringLiteral("copy_only"), QStringLiteral("Copy to clipboard")}}))));
    QVariantList triggers;
    for (SnippetTriggerPrefix prefix : allCases<SnippetTriggerPrefix>()) {
        triggers.append(triggerCharacter(prefix));
    }
    auto* trigger = makePreferencePicker(
        prefs, P::snippetTriggerPrefix, triggers,
        settingsLabels({{QStringLiteral(";"), QStringLiteral("Semicolon  ;")},
                        {QStringLiteral(":"), QStringLiteral("Colon  :")},
                        {QStringLiteral("/"), QStringLiteral("Slash  /")},
                        {QStringLiteral("\\"), QStringLiteral("Backslash  \\")},
                        {QStringLiteral("-"), QStringLiteral("Hyphen  -")},
                        {QStringLiteral("\u2014"), QStringLiteral("Em dash  \u2014")},
                        {QStringLiteral("="), QStringLiteral("Equals  =")}}));
    trigger->setIdentifier(
        QStringLiteral("com.vantu.penwick.settings.general.snippet-trigger-character-picker"));
    dependent << column->addItem(new SettingsRow(
        QStringLiteral("Trigger Character"),
        QStringLiteral("Type this character before a snippet keyword to start expansion."),
        needAccess.emplace_back(trigger)));
    dependent << column->addItem(new SettingsRow(
        QStringLiteral("Trigger Mode"),
        QStringLiteral("Manual expands on Space, Tab, or Return. Smart fires as soon as the "
                       "keyword is fully typed."),
        needAccess.emplace_back(
            makeChoicePicker(prefs, P::snippetTriggerMode,
                             {{QStringLiteral("manual"), QStringLiteral("Manual")},
                              {QStringLiteral("smart"), QStringLiteral("Smart")}}))));
    dependent << column->addItem(
        new SettingsRow(QStringLiteral("Sound feedback"),
                        QStringLiteral("Plays a short sound when a snippet expands."),
                        makePreferenceSwitch(prefs, P::snippetSound)));
    const auto show = [dependent, notice, needAccess, permissions,
                       settings = QPointer<SettingsManager>(settings)] {
        const bool on = settings && settings->snippetExpansionEnabled();
        const bool granted = !permissions || permissions->accessibilityGranted();
        for (QWidget* item : dependent) {
            item->setVisible(on);
        }
        notice->setVisible(on && !granted);
        for (QWidget* control : needAccess) {
            control->setEnabled(granted);
        }
    };
    show();
    if (settings) {
        connect(settings, &SettingsManager::snippetExpansionEnabledChanged, column, show);
    }
    if (permissions) {
        connect(permissions, &PermissionManager::accessibilityGrantedChanged, column, show);
    }
    return makeSettingsPage(column);
}

QWidget* GeneralTabPage::buildVoiceDictation() {
    SettingsManager* settings = m_d.settings;
    SettingsWriteThrough& prefs = *m_d.preferences;
    auto* column = new SettingsPageColumn();
    column->addItem(
        new SettingsRow(QStringLiteral("Tap to dictate"),
                        QStringLiteral("Press the activation key to start recording. Press again "
                                       "to stop and have the transcription delivered."),
                        managerSwitch(settings, &SettingsManager::keyDictationEnabled,
                                      &SettingsManager::setKeyDictationEnabled,
                                      &SettingsManager::keyDictationEnabledChanged)),
        false);
    QList<QWidget*> dependent;
    const QPointer<PermissionManager> permissions(m_d.permissions);
    QWidget* notice = column->addItem(new PermissionStatusView(m_d.permissions, true));
    QVariantList keys;
    for (PWDictationActivationKey key : allCases<PWDictationActivationKey>()) {
        keys.append(rawValue(key));
    }
    const QPointer<SettingsManager> target(settings);
    auto* keyPicker = makeSettingsPicker(
        keys,
        settings ? rawValue(settings->dictationActivationKey())
                 : rawValue(PWDictationActivationKey::fnKey),
        [](const QVariant& raw) {
            const auto key = enumFromRawValue<PWDictationActivationKey>(raw.toString());
            return key ? displayName(*key) : raw.toString();
        },
        [target](const QVariant& raw) {
            const auto key = enumFromRawValue<PWDictationActivationKey>(raw.toString());
            if (target && key) {
                target->setDictationActivationKey(*key);
            }
        });
    dependent << column->addItem(new SettingsRow(
        QStringLiteral("Activation Key"),
        QStringLiteral("Which key starts dictation. Caps Lock becomes dictation-only; Globe (FN) "
                       "coexists with system features."),
        keyPicker));
    auto* substitute = new SettingsRow(
        QStringLiteral("Globe key stand-in"),
        QStringLiteral("Most keyboards here have no Globe key: choose the key that acts as it."),
        makeChoicePicker(prefs, P::dictationGlobeSubstituteKey,
                         {{QString(), QStringLiteral("Automatic (Fn, else Right Ctrl)")},
                          {QStringLiteral("XF86Fn"), QStringLiteral("Fn")},
                          {QStringLiteral("Control_R"), QStringLiteral("Right Ctrl")},
                          {QStringLiteral("Alt_R"), QStringLiteral("Right Alt")},
                          {QStringLiteral("Super_R"), QStringLiteral("Right Super")},
                          {QStringLiteral("Menu"), QStringLiteral("Menu")}}));
    substitute->setIdentifier(QStringLiteral("settings_advisory_fn_dictation"));
    QWidget* substituteItem = column->addItem(substitute);
    PWDropdownPicker* resultPicker = nullptr;
    dependent << column->addItem(new SettingsRow(
        QStringLiteral("Result Behavior"),
        QStringLiteral("Auto-paste types text into the focused app. Clipboard only places text on "
                       "your clipboard for manual paste."),
        resultPicker = makePreferencePicker(
            prefs, P::dictationPasteMode,
            settingsOptions({QStringLiteral("autoPaste"), QStringLiteral("clipboardOnly")}),
            [](const QVariant& raw) {
                const auto mode = enumFromRawValue<PWDictationPasteMode>(raw.toString());
                return mode ? displayName(*mode) : raw.toString();
            })));
    dependent << column->addItem(
        new SettingsRow(QStringLiteral("Sound feedback"),
                        QStringLiteral("Plays a short sound when transcribed text is pasted."),
                        makePreferenceSwitch(prefs, P::dictationSound)));
    auto* styled = new SettingsRow(
        QStringLiteral("Styled mode"),
        QStringLiteral("Adds a Styled option to the dictation panel — it rewrites your dictation "
                       "in the writing style assigned to the active app."),
        makePreferenceSwitch(prefs, P::styledMode));
    styled->setIdentifier(QStringLiteral("settings_voiceDictation_styledMode"));
    dependent << column->addItem(styled);
    auto* reply = new SettingsRow(
        QStringLiteral("Reply mode"),
        QStringLiteral("Adds a Reply option to the dictation panel — it drafts a reply using your "
                       "closest matching templates."),
        makePreferenceSwitch(prefs, P::replyMode));
    reply->setIdentifier(QStringLiteral("settings_voiceDictation_replyMode"));
    dependent << column->addItem(reply);
    const auto show = [dependent, substituteItem, keyPicker, target, notice, resultPicker,
                       permissions] {
        const bool on = target && target->keyDictationEnabled();
        for (QWidget* item : dependent) {
            item->setVisible(on);
        }
        const bool granted = !permissions || permissions->accessibilityGranted();
        notice->setVisible(on && !granted);
        resultPicker->setEnabled(granted);
        const bool globe =
            target && target->dictationActivationKey() == PWDictationActivationKey::fnKey;
        substituteItem->setVisible(on && globe);
        if (target) {
            keyPicker->setSelection(rawValue(target->dictationActivationKey()));
        }
    };
    show();
    if (settings) {
        connect(settings, &SettingsManager::keyDictationEnabledChanged, column, show);
        connect(settings, &SettingsManager::dictationActivationKeyChanged, column, show);
    }
    if (permissions) {
        connect(permissions, &PermissionManager::accessibilityGrantedChanged, column, show);
    }
    return makeSettingsPage(column);
}

} // namespace penwick
