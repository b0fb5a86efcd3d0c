#pragma once

#include "logging/Log.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace penwick {

// The crash reporter as the program uses it. Every crash-reporting call in the program goes
// through this narrow view, so any reporter (the local one, a remote one, a test double) fits.
class CrashlyticsProtocol {
public:
    virtual ~CrashlyticsProtocol() = default;

    // Turns automatic collection and sending of reports on or off.
    virtual void setCrashlyticsCollectionEnabled(bool enabled) = 0;
    // The user id attached to later reports; nothing (or empty) clears it.
    virtual void setUserID(const std::optional<QString>& userId) = 0;
    // One custom key attached to later reports; nothing removes the key.
    virtual void setCustomValue(const std::optional<QVariant>& value, const QString& key) = 0;
    // Appends one line to the log sent with the next report.
    virtual void log(const QString& line) = 0;
    // Records a non-fatal report.
    virtual void record(const LogError& error) = 0;
};

} // namespace penwick
