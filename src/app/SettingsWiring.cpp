#include "app/SettingsWiring.h"

#include "accounts/AuthService.h"
#include "ai/AIService.h"
#include "app/AppServices.h"
#include "app/DictationWiring.h"
#include "app/PenwickApp.h"
#include "settings/SettingsManager.h"
#include "templates/ImportDropZoneState.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "updater/UpdaterManager.h"

namespace penwick {

void connectSettingsSwitches(AppServices& services, PenwickApp& app,
                             DictationShellWiring& dictation) {
    SettingsManager& settings = *services.analytics.settings.settings;
    settings.setSnippetService(app.snippetControlForSettings());
    settings.setKeyDictationService(dictation.settingsControl());
}

SettingsWindowModel::Dependencies settingsWindowDependencies(AppServices& services,
                                                             PermissionManager* permissions,
                                                             std::function<void()> resetAllData) {
    SettingsWindowModel::Dependencies settings{services.auth.accounts.auth.get(),
                                               services.analytics.settings.settings.get(),
                                               &services.environment.mainThread};
    settings.updater = services.platform.updater.get();
    settings.resetAllData = std::move(resetAllData);
    settings.permissions = permissions;
    settings.defaults = &services.environment.defaults;
    settings.keychain = services.ai.ai.keychain;
    settings.applyAIProvider = [ai = &services.ai.ai] { ai->reloadBackend(); };
    settings.processEnvironment = services.environment.processEnvironment;
    settings.hotkeyStore = services.platform.expansion.hotkeyStore.get();
    settings.hotkeyManager = services.platform.expansion.hotkeyManager.get();
    settings.hotkeyGrabber = services.platform.expansion.hotkeyGrabber.get();
    settings.templateImporter = [&workspaces = *services.workspace.manager,
                                 &assembly =
                                     services.templates]() -> ImportDropZoneState::Importer {
        const std::shared_ptr<TemplateStore> store = TemplatesAssembly::currentStore(workspaces);
        if (!store)
            return {};
        return ImportDropZoneState::importerFor(assembly, store);
    };
    return settings;
}

} // namespace penwick
