#include "ui/settings/SettingsAboutPage.h"

#include "kit/DesignTokens.h"
#include "kit/PWButtons.h"
#include "kit/PWToggle.h"
#include "logging/AnalyticsEvent.h"
#include "logging/AnalyticsService.h"
#include "logging/AppVersion.h"
#include "settings/SettingsManager.h"
#include "ui/settings/SettingsBlocks.h"
#include "updater/UpdaterManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#ifndef PENWICK_WEB_HOST
#define PENWICK_WEB_HOST ""
#endif

namespace penwick {

namespace {

QLabel* label(const QString& text, int size, QFont::Weight weight, const char* colour,
              QWidget* parent) {
    auto* out = new QLabel(text, parent);
    out->setFont(Tokens::font(size, weight));
    out->setWordWrap(true);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, QColor(QLatin1String(colour)));
    out->setPalette(palette);
    return out;
}

} // namespace

QString SettingsAboutPage::versionLine() {
    const AppVersion version = AppVersion::current();
    const auto part = [](const std::optional<QString>& value, const char* fallback) {
        return value && !value->isEmpty() ? *value : QString::fromLatin1(fallback);
    };
    return QStringLiteral("Version %1 (Build %2)")
        .arg(part(version.shortVersion, "1.0"), part(version.build, "1"));
}

QString SettingsAboutPage::configuredWebHost() {
    return QStringLiteral(PENWICK_WEB_HOST);
}

SettingsAboutPage::SettingsAboutPage(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), m_dependencies(std::move(dependencies)), m_updater(m_dependencies.updater) {
    setObjectName(QStringLiteral("settings_page_about"));
    if (!m_dependencies.openUrl) {
        m_dependencies.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 16, 40, 32);
    column->setSpacing(24);

    auto* header = new QVBoxLayout();
    header->setContentsMargins(0, 16, 0, 8);
    header->setSpacing(12);
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull()) {
        appIcon = QIcon(QStringLiteral(":/icons/penwick.svg")); // the program's own resource
    }
    if (!appIcon.isNull()) {
        auto* icon = new QLabel(this);
        icon->setPixmap(appIcon.pixmap(88, 88));
        icon->setFixedSize(88, 88);
        header->addWidget(icon, 0, Qt::AlignHCenter);
    }
    auto* name = label(QStringLiteral("Penwick"), 20, QFont::Bold, "#1A1A1A", this);
    name->setAlignment(Qt::AlignHCenter);
    header->addWidget(name);
    auto* version = label(versionLine(), 12, QFont::Normal, "#9CA0A8", this);
    version->setObjectName(QStringLiteral("settings_about_version"));
    version->setAlignment(Qt::AlignHCenter);
    header->addWidget(version);
    column->addLayout(header);

    if (m_updater) {
        auto* updates = new SettingsSection(this);
        auto* checkBox = new QWidget();
        auto* checkColumn = new QVBoxLayout(checkBox);
        checkColumn->setContentsMargins(0, 0, 0, 0);
        checkColumn->setSpacing(0);
        auto* checkNow = new PWButton(
            QStringLiteral("Check Now"), PWButtonStyle::secondary, false,
            [this] {
                track(analytics::settingsActionPerformed{QStringLiteral("update_check"),
                                                         std::nullopt});
                m_notice->hide();
                if (m_updater) {
                    m_updater->checkForUpdates();
                }
            },
            PWButton::defaultStyle());
        checkNow->setIdentifier(QStringLiteral("settings_button_checkNow"));
        checkColumn->addWidget(
            new SettingsRow(QStringLiteral("Check for Updates"),
                            QStringLiteral("Look for a newer release right now."), checkNow));
        m_notice = label(QString(), 12, QFont::Normal, "#6E6E73", checkBox);
        m_notice->setObjectName(QStringLiteral("settings_update_notice"));
        m_notice->setContentsMargins(0, 0, 0, 12);
        m_notice->hide();
        checkColumn->addWidget(m_notice);
        updates->addRow(checkBox);
        connect(m_updater, &UpdaterManager::userNotice, this, [this](const QString& message) {
            m_notice->setText(message);
            m_notice->setVisible(!message.isEmpty());
        });
        // Only a source with a feed of its own checks in the background; the system's package
        // manager decides that itself.
        if (m_updater->backend().feedURL()) {
            m_automatic.setValue(m_updater->automaticallyChecksForUpdates());
            auto* toggle = new PWToggle(m_automatic, QStringLiteral("Toggle"));
            toggle->setObjectName(QStringLiteral("settings_toggle_automaticUpdates"));
            updates->addRow(new SettingsRow(QStringLiteral("Automatic Updates"),
                                            QStringLiteral("Check for new releases in the "
                                                           "background."),
                                            toggle));
            m_automaticWatch = m_automatic.addNotifier([this] {
                if (!m_syncing && m_updater) {
                    m_updater->setAutomaticallyChecksForUpdates(m_automatic.value());
                }
            });
            // Every change of the setting while the page is shown is reported, whoever made it.
            connect(m_updater, &UpdaterManager::automaticallyChecksForUpdatesChanged, this, [this] {
                const bool on = m_updater->automaticallyChecksForUpdates();
                m_syncing = true;
                m_automatic.setValue(on);
                m_syncing = false;
                track(analytics::settingChanged{
                    QStringLiteral("automatic_updates_enabled"),
                    on ? QStringLiteral("true") : QStringLiteral("false"), std::nullopt});
            });
        }
        column->addWidget(updates);
    }

    const QString host = m_dependencies.webHost.trimmed();
    if (!host.isEmpty()) {
        const QString site = QStringLiteral("https://") + host;
        auto* links = new SettingsSection(this);
        links->addRow(
            linkRow(QStringLiteral("Website"), QStringLiteral("Visit %1.").arg(host), QUrl(site)));
        links->addRow(linkRow(QStringLiteral("Privacy Policy"),
                              QStringLiteral("How Penwick handles your data."),
                              QUrl(site + QStringLiteral("/privacy.html"))));
        links->addRow(linkRow(QStringLiteral("Terms of Service"),
                              QStringLiteral("The terms you agree to by using Penwick."),
                              QUrl(site + QStringLiteral("/terms.html"))));
        column->addWidget(links);
    }

    auto* credits = label(QStringLiteral("Made for people who write a lot."), 11, QFont::Normal,
                          "#6E6E73", this);
    credits->setAlignment(Qt::AlignHCenter);
    column->addWidget(credits);
    column->addStretch(1);
}

SettingsAboutPage::~SettingsAboutPage() = default;

QWidget* SettingsAboutPage::linkRow(const QString& title, const QString& subtitle,
                                    const QUrl& url) {
    auto* arrow = label(QStringLiteral("↗"), 12, QFont::Medium, "#6E6E73", nullptr);
    auto* row = new SettingsRow(title, subtitle, arrow, [this, title, url] {
        if (!url.isValid() || url.host().isEmpty()) {
            return;
        }
        track(analytics::settingsActionPerformed{QStringLiteral("external_link"), title});
        m_dependencies.openUrl(url);
    });
    row->setIdentifier(QStringLiteral("settings_link_") + title);
    row->setAccessibleDescription(QStringLiteral("Opens in your default browser"));
    return row;
}

void SettingsAboutPage::track(const AnalyticsEvent& event) {
    AnalyticsService* analytics =
        m_dependencies.settings ? m_dependencies.settings->analyticsService() : nullptr;
    if (analytics) {
        analytics->track(event);
    }
}

} // namespace penwick
