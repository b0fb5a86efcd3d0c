#pragma once

#include "accounts/AccountsAssembly.h"
#include "ai/AIAssembly.h"
#include "app/Deferred.h"
#include "app/DeferredTranslationEngine.h"
#include "crossapp/CrossApplicationPlatform.h"
#include "expansion/ExpansionAssembly.h"
#include "logging/LoggingAssembly.h"
#include "model/WorkspaceAssembly.h"
#include "organizations/OrganizationsAssembly.h"
#include "platform/cloud/CloudBackendFactory.h"
#include "settings/SettingsAssembly.h"
#include "styles/StylesAssembly.h"
#include "templates/TemplatesAssembly.h"
#include "translation/TranslationAssembly.h"
#include "voice/VoiceAssembly.h"

#include <QProcessEnvironment>

#include <memory>

namespace penwick {

class Clock;
struct DictationAssembly;
struct RetrievalAssembly;
class Keychain;
class NetworkMonitor;
class NetworkPathSource;
class NotificationCenter;
class RichTextCodec;
class Scheduler;
class UpdaterBackend;
class UpdaterManager;
class UserDefaults;

// What every service of the app ultimately runs on. The app takes the process's own; tests give
// theirs.
struct AppEnvironment {
    UserDefaults& defaults;
    Clock& clock;
    Scheduler& mainThread;
    // Where the power-user overrides (PENWICK_AI_* and the like) are read; none unless given.
    QProcessEnvironment processEnvironment = {};
    // Runs under the test runner (PENWICK_TEST in the environment): the first appearance and the
    // root view's change observers do nothing, and the sync service is not linked to sign-in.
    bool underTestHarness = false;
    // Where the services post and observe the program's notifications; the default centre when
    // none is given.
    NotificationCenter* notifications = nullptr;

    // The standard user defaults, the system clock, the main thread's scheduler and the process
    // environment: the one place of the program that reaches them.
    static AppEnvironment process();
    static bool processRunsUnderTestHarness();
};

// The outside things the services are built over: the hosted backends (the embedded ones by
// default), the keychain, the session's cross-application seams, the library file and the update
// source. The app opens the process's own; tests pass in-memory ones.
struct AppBackends {
    CloudBackends cloud;
    std::unique_ptr<Keychain> keychain;
    CrossApplicationPlatform crossApplication;
    OpenedStore library;
    std::unique_ptr<UpdaterBackend> updater;
    // Reports the network path; none in tests, where the monitors assume a connection.
    std::shared_ptr<NetworkPathSource> networkPath;
    // The user chose to quit when told that the library could not be opened.
    bool quitAtStart = false;

    // The files under $XDG_DATA_HOME/Penwick, the Secret Service keychain, the display's seams.
    static AppBackends process(const AppEnvironment& environment);
    // Everything in memory; nothing is read or written outside the process.
    static AppBackends inMemory(const AppEnvironment& environment);

    AppBackends();
    ~AppBackends();
    AppBackends(AppBackends&&) noexcept;
    AppBackends& operator=(AppBackends&&) noexcept;
};

// Analytics, crash reporting, the settings manager, the activation and daily activity trackers
// and "What's New". The two tool coordinators of the main window join here with the helper panel.
struct AnalyticsContainer {
    explicit AnalyticsContainer(const AppEnvironment& environment);

    const LoggingAssembly telemetry;
    const SettingsAssembly settings;
};

// The services that reach the desktop: updates, paste, global hotkeys, text capture and snippet
// expansion, the network monitor. Wiring points: lesson progress (Learn) and the accessibility
// permission manager join here when their subsystems land.
struct PlatformContainer {
    PlatformContainer(const AppEnvironment& environment, AppBackends& backends,
                      const RichTextCodec& codec, NotificationCenter& notifications,
                      const AnalyticsContainer& analytics);
    ~PlatformContainer();

    const std::unique_ptr<UpdaterManager> updater;
    ExpansionServices expansion;
    // The network monitor of the screens, started at first appearance. The sync service has its
    // own.
    const std::unique_ptr<NetworkMonitor> networkMonitor;
};

// The signed-in account and the services over the document database: keychain, gateway,
// encryption, audit log, organizations, invitations and key recovery come first (the accounts
// services seal their key backups with its encryption), then authentication and sync.
struct AuthContainer {
    AuthContainer(const AppEnvironment& environment, AppBackends& backends);

    const OrganizationsAssembly organizations;
    const AccountsAssembly accounts;
};

// On-device translation of template bodies, the AI service with its remote configuration, and
// the voice services over it (the recorder, the upload normalisation, which the AI service's
// styled transcription uses too, and the transcription), and the embedding and retrieval services
// over the on-device embedder, which Reply to This and dictation's Reply and Styled modes ask.
// The voice services are built on first use: only dictation records. So is the translation
// engine, which looks its language data up on disk.
struct AIContainer {
    AIContainer(const AppEnvironment& environment, AppBackends& backends);
    ~AIContainer();

    const std::shared_ptr<DeferredTranslationEngine> translationEngine;
    const TranslationAssembly translation;
    const std::shared_ptr<AudioUploadNormalization> uploadNormalization;
    const AIAssembly ai;
    const Deferred<VoiceAssembly> voice;
    const std::unique_ptr<RetrievalAssembly> retrieval;
};

// The app's service containers, the one composition root: each subsystem's services are built
// here through that subsystem's assembly, from the environment and from each other, and nowhere
// else, in this order: analytics, platform, authentication (with the infrastructure it stands on),
// AI, then the template library, the writing styles and the workspace manager, which opens and
// seeds the library.
// Building starts nothing and sends nothing; the first appearance of the main window connects and
// starts what must run. What no screen needs before the main window's first frame (dictation with
// its recorder, the clean-up of what an earlier run left on disk) is built or run later: by the
// start-up warm-up the shell schedules once the window shows, or by its first use.
class AppServices {
public:
    AppServices(const AppEnvironment& environment, AppBackends backends);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    const AppEnvironment environment;
    AppBackends backends;
    const std::unique_ptr<RichTextCodec> codec;
    NotificationCenter& notifications;

    AnalyticsContainer analytics;
    PlatformContainer platform;
    AuthContainer auth;
    AIContainer ai;
    TemplatesAssembly templates;
    // The writing styles: each workspace's StyleStore comes from its factory, through the
    // workspace manager, which seeds the default styles at start.
    StylesAssembly styles;
    const WorkspaceAssembly workspace;
    // Quick dictation with its activation key, and voice mode.
    const Deferred<DictationAssembly> dictation;

    // Removes the recordings and chunks that a killed or crashed Penwick left behind (never those
    // of one that still runs): a scan of the disk, so it runs after the first frame.
    void removeLeftovers();
    // Builds ahead what is built on first use, so that the first use is quick.
    void warmUp();

    // Named wiring points of per-user services whose subsystems have not landed: the shell starts
    // each at sign-in and stops it at sign-out and quit once it is handed in to the reactions
    // (PenwickApp::PerUserServices): the helper panel coordinator (helper). Key-tap dictation and
    // the embedding indexers are handed in by the shell (DictationShellWiring,
    // RetrievalShellWiring).
};

} // namespace penwick
