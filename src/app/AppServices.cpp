#include "app/AppServices.h"

#include "app/DictationWiring.h"
#include "app/LibraryOpening.h"
#include "app/RetrievalWiring.h"

#include "accounts/NetworkMonitor.h"
#include "ai/RetrievalAssembly.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/SnippetService.h"
#include "expansion/SnippetStore.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "organizations/EncryptionService.h"
#include "platform/cloud/ServiceReachabilityPathSource.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/network/QtNetworkPathSource.h"
#include "platform/store/ModelContainer.h"
#include "settings/SettingsManager.h"
#include "translation/BackgroundTranslationBroker.h"
#include "ui/account/LocalIdentityDialog.h"
#include "updater/SystemPackageUpdater.h"
#include "updater/UpdaterManager.h"
#include "voice/AudioUploadNormalization.h"
#include "voice/MicrophonePermissionService.h"
#include "voice/PrivateFolder.h"
#include "voice/VoiceAssembly.h"
#include "voice/dictation/ChunkFolder.h"
#include "voice/dictation/DictationAssembly.h"

#include <QApplication>
#include <QPointer>

namespace penwick {

AppEnvironment AppEnvironment::process() {
    return {UserDefaults::standard(), SystemClock::instance(), QtScheduler::main(),
            QProcessEnvironment::systemEnvironment(), processRunsUnderTestHarness()};
}

bool AppEnvironment::processRunsUnderTestHarness() {
    return qEnvironmentVariableIsSet("PENWICK_TEST");
}

AppBackends::AppBackends() = default;
AppBackends::~AppBackends() = default;
AppBackends::AppBackends(AppBackends&&) noexcept = default;
AppBackends& AppBackends::operator=(AppBackends&&) noexcept = default;

AppBackends AppBackends::process(const AppEnvironment& environment) {
    AppBackends backends;
    // The library's file and (when the embedded backends are the ones used) the cloud's open on
    // threads of their own while the session's seams are made here.
    LibraryOpening::Ahead libraryAhead(WorkspaceManager::storeFilePath());
    const CloudSettings cloudSettings = CloudSettings::read(environment.defaults);
    std::optional<EmbeddedCloud::Ahead> cloudAhead;
    if (!cloudSettings.remote || cloudSettings.problem())
        cloudAhead.emplace(EmbeddedCloud::Paths::standard());
    backends.keychain = std::make_unique<SecretServiceKeychain>();
    // The embedded backends' Google step asks which local identity to sign in as, over the
    // window that asked.
    auto chooser = [] {
        return chooseLocalIdentity(QPointer<QWidget>(QApplication::activeWindow()));
    };
    backends.crossApplication =
        CrossApplicationPlatform::create(DisplaySession::current(), environment.mainThread);
    CloudBackends::Environment cloud{environment.mainThread, environment.clock, *backends.keychain,
                                     chooser};
    cloud.embeddedAhead = cloudAhead ? &*cloudAhead : nullptr;
    backends.cloud = CloudBackends::open(cloudSettings, cloud);
    if (backends.cloud.keptInMemory) {
        Log::fault(Log::Category::app,
                   QStringLiteral("Cloud files could not be opened — nothing of this run is kept"));
    }
    LibraryOpening library =
        LibraryOpening::open(libraryAhead, askAboutLibraryProblem,
                             [&environment] { return environment.clock.currentDateTime(); });
    backends.library = std::move(library.store);
    backends.quitAtStart = library.quitRequested;
    backends.updater =
        std::make_unique<SystemPackageUpdater>(environment.defaults, environment.clock);
    backends.networkPath = std::make_shared<QtNetworkPathSource>();
    if (backends.cloud.remoteDocuments) {
        // A team's service that cannot be reached shows as offline, as the machine's network does.
        backends.networkPath = std::make_shared<ServiceReachabilityPathSource>(
            backends.networkPath, *backends.cloud.remoteDocuments);
    }
    return backends;
}

AppBackends AppBackends::inMemory(const AppEnvironment& environment) {
    AppBackends backends;
    EmbeddedCloud::Paths paths;
    paths.auth.databasePath.clear();
    paths.auth.passwordIterations = 1000;
    EmbeddedCloud embedded =
        EmbeddedCloud::open(environment.mainThread, environment.clock, {}, paths);
    backends.cloud.auth = std::move(embedded.auth);
    backends.cloud.documents = std::move(embedded.documents);
    backends.cloud.google = std::move(embedded.google);
    backends.keychain = std::make_unique<InMemoryKeychain>();
    backends.crossApplication = CrossApplicationPlatform::inMemory();
    backends.library = {std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                         ModelConfiguration::inMemory()),
                        false};
    backends.updater =
        std::make_unique<SystemPackageUpdater>(environment.defaults, environment.clock);
    return backends;
}

AnalyticsContainer::AnalyticsContainer(const AppEnvironment& environment)
    : telemetry(
          LoggingAssembly::local(environment.mainThread, environment.clock, environment.defaults)),
      settings({environment.defaults, environment.clock, environment.mainThread}) {}

PlatformContainer::PlatformContainer(const AppEnvironment& environment, AppBackends& backends,
                                     const RichTextCodec& codec, NotificationCenter& notifications,
                                     const AnalyticsContainer& analytics)
    : updater(std::make_unique<UpdaterManager>(std::move(backends.updater))),
      expansion(makeExpansionServices(
          {backends.crossApplication, environment.defaults, environment.mainThread, codec,
           defaultHtmlConverters(), nullptr, nullptr, &notifications,
           analytics.settings.activation.get(), analytics.telemetry.analytics.get()})),
      networkMonitor(
          std::make_unique<NetworkMonitor>(backends.networkPath, environment.mainThread)) {}

PlatformContainer::~PlatformContainer() = default;

AuthContainer::AuthContainer(const AppEnvironment& environment, AppBackends& backends)
    : organizations({*backends.keychain, *backends.cloud.documents, environment.mainThread,
                     environment.clock}),
      accounts({*backends.cloud.auth, *backends.cloud.google, *backends.cloud.documents,
                *backends.keychain, environment.defaults, environment.mainThread,
                organizations.encryption.get(), backends.networkPath}) {}

AIContainer::AIContainer(const AppEnvironment& environment, AppBackends& backends)
    : translationEngine(std::make_shared<DeferredTranslationEngine>()),
      translation({environment.defaults, environment.mainThread, translationEngine}),
      uploadNormalization(VoiceAssembly::makeUploadNormalization(environment.mainThread)),
      ai({environment.defaults, environment.clock, environment.mainThread,
          environment.processEnvironment, backends.keychain.get(), nullptr, nullptr, nullptr,
          uploadNormalization->normalizer()}),
      voice([this, &mainThread = environment.mainThread] {
          return std::make_unique<VoiceAssembly>(
              VoiceAssembly::Collaborators{mainThread, *ai.service, uploadNormalization});
      }),
      retrieval(std::make_unique<RetrievalAssembly>(RetrievalAssembly::Collaborators{
          environment.mainThread, environment.clock, environment.defaults, translation.recognizer,
          translation.templateBodyTranslator.get()})) {}

AIContainer::~AIContainer() = default;

namespace {
// The template library's store factory, after it was told which keyword cache its stores keep in
// step: the snippet service's, so an edited template's keyword expands at once.
std::shared_ptr<WorkspaceStoreFactory>
storeFactoryKeepingSnippetsInStep(TemplatesAssembly& templates,
                                  const ExpansionServices& expansion) {
    if (expansion.snippetService) {
        templates.connect(expansion.snippetService->sharedStore());
    }
    return templates.storeFactory();
}
} // namespace

AppServices::AppServices(const AppEnvironment& env, AppBackends moved)
    : environment(env), backends(std::move(moved)),
      codec(std::make_unique<PlatformRichTextCodec>()),
      notifications(env.notifications ? *env.notifications : NotificationCenter::defaultCenter()),
      analytics(environment), platform(environment, backends, *codec, notifications, analytics),
      auth(environment, backends), ai(environment, backends),
      // The library's lists wait for the main window's first frame (AppShell).
      templates(environment.mainThread, environment.defaults, notifications,
                TemplatesAssembly::Lists::onFirstRead),
      styles(environment.mainThread, environment.defaults, notifications, ai.ai.service.get()),
      workspace(
          std::move(backends.library),
          styles.storeFactory(storeFactoryKeepingSnippetsInStep(templates, platform.expansion)),
          environment.defaults),
      dictation([this] {
          return makeDictation(environment, backends, platform, ai, analytics,
                               dictationComposeSources(*ai.retrieval, *workspace.manager));
      }) {
    analytics.settings.settings->setMicrophonePermissionFactory(
        MicrophonePermissionService::factory());
    // Google sign-in takes the client identifier of the backend it signs in to; without one it
    // stays unconfigured.
    if (const std::optional<QString> clientId = backends.cloud.auth->googleClientId()) {
        backends.cloud.google->setClientId(*clientId);
    }
    if (!environment.underTestHarness) {
        auth.accounts.linkSyncToAuth();
    }
}

AppServices::~AppServices() = default;

void AppServices::removeLeftovers() {
    PrivateFolder::removeStaleLeftovers();
    ChunkFolder().removeStaleChunks(environment.clock.currentDateTime().addDays(-1));
}

void AppServices::warmUp() {
    dictation.get();
    ai.translationEngine->load();
}

} // namespace penwick
