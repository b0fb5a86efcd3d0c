#include "updater/SystemPackageUpdater.h"

namespace penwick {

SystemPackageUpdater::SystemPackageUpdater(UserDefaults& defaults, const Clock& clock,
                                           QObject* parent)
    : UpdaterBackend(parent), m_defaults(defaults), m_clock(clock) {}

void SystemPackageUpdater::start(UpdaterCallbacks* /*callbacks*/) {
    // Nothing runs in the background: there is no feed to poll.
}

bool SystemPackageUpdater::automaticallyChecksForUpdates() const {
    return m_defaults.boolValue(QString::fromLatin1(kAutomaticChecksKey)).value_or(false);
}

void SystemPackageUpdater::setAutomaticallyChecksForUpdates(bool value) {
    if (value == automaticallyChecksForUpdates()) {
        return;
    }
    m_defaults.setValue(QString::fromLatin1(kAutomaticChecksKey), value);
    Q_EMIT automaticallyChecksForUpdatesChanged(value);
}

bool SystemPackageUpdater::automaticallyDownloadsUpdates() const {
    return m_defaults.boolValue(QString::fromLatin1(kAutomaticDownloadsKey)).value_or(false);
}

void SystemPackageUpdater::setAutomaticallyDownloadsUpdates(bool value) {
    if (value == automaticallyDownloadsUpdates()) {
        return;
    }
    m_defaults.setValue(QString::fromLatin1(kAutomaticDownloadsKey), value);
    Q_EMIT automaticallyDownloadsUpdatesChanged(value);
}

std::optional<QDateTime> SystemPackageUpdater::lastUpdateCheckDate() const {
    return m_defaults.dateValue(QString::fromLatin1(kLastCheckKey));
}

void SystemPackageUpdater::checkForUpdates() {
    m_defaults.setValue(QString::fromLatin1(kLastCheckKey), m_clock.currentDateTime());
    Q_EMIT userNotice(managedBySystemMessage());
}

QString SystemPackageUpdater::managedBySystemMessage() {
    return QObject::tr("Penwick is updated by your system's package manager. Use it to install "
                       "new versions.");
}

} // namespace penwick
