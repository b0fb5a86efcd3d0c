#pragma once

#include "foundation/UserDefaults.h"
#include "logging/AnalyticsService.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace penwick {

// How far a new user has come in discovering the main features, in list order.
enum class ActivationMilestone {
    accountCreated,
    permissionsGranted,
    templateCreated,
    helperWickUsed,
    textExpansionUsed,
    voiceTranscriptionUsed
};

QString rawValue(ActivationMilestone milestone);
std::optional<ActivationMilestone> activationMilestoneFromRawValue(QStringView raw);
const std::vector<ActivationMilestone>& allActivationMilestones();

inline size_t qHash(ActivationMilestone milestone, size_t seed = 0) {
    return ::qHash(static_cast<int>(milestone), seed);
}

// Records each activation milestone once, keeps them in the user defaults across launches, logs
// them and reports them to analytics. Users who were fully activated under an earlier, shorter
// list get the milestones added since. Main thread only.
class ActivationTracker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDismissed READ isDismissed NOTIFY isDismissedChanged)
    Q_PROPERTY(bool isActivated READ isActivated NOTIFY isActivatedChanged)
public:
    static constexpr int kMilestoneTotal = 6;

    explicit ActivationTracker(UserDefaults& defaults, QObject* parent = nullptr);

    void setAnalyticsService(AnalyticsService* service) { m_analytics = service; }
    AnalyticsService* analyticsService() const { return m_analytics; }

    const QSet<ActivationMilestone>& completedMilestones() const { return m_completed; }
    bool isDismissed() const { return m_isDismissed; }
    bool isActivated() const { return m_isActivated; }

    // Records `milestone` unless it is already completed.
    void complete(ActivationMilestone milestone);
    void save();

Q_SIGNALS:
    void completedMilestonesChanged();
    void isDismissedChanged();
    void isActivatedChanged();

private:
    void load();
    void insert(ActivationMilestone milestone);

    UserDefaults& m_defaults;
    QPointer<AnalyticsService> m_analytics;
    QSet<ActivationMilestone> m_completed;
    bool m_isDismissed = false;
    bool m_isActivated = false;
};

} // namespace penwick
