#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace penwick {

class AnalyticsService;

// Sends "Screen Viewed" with its screen name each time the view it watches appears. Attached to a
// view with trackScreen(); a view that is built but never shown sends nothing, and nothing is
// sent when it disappears.
class AnalyticsScreenModifier final : public QObject {
    Q_OBJECT
public:
    AnalyticsScreenModifier(QString screenName, AnalyticsService* analyticsService, QObject* view);

    const QString& screenName() const { return m_screenName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_screenName;
    QPointer<AnalyticsService> m_analyticsService;
};

// Watches `view` (a widget or window) and sends its screen name on every appearance. The
// modifier is a child of the view and goes with it.
AnalyticsScreenModifier* trackScreen(QObject* view, const QString& screenName,
                                     AnalyticsService* analyticsService);

// The names of screens whose name depends on a selection.
namespace ScreenNames {
inline QString auth() {
    return QStringLiteral("auth");
}
inline QString emailVerification() {
    return QStringLiteral("email_verification");
}
inline QString onboarding() {
    return QStringLiteral("onboarding");
}
// "settings_" + the tab's name: "profile", "team", "general", "tools", "shortcuts", "about".
QString settingsTab(const QString& tab);
// "settings_" + tab + "_" + page, e.g. "settings_tools_fix_grammar".
QString settingsPage(const QString& tab, const QString& page);
} // namespace ScreenNames

// Sends "Screen Viewed" for `screenName` at once, for screens shown by a selection.
void sendScreenViewed(AnalyticsService& analyticsService, const QString& screenName);

} // namespace penwick
