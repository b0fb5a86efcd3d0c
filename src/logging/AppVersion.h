#pragma once

#include <QString>

#include <optional>

namespace penwick {

// The program's version as reports and exports label it: "2.4.1 (87)".
struct AppVersion {
    std::optional<QString> shortVersion;
    std::optional<QString> build;

    // Either part reads "unknown" when it is missing or empty.
    QString display() const;
    // The version this binary was built as.
    static AppVersion current();
};

// The operating system as reports and exports label it: the distribution's name and the kernel.
QString operatingSystemDescription();

// What analytics and crash reports say about the machine and the build, in Linux's own terms.
// The keys that carry them keep the names the dashboards read ("device_type", "macos_version",
// "distribution", "distribution_channel"); only their values are Linux facts.
namespace SystemFacts {
// "Linux".
QString deviceType();
// How this build reached the user: what the file "distribution-channel" beside the program says
// (the Debian package holds one with "deb" in libexec/penwick), else the build
// setting PENWICK_DISTRIBUTION_CHANNEL ("source" for a build from the source tree). The same binary
// is run from the build tree and packaged, so the build alone cannot tell.
QString distributionChannel();
// The same for the program at `executable`.
QString distributionChannelOf(const QString& executable);
// The distribution and its version as /etc/os-release names them: "Debian GNU/Linux 12
// (bookworm)"; the kernel's name and version where the system has no os-release.
QString systemVersion();
} // namespace SystemFacts

} // namespace penwick
