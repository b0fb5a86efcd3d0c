#include "settings/ActivationTracker.h"

#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "settings/Preferences.h"

#include <QMetaType>

namespace penwick {

namespace {

const QString kCompletedKey = QStringLiteral("activation_completed_milestones");
const QString kTotalKey = QStringLiteral("activation_milestone_total");
const QString kDismissedKey = QStringLiteral("activation_checklist_dismissed");
const QString kActivatedKey = QStringLiteral("activation_checklist_activated");

} // namespace

const std::vector<ActivationMilestone>& allActivationMilestones() {
    static const std::vector<ActivationMilestone> all = {
        ActivationMilestone::accountCreated,    ActivationMilestone::permissionsGranted,
        ActivationMilestone::templateCreated,   ActivationMilestone::helperWickUsed,
        ActivationMilestone::textExpansionUsed, ActivationMilestone::voiceTranscriptionUsed};
    return all;
}

QString rawValue(ActivationMilestone milestone) {
    switch (milestone) {
    case ActivationMilestone::accountCreated:
        return QStringLiteral("accountCreated");
    case ActivationMilestone::permissionsGranted:
        return QStringLiteral("permissionsGranted");
    case ActivationMilestone::templateCreated:
        return QStringLiteral("templateCreated");
    case ActivationMilestone::helperWickUsed:
        return QStringLiteral("helperWickUsed");
    case ActivationMilestone::textExpansionUsed:
        return QStringLiteral("textExpansionUsed");
    case ActivationMilestone::voiceTranscriptionUsed:
        return QStringLiteral("voiceTranscriptionUsed");
    }
    return {};
}

std::optional<ActivationMilestone> activationMilestoneFromRawValue(QStringView raw) {
    for (ActivationMilestone m : allActivationMilestones()) {
        if (rawValue(m) == raw) {
            return m;
        }
    }
    return std::nullopt;
}

ActivationTracker::ActivationTracker(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    load();
}

void ActivationTracker::insert(ActivationMilestone milestone) {
    if (m_completed.contains(milestone)) {
        return;
    }
    m_completed.insert(milestone);
    Q_EMIT completedMilestonesChanged();
}

void ActivationTracker::load() {
    if (const auto stored = m_defaults.arrayValue(kCompletedKey)) {
        for (const QVariant& v : *stored) {
            if (v.typeId() != QMetaType::QString) {
                continue;
            }
            if (auto m = activationMilestoneFromRawValue(v.toString())) {
                m_completed.insert(*m);
            }
        }
    }
    // The flags are read the way every Boolean preference is read.
    m_isDismissed = UserDefaults::readAsBoolean(m_defaults.value(kDismissedKey).value_or(false));
    m_isActivated = UserDefaults::readAsBoolean(m_defaults.value(kActivatedKey).value_or(false));
    const qint64 storedTotal = m_defaults.intValue(kTotalKey).value_or(0);

    // A user who had every milestone that existed when the state was saved gets those added since.
    const bool graduated =
        m_isActivated && !m_completed.isEmpty() &&
        (storedTotal == 0 || (storedTotal > 0 && m_completed.size() >= storedTotal));
    if (graduated) {
        for (ActivationMilestone m : allActivationMilestones()) {
            insert(m);
        }
        save();
        Log::debug(Log::Category::ui,
                   QStringLiteral("Activation: auto-completed new milestones for graduated user"));
    }
    Log::debug(Log::Category::ui, QStringLiteral("Activation state loaded"),
               {{QStringLiteral("completed"), QString::number(m_completed.size())},
                {QStringLiteral("dismissed"), booleanText(m_isDismissed)},
                {QStringLiteral("activated"), booleanText(m_isActivated)}});
}

void ActivationTracker::complete(ActivationMilestone milestone) {
    if (m_completed.contains(milestone)) {
        return;
    }
    insert(milestone);
    save();
    Log::debug(Log::Category::ui, QStringLiteral("Activation milestone completed"),
               {{QStringLiteral("milestone"), rawValue(milestone)}});
    if (m_analytics) {
        const auto count = static_cast<qint64>(m_completed.size());
        m_analytics->track(analytics::activationMilestoneCompleted{
            rawValue(milestone), static_cast<qint64>(milestone), count, count == kMilestoneTotal});
    }
}

void ActivationTracker::save() {
    QStringList raws;
    QVariantList values;
    for (ActivationMilestone m : m_completed) {
        raws.append(rawValue(m));
        values.append(rawValue(m));
    }
    m_defaults.setValue(kCompletedKey, values);
    m_defaults.setValue(kTotalKey, qint64(kMilestoneTotal));
    Log::debug(Log::Category::ui, QStringLiteral("Activation state saved"),
               {{QStringLiteral("milestones"), raws.join(u',')}});
}

} // namespace penwick
