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

} // namespace penwick
