#pragma once

#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "updater/UpdaterBackend.h"

namespace penwick {

// On Linux the program is installed and updated by the system's package manager, so this source
// never looks for, downloads or runs anything: a check only tells the user where updates come
// from. Its two settings are kept in the user defaults so the About tab's switch stays as chosen.
class SystemPackageUpdater final : public UpdaterBackend {
    Q_OBJECT
public:
    static constexpr const char* kAutomaticChecksKey = "updaterAutomaticallyChecks";
    static constexpr const char* kAutomaticDownloadsKey = "updaterAutomaticallyDownloads";
    static constexpr const char* kLastCheckKey = "updaterLastCheckDate";

    explicit SystemPackageUpdater(UserDefaults& defaults, const Clock& clock,
                                  QObject* parent = nullptr);

    void start(UpdaterCallbacks* callbacks) override;
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool value) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool value) override;
    std::optional<QUrl> feedURL() const override { return std::nullopt; }
    std::optional<QDateTime> lastUpdateCheckDate() const override;
    void checkForUpdates() override;

    static QString managedBySystemMessage();

private:
    UserDefaults& m_defaults;
    const Clock& m_clock;
};

} // namespace penwick
