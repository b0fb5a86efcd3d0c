#include "logging/AppVersion.h"

#include "PenwickVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace penwick {

namespace {
QString partOrUnknown(const std::optional<QString>& part) {
    return part && !part->isEmpty() ? *part : QStringLiteral("unknown");
}
} // namespace

QString AppVersion::display() const {
    return partOrUnknown(shortVersion) + QStringLiteral(" (") + partOrUnknown(build) +
           QLatin1Char(')');
}

AppVersion AppVersion::current() {
    return AppVersion{QString::fromLatin1(kVersion), QString::fromLatin1(kBuild)};
}

#ifndef PENWICK_DISTRIBUTION_CHANNEL
#define PENWICK_DISTRIBUTION_CHANNEL "source"
#endif

namespace SystemFacts {

QString deviceType() {
    return QStringLiteral("Linux");
}

QString distributionChannelOf(const QString& executable) {
    const QString marker =
        QFileInfo(executable).absoluteDir().filePath(QStringLiteral("distribution-channel"));
    QFile file(marker);
    if (file.open(QIODevice::ReadOnly)) {
        // A word, as the dashboards group by it; anything else is not the package's file.
        const QString channel = QString::fromUtf8(file.read(64)).trimmed();
        static const QRegularExpression word(QStringLiteral("^[a-z][a-z0-9-]*$"));
        if (word.match(channel).hasMatch())
            return channel;
    }
    return QStringLiteral(PENWICK_DISTRIBUTION_CHANNEL);
}

QString distributionChannel() {
    static const QString channel =
        distributionChannelOf(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    return channel;
}

QString systemVersion() {
    return QSysInfo::prettyProductName();
}

} // namespace SystemFacts

QString operatingSystemDescription() {
    return QSysInfo::prettyProductName() + QStringLiteral(", kernel ") + QSysInfo::kernelVersion();
}

} // namespace penwick
