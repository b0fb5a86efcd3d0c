#pragma once

#include "foundation/UserDefaults.h"
#include "logging/AnalyticsService.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <compare>
#include <functional>
#include <optional>
#include <vector>

namespace penwick {

// A release as major and minor numbers; compared majors first.
struct WhatsNewVersion {
    int major = 0;
    int minor = 0;

    auto operator<=>(const WhatsNewVersion&) const = default;
    // "2.4"
    QString text() const;
};

// One release's What's New content. The main window builds the pages; the service never does.
struct WhatsNewEntry {
    WhatsNewVersion version;
    std::function<std::vector<QString>()> pages;
};

// Decides whether the main window presents its What's New content, once per entry version, and
// brings it back from the Help menu. Only the first entry, the current release, is consulted.
class WhatsNewService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shouldShowWhatsNew READ shouldShowWhatsNew NOTIFY shouldShowWhatsNewChanged)
public:
    static constexpr const char* kHasLaunchedBeforeKey = "whatsNewHasLaunchedBefore";
    static constexpr const char* kLastSeenVersionKey = "whatsNewLastSeenVersion";

    // The release's entries: none at present, so nothing is offered.
    static const std::vector<WhatsNewEntry>& builtInEntries();

    explicit WhatsNewService(UserDefaults& defaults,
                             std::optional<QString> bundleVersion = currentBundleVersion(),
                             std::vector<WhatsNewEntry> entries = builtInEntries(),
                             QObject* parent = nullptr);

    void setAnalyticsService(AnalyticsService* service) { m_analytics = service; }
    AnalyticsService* analyticsService() const { return m_analytics; }

    bool shouldShowWhatsNew() const { return m_shouldShow; }
    const std::vector<WhatsNewEntry>& entries() const { return m_entries; }

    void checkOnLaunch();
    void showFromMenu();
    void markAsSeen();

    std::optional<WhatsNewVersion> currentAppVersion() const;
    // The first two numbers among the dot-separated pieces that parse; "2.4.1" gives 2.4,
    // "1.beta.3" gives 1.3, "3" and "2.0b1" give none.
    static std::optional<WhatsNewVersion> parseVersion(const QString& text);
    static std::optional<QString> currentBundleVersion();

Q_SIGNALS:
    void shouldShowWhatsNewChanged();

private:
    void setShouldShow(bool value);
    void trackViewed(const QString& source);

    UserDefaults& m_defaults;
    std::optional<QString> m_bundleVersion;
    std::vector<WhatsNewEntry> m_entries;
    QPointer<AnalyticsService> m_analytics;
    bool m_shouldShow = false;
};

} // namespace penwick
