#include "logging/AppVersion.h"

#include "PenwickVersion.h"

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

QString distributionChannel() {
    return QStringLiteral(PENWICK_DISTRIBUTION_CHANNEL);
}

QString systemVersion() {
    return QSysInfo::prettyProductName();
}

} // namespace SystemFacts

QString operatingSystemDescription() {
    return QSysInfo::prettyProductName() + QStringLiteral(", kernel ") + QSysInfo::kernelVersion();
}

} // namespace penwick
