#include "logging/ScreenTracking.h"

#include "logging/AnalyticsService.h"

#include <QEvent>

namespace penwick {

AnalyticsScreenModifier::AnalyticsScreenModifier(QString screenName,
                                                 AnalyticsService* analyticsService, QObject* view)
    : QObject(view), m_screenName(std::move(screenName)), m_analyticsService(analyticsService) {
    view->installEventFilter(this);
}

bool AnalyticsScreenModifier::eventFilter(QObject* watched, QEvent* event) {
    // A spontaneous show is the window system restoring a window that was already on screen
    // (un-minimising, switching desktops): not a new appearance of the screen.
    if (watched == parent() && event->type() == QEvent::Show && !event->spontaneous() &&
        m_analyticsService)
        sendScreenViewed(*m_analyticsService, m_screenName);
    return false;
}

AnalyticsScreenModifier* trackScreen(QObject* view, const QString& screenName,
                                     AnalyticsService* analyticsService) {
    return new AnalyticsScreenModifier(screenName, analyticsService, view);
}

QString ScreenNames::settingsTab(const QString& tab) {
    return QStringLiteral("settings_") + tab;
}

QString ScreenNames::settingsPage(const QString& tab, const QString& page) {
    return settingsTab(tab) + QLatin1Char('_') + page;
}

void sendScreenViewed(AnalyticsService& analyticsService, const QString& screenName) {
    analyticsService.track(AnalyticsEvent(analytics::screenViewed{.screenName = screenName}));
}

} // namespace penwick
