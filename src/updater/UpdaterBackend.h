#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace penwick {

// One available release as an update source describes it.
struct UpdateItem {
    QString displayVersion;
    QString version;
    std::optional<QUrl> infoURL;
};

// What the update source reports during an update cycle. The front end only logs these.
class UpdaterCallbacks {
public:
    virtual ~UpdaterCallbacks() = default;
    virtual void didFindValidUpdate(const UpdateItem& item) = 0;
    virtual void didNotFindUpdate() = 0;
    virtual void didAbort(const std::exception& error) = 0;
    virtual void didFinishLoadingFeed(const std::vector<UpdateItem>& items) = 0;
    virtual void willDownloadUpdate(const UpdateItem& item) = 0;
    virtual void didFailToDownloadUpdate(const UpdateItem& item, const std::exception& error) = 0;
    virtual void willInstallUpdate(const UpdateItem& item) = 0;
};

// The source of program updates: it finds, fetches and installs new versions, or says that
// something else does. Its three settings are observable; the change signals may come from any
// thread.
class UpdaterBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start(UpdaterCallbacks* callbacks) = 0;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool value) = 0;
    virtual std::optional<QUrl> feedURL() const = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;

    // A check the user asked for.
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool value);
    void automaticallyChecksForUpdatesChanged(bool value);
    void automaticallyDownloadsUpdatesChanged(bool value);
    // A sentence for the user about the outcome of a check they asked for.
    void userNotice(const QString& message);
};

} // namespace penwick
