#pragma once

#include "updater/UpdaterBackend.h"

#include <QObject>
#include <QProperty>

#include <memory>

namespace penwick {

// The version of the running program as its packaging describes it; either part may be unknown.
struct AppVersionInfo {
    std::optional<QString> shortVersion;
    std::optional<QString> buildNumber;
    // The values this build was made with.
    static AppVersionInfo current();
};

// Writes every step of an update cycle to the log; it holds no state.
class UpdaterDelegate final : public UpdaterCallbacks {
public:
    UpdaterDelegate(const UpdaterBackend& backend, AppVersionInfo version);

    void didFindValidUpdate(const UpdateItem& item) override;
    void didNotFindUpdate() override;
    void didAbort(const std::exception& error) override;
    void didFinishLoadingFeed(const std::vector<UpdateItem>& items) override;
    void willDownloadUpdate(const UpdateItem& item) override;
    void didFailToDownloadUpdate(const UpdateItem& item, const std::exception& error) override;
    void willInstallUpdate(const UpdateItem& item) override;

private:
    const UpdaterBackend& m_backend;
    AppVersionInfo m_version;
};

// The front end of program updates: starts the update source, mirrors its settings for the
// user interface and runs the user's "Check for Updates...".
class UpdaterManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged
                   BINDABLE bindableCanCheckForUpdates)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool automaticallyDownloadsUpdates READ automaticallyDownloadsUpdates WRITE
                   setAutomaticallyDownloadsUpdates NOTIFY automaticallyDownloadsUpdatesChanged)
public:
    explicit UpdaterManager(std::unique_ptr<UpdaterBackend> backend,
                            AppVersionInfo version = AppVersionInfo::current(),
                            QObject* parent = nullptr);
    ~UpdaterManager() override;

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    QBindable<bool> bindableCanCheckForUpdates() { return &m_canCheckForUpdates; }
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecks; }
    void setAutomaticallyChecksForUpdates(bool value);
    bool automaticallyDownloadsUpdates() const { return m_automaticallyDownloads; }
    void setAutomaticallyDownloadsUpdates(bool value);

    void checkForUpdates();

    UpdaterBackend& backend() { return *m_backend; }

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void automaticallyDownloadsUpdatesChanged();
    // A sentence for the user from the update source (for example where updates come from).
    void userNotice(const QString& message);

private:
    std::unique_ptr<UpdaterBackend> m_backend;
    std::unique_ptr<UpdaterDelegate> m_delegate;
    bool m_automaticallyChecks = false;
    bool m_automaticallyDownloads = false;
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(UpdaterManager, bool, m_canCheckForUpdates, false,
                                         &UpdaterManager::canCheckForUpdatesChanged)
};

} // namespace penwick
