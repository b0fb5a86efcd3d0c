#pragma once

#include <QPointer>
#include <QProperty>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace penwick {

class PWToggle;
class SettingsManager;
class UpdaterManager;

// The About tab: the program's icon, name, version and build; "Check Now", which asks the
// update source at once and shows what it answers under the row; "Automatic Updates" while the
// update source has a feed of its own (not when the system's package manager updates Penwick);
// and the web site, privacy policy and terms, which are left out when no web host is set.
class SettingsAboutPage final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        UpdaterManager* updater = nullptr;   // none: the update rows are left out
        SettingsManager* settings = nullptr; // its analytics service may be unset
        QString webHost;                     // empty: no link rows
        // Opens an address in the default browser.
        std::function<void(const QUrl&)> openUrl;
    };

    explicit SettingsAboutPage(Dependencies dependencies, QWidget* parent = nullptr);
    ~SettingsAboutPage() override;

    // "Version 2.4.1 (Build 87)", with "1.0" and "1" for a part this build does not know.
    static QString versionLine();
    // The host the build was configured with.
    static QString configuredWebHost();

private:
    void track(const class AnalyticsEvent& event);
    QWidget* linkRow(const QString& title, const QString& subtitle, const QUrl& url);

    Dependencies m_dependencies;
    QPointer<UpdaterManager> m_updater;
    QLabel* m_notice = nullptr;
    QProperty<bool> m_automatic;
    QPropertyNotifier m_automaticWatch;
    bool m_syncing = false;
};

} // namespace penwick
