#include "settings/WhatsNewService.h"

#include "logging/AnalyticsService.h"
#include "logging/Log.h"

#include "PenwickVersion.h"

namespace penwick {

QString WhatsNewVersion::text() const {
    return QString::number(major) + u'.' + QString::number(minor);
}

const std::vector<WhatsNewEntry>& WhatsNewService::builtInEntries() {
    static const std::vector<WhatsNewEntry> entries;
    return entries;
}

std::optional<QString> WhatsNewService::currentBundleVersion() {
    return QString::fromLatin1(kVersion);
}

WhatsNewService::WhatsNewService(UserDefaults& defaults, std::optional<QString> bundleVersion,
                                 std::vector<WhatsNewEntry> entries, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_bundleVersion(std::move(bundleVersion)),
      m_entries(std::move(entries)) {}

std::optional<WhatsNewVersion> WhatsNewService::parseVersion(const QString& text) {
    std::vector<int> numbers;
    for (const QString& piece : text.split(u'.', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = piece.toInt(&ok, 10);
        if (ok && piece.trimmed() == piece) {
            numbers.push_back(n);
        }
    }
    if (numbers.size() < 2) {
        return std::nullopt;
    }
    return WhatsNewVersion{numbers[0], numbers[1]};
}

std::optional<WhatsNewVersion> WhatsNewService::currentAppVersion() const {
    return m_bundleVersion ? parseVersion(*m_bundleVersion) : std::nullopt;
}

void WhatsNewService::setShouldShow(bool value) {
    if (value == m_shouldShow) {
        return;
    }
    m_shouldShow = value;
    Q_EMIT shouldShowWhatsNewChanged();
}

void WhatsNewService::trackViewed(const QString& source) {
    if (m_analytics) {
        m_analytics->track(analytics::whatsNewViewed{m_entries.front().version.text(), source});
    }
}

void WhatsNewService::checkOnLaunch() {
    const auto current = currentAppVersion();
    m_defaults.setValue(QString::fromLatin1(kHasLaunchedBeforeKey), true);
    if (m_entries.empty() || !current) {
        Log::debug(Log::Category::ui,
                   QStringLiteral("What's New: no entry or version unavailable"));
        return;
    }
    const WhatsNewVersion entry = m_entries.front().version;
    if (*current < entry) {
        Log::debug(Log::Category::ui,
                   QStringLiteral("What's New: current version below entry version"));
        return;
    }
    const auto stored = m_defaults.stringValue(QString::fromLatin1(kLastSeenVersionKey));
    if (stored) {
        const auto lastSeen = parseVersion(*stored);
        if (lastSeen && !(*lastSeen < entry)) {
            Log::debug(
                Log::Category::ui, QStringLiteral("What's New: already seen"),
                {{QStringLiteral("lastSeen"), *stored}, {QStringLiteral("entry"), entry.text()}});
            return;
        }
    }
    setShouldShow(true);
    trackViewed(QStringLiteral("launch"));
    Log::info(Log::Category::ui, QStringLiteral("What's New: showing for version"),
              {{QStringLiteral("version"), entry.text()}});
}

void WhatsNewService::showFromMenu() {
    if (m_entries.empty()) {
        Log::debug(Log::Category::ui,
                   QStringLiteral("What's New: showFromMenu ignored, no entries"));
        return;
    }
    setShouldShow(true);
    trackViewed(QStringLiteral("menu"));
    Log::info(Log::Category::ui, QStringLiteral("What's New: re-opened from Help menu"));
}

void WhatsNewService::markAsSeen() {
    setShouldShow(false);
    if (m_entries.empty()) {
        return;
    }
    const QString version = m_entries.front().version.text();
    m_defaults.setValue(QString::fromLatin1(kLastSeenVersionKey), version);
    Log::info(Log::Category::ui, QStringLiteral("What's New: marked as seen"),
              {{QStringLiteral("version"), version}});
}

} // namespace penwick
