#include "updater/UpdaterManager.h"

#include "logging/Log.h"

#include "PenwickVersion.h"

namespace penwick {

namespace {

QString feedText(const UpdaterBackend& backend) {
    const auto url = backend.feedURL();
    return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("none");
}

// "2026-01-05 09:00:00 +0000"
QString lastCheckText(const UpdaterBackend& backend) {
    const auto date = backend.lastUpdateCheckDate();
    if (!date || !date->isValid()) {
        return QStringLiteral("never");
    }
    return date->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

Log::Metadata itemMetadata(const UpdateItem& item) {
    return {{QStringLiteral("version"), item.displayVersion},
            {QStringLiteral("build"), item.version}};
}

} // namespace

AppVersionInfo AppVersionInfo::current() {
    return {QString::fromLatin1(kVersion), QString::fromLatin1(kBuild)};
}

UpdaterDelegate::UpdaterDelegate(const UpdaterBackend& backend, AppVersionInfo version)
    : m_backend(backend), m_version(std::move(version)) {}

void UpdaterDelegate::didFindValidUpdate(const UpdateItem& item) {
    Log::info(
        Log::Category::app, QStringLiteral("Update available"),
        {{QStringLiteral("newVersion"), item.displayVersion},
         {QStringLiteral("newBuild"), item.version},
         {QStringLiteral("currentVersion"), m_version.shortVersion.value_or(QStringLiteral("?"))},
         {QStringLiteral("currentBuild"), m_version.buildNumber.value_or(QStringLiteral("?"))},
         {QStringLiteral("infoURL"),
          item.infoURL ? item.infoURL->toString(QUrl::FullyEncoded) : QStringLiteral("none")}});
}

void UpdaterDelegate::didNotFindUpdate() {
    Log::info(
        Log::Category::app, QStringLiteral("No update found"),
        {{QStringLiteral("currentVersion"), m_version.shortVersion.value_or(QStringLiteral("?"))},
         {QStringLiteral("currentBuild"), m_version.buildNumber.value_or(QStringLiteral("?"))},
         {QStringLiteral("feedURL"), feedText(m_backend)},
         {QStringLiteral("lastCheck"), lastCheckText(m_backend)}});
}

void UpdaterDelegate::didAbort(const std::exception& error) {
    const LogError logError(error);
    Log::error(Log::Category::app, QStringLiteral("Update check aborted"), logError,
               {{QStringLiteral("feedURL"), feedText(m_backend)},
                {QStringLiteral("error"), logError.description()}});
}

void UpdaterDelegate::didFinishLoadingFeed(const std::vector<UpdateItem>& items) {
    const bool empty = items.empty();
    Log::info(
        Log::Category::app, QStringLiteral("Appcast loaded"),
        {{QStringLiteral("itemCount"), QString::number(items.size())},
         {QStringLiteral("latestVersion"),
          empty ? QStringLiteral("none") : items.front().displayVersion},
         {QStringLiteral("latestBuild"), empty ? QStringLiteral("none") : items.front().version}});
}

void UpdaterDelegate::willDownloadUpdate(const UpdateItem& item) {
    Log::info(Log::Category::app, QStringLiteral("Downloading update"), itemMetadata(item));
}

void UpdaterDelegate::didFailToDownloadUpdate(const UpdateItem& item, const std::exception& error) {
    const LogError logError(error);
    Log::Metadata metadata = itemMetadata(item);
    metadata.insert(QStringLiteral("error"), logError.description());
    Log::error(Log::Category::app, QStringLiteral("Failed to download update"), logError, metadata);
}

void UpdaterDelegate::willInstallUpdate(const UpdateItem& item) {
    Log::info(Log::Category::app, QStringLiteral("Will install update"), itemMetadata(item));
}

UpdaterManager::UpdaterManager(std::unique_ptr<UpdaterBackend> backend, AppVersionInfo version,
                               QObject* parent)
    : QObject(parent), m_backend(std::move(backend)) {
    m_delegate = std::make_unique<UpdaterDelegate>(*m_backend, version);
    m_backend->start(m_delegate.get());

    m_canCheckForUpdates = m_backend->canCheckForUpdates();
    setAutomaticallyChecksForUpdates(m_backend->automaticallyChecksForUpdates());
    setAutomaticallyDownloadsUpdates(m_backend->automaticallyDownloadsUpdates());

    Log::info(Log::Category::app, QStringLiteral("UpdaterManager initialized"),
              {{QStringLiteral("feedURL"), feedText(*m_backend)},
               {QStringLiteral("appVersion"), version.shortVersion.value_or(QStringLiteral("?"))},
               {QStringLiteral("buildNumber"), version.buildNumber.value_or(QStringLiteral("?"))},
               {QStringLiteral("automaticallyChecks"),
                booleanText(m_backend->automaticallyChecksForUpdates())},
               {QStringLiteral("automaticallyDownloads"),
                booleanText(m_backend->automaticallyDownloadsUpdates())},
               {QStringLiteral("lastCheck"), lastCheckText(*m_backend)}});

    // The manager is the context object: a delivery after it is gone does nothing, and one from
    // another thread is queued to the manager's (main) thread.
    connect(m_backend.get(), &UpdaterBackend::canCheckForUpdatesChanged, this,
            [this](bool value) { m_canCheckForUpdates = value; });
    connect(m_backend.get(), &UpdaterBackend::automaticallyChecksForUpdatesChanged, this,
            [this](bool value) { setAutomaticallyChecksForUpdates(value); });
    connect(m_backend.get(), &UpdaterBackend::automaticallyDownloadsUpdatesChanged, this,
            [this](bool value) { setAutomaticallyDownloadsUpdates(value); });
    connect(m_backend.get(), &UpdaterBackend::userNotice, this, &UpdaterManager::userNotice);
}

UpdaterManager::~UpdaterManager() {
    // The backend may still call its callbacks while it stops; drop it before the delegate.
    m_backend->disconnect(this);
    m_backend.reset();
}

void UpdaterManager::setAutomaticallyChecksForUpdates(bool value) {
    if (value == m_automaticallyChecks) {
        return;
    }
    m_automaticallyChecks = value;
    Q_EMIT automaticallyChecksForUpdatesChanged();
    m_backend->setAutomaticallyChecksForUpdates(value);
    Log::info(Log::Category::app,
              QStringLiteral("Automatic update checks set to ") + booleanText(value));
}

void UpdaterManager::setAutomaticallyDownloadsUpdates(bool value) {
    if (value == m_automaticallyDownloads) {
        return;
    }
    m_automaticallyDownloads = value;
    Q_EMIT automaticallyDownloadsUpdatesChanged();
    m_backend->setAutomaticallyDownloadsUpdates(value);
    Log::info(Log::Category::app,
              QStringLiteral("Automatic update downloads set to ") + booleanText(value));
}

void UpdaterManager::checkForUpdates() {
    Log::info(Log::Category::app, QStringLiteral("User-initiated update check"),
              {{QStringLiteral("feedURL"), feedText(*m_backend)}});
    m_backend->checkForUpdates();
}

} // namespace penwick
