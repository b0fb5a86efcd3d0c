#include "ai/AIAssembly.h"

#include "ai/AIBackendSettings.h"
#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "platform/ai/PromptTemplateLibrary.h"
#include "platform/ai/RemoteConfigClient.h"
#include "platform/ai/TemplateModel.h"
#include "platform/keychain/SecretServiceKeychain.h"

namespace penwick {

namespace {

std::shared_ptr<TemplateModel> backendFor(const AIAssembly::Collaborators& c, Keychain* keychain,
                                          const std::shared_ptr<PromptTemplateLibrary>& library) {
    if (c.templateModel) {
        return c.templateModel;
    }
    return makeTemplateModel(AIBackendSettings::read(c.defaults, c.environment), c.mainThread,
                             keychain, library);
}

std::shared_ptr<TemplateModel> speechModelFor(const AIAssembly::Collaborators& c,
                                              Keychain* keychain) {
    if (c.templateModel) {
        return c.speechModel;
    }
    return makeSpeechToTextModel(AIBackendSettings::read(c.defaults, c.environment), c.mainThread,
                                 keychain);
}

} // namespace

AIAssembly::AIAssembly(const Collaborators& c)
    : defaults(c.defaults), mainThread(c.mainThread), environment(c.environment),
      fixedBackend(c.templateModel != nullptr),
      promptTemplates(c.promptTemplates ? c.promptTemplates : PromptTemplateLibrary::standard()),
      ownKeychain(c.keychain ? nullptr : std::make_unique<SecretServiceKeychain>()),
      keychain(c.keychain ? c.keychain : ownKeychain.get()),
      remoteConfig(c.remoteConfig ? c.remoteConfig : std::make_shared<BuiltInRemoteConfig>()),
      configManager(std::make_unique<AIRemoteConfigManager>(remoteConfig, c.mainThread)),
      service(std::make_unique<AIService>(AIService::Collaborators{
          *configManager, backendFor(c, keychain, promptTemplates), c.defaults, c.mainThread,
          c.clock, c.normalizeAudio, speechModelFor(c, keychain)})) {}

AIAssembly::~AIAssembly() = default;

void AIAssembly::start() const {
    spawn([manager = configManager.get()]() { return manager->configure(); });
}

void AIAssembly::reloadBackend() const {
    if (fixedBackend) {
        return;
    }
    const AIBackendSettings settings = AIBackendSettings::read(defaults, environment);
    service->setTemplateModel(makeTemplateModel(settings, mainThread, keychain, promptTemplates));
    service->setSpeechModel(makeSpeechToTextModel(settings, mainThread, keychain));
}

} // namespace penwick
