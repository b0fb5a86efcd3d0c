#include "helper/HelperWickHintController.h"

#include "foundation/Clock.h"
#include "foundation/UserDefaults.h"
#include "helper/HelperWickCoordinator.h"
#include "logging/AnalyticsEvent.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"

#include <QPointer>

namespace penwick {

namespace {
using Cat = Log::Category;
const QString kFirstLaunch = QStringLiteral("pwFirstLaunchDate");
const QString kHasOpened = QStringLiteral("pwHelperWickHasOpened");
const QString kHintsShown = QStringLiteral("pwHelperWickHintsShown");
const QString kUsedVoice = QStringLiteral("pwHasUsedVoiceDictation");
const QString kVoiceEnabled = QStringLiteral("capsLockDictationEnabled");
} // namespace

HelperWickHintController::HelperWickHintController(Collaborators collaborators, QObject* parent)
    : QObject(parent), m_c(std::move(collaborators)) {}

HelperWickHintController::~HelperWickHintController() {
    cancelIdleCheck();
}

QString HelperWickHintController::rawValue(Hint hint) {
    switch (hint) {
    case Hint::templates:
        return QStringLiteral("templates");
    case Hint::tools:
        return QStringLiteral("tools");
    case Hint::voiceDictation:
        return QStringLiteral("voiceDictation");
    }
    return {};
}

QString HelperWickHintController::rawValue(DismissReason reason) {
    switch (reason) {
    case DismissReason::clicked:
        return QStringLiteral("clicked");
    case DismissReason::userDismissed:
        return QStringLiteral("userDismissed");
    case DismissReason::helperWickOpened:
        return QStringLiteral("helperWickOpened");
    }
    return {};
}

void HelperWickHintController::start() {
    Log::debug(Cat::app, QStringLiteral("HelperWickHintController: start"));
    if (!m_c.defaults.dateValue(kFirstLaunch))
        m_c.defaults.setValue(kFirstLaunch, m_c.clock.currentDateTime());
    const QPointer<HelperWickHintController> self(this);
    m_didShowObserver = m_c.notifications.observe(
        HelperWickCoordinator::DidShowNotification, [self](const QVariant&) {
            if (!self)
                return;
            self->m_c.defaults.setValue(kHasOpened, true);
            self->dismiss(DismissReason::helperWickOpened);
        });
}

void HelperWickHintController::stop() {
    cancelIdleCheck();
    dismiss(std::nullopt);
    m_didShowObserver.reset();
}

void HelperWickHintController::applicationDidResignActive() {
    m_isActive = false;
    scheduleIdleCheck();
}

void HelperWickHintController::applicationDidBecomeActive() {
    m_isActive = true;
    cancelIdleCheck();
}

void HelperWickHintController::cancelIdleCheck() {
    if (m_idleTask)
        m_c.scheduler.cancel(*m_idleTask);
    m_idleTask.reset();
}

void HelperWickHintController::scheduleIdleCheck() {
    cancelIdleCheck();
    const QPointer<HelperWickHintController> self(this);
    m_idleTask = m_c.scheduler.postAfter(IdleDelay, [self] {
        if (!self)
            return;
        self->m_idleTask.reset();
        if (self->m_isActive)
            return;
        if (self->isVoiceHintEligible())
            self->show(Hint::voiceDictation);
        else if (const auto hint = self->nextHint())
            self->show(*hint);
    });
}

QStringList HelperWickHintController::hintsShown() const {
    QStringList out;
    for (const QVariant& value : m_c.defaults.value(kHintsShown).value_or(QVariant()).toList())
        out << value.toString();
    return out;
}

std::optional<HelperWickHintController::Hint> HelperWickHintController::nextHint() const {
    if (!m_c.onboardingCompleted || !m_c.onboardingCompleted())
        return std::nullopt;
    if (m_c.defaults.boolValue(kHasOpened).value_or(false))
        return std::nullopt;
    const QStringList shown = hintsShown();
    if (!shown.contains(rawValue(Hint::templates)))
        return Hint::templates;
    if (!shown.contains(rawValue(Hint::tools)))
        return Hint::tools;
    return std::nullopt;
}

bool HelperWickHintController::isVoiceHintEligible() const {
    if (!m_c.onboardingCompleted || !m_c.onboardingCompleted())
        return false;
    if (m_c.defaults.boolValue(kUsedVoice).value_or(false))
        return false;
    if (hintsShown().contains(rawValue(Hint::voiceDictation)))
        return false;
    const auto first = m_c.defaults.dateValue(kFirstLaunch);
    return first && first->secsTo(m_c.clock.currentDateTime()) >= VoiceHintAfterSeconds;
}

qint64 HelperWickHintController::secondsSinceFirstLaunch() const {
    const auto first = m_c.defaults.dateValue(kFirstLaunch);
    return first ? first->secsTo(m_c.clock.currentDateTime()) : 0;
}

void HelperWickHintController::show(Hint hint) {
    if (!m_c.presenter)
        return;
    dismiss(std::nullopt);
    const QPointer<HelperWickHintController> self(this);
    HintPresenter::Actions actions;
    actions.primary = [self, hint] {
        if (!self || hint == Hint::voiceDictation)
            return;
        self->dismiss(DismissReason::clicked);
        if (self->m_c.openHelperWick)
            self->m_c.openHelperWick();
        if (self->analyticsService)
            self->analyticsService->track(AnalyticsEvent(analytics::menubarHintClicked{
                .hintType = rawValue(hint), .action = QStringLiteral("open_helperwick")}));
    };
    actions.close = [self] {
        if (self)
            self->dismiss(DismissReason::userDismissed);
    };
    actions.voiceToggled = [self, hint](bool enabled) {
        if (!self)
            return;
        Log::info(Cat::app, QStringLiteral("Tray hint voice toggle"),
                  {{QStringLiteral("enabled"),
                    enabled ? QStringLiteral("true") : QStringLiteral("false")}});
        if (self->onToggleVoiceDictation)
            self->onToggleVoiceDictation(enabled);
        if (self->analyticsService)
            self->analyticsService->track(AnalyticsEvent(analytics::menubarHintClicked{
                .hintType = rawValue(hint),
                .action = enabled ? QStringLiteral("enable_voice_dictation")
                                  : QStringLiteral("disable_voice_dictation")}));
    };
    m_c.presenter->showHint(hint, m_c.defaults.boolValue(kVoiceEnabled).value_or(false), actions);
    m_cardShown = true;
    m_lastShownHint = hint;
    m_lastShownAt = m_c.clock.currentDateTime();
    if (analyticsService)
        analyticsService->track(AnalyticsEvent(analytics::menubarHintShown{
            .hintType = rawValue(hint), .secondsSinceFirstLaunch = secondsSinceFirstLaunch()}));
    Log::info(Cat::app, QStringLiteral("Tray hint shown"),
              {{QStringLiteral("hint"), rawValue(hint)}});
}

void HelperWickHintController::dismiss(std::optional<DismissReason> reason) {
    if (!m_cardShown)
        return;
    Log::debug(Cat::app, QStringLiteral("HelperWickHintController: dismiss"),
               {{QStringLiteral("reason"), reason ? rawValue(*reason) : QStringLiteral("nil")}});
    m_cardShown = false;
    if (m_c.presenter)
        m_c.presenter->closeHint();
    if (reason && m_lastShownHint) {
        if (analyticsService) {
            const QDateTime now = m_c.clock.currentDateTime();
            analyticsService->track(AnalyticsEvent(analytics::menubarHintDismissed{
                .hintType = rawValue(*m_lastShownHint),
                .reason = rawValue(*reason),
                .visibleSeconds = m_lastShownAt.value_or(now).secsTo(now)}));
        }
        markShown(*m_lastShownHint);
    }
    m_lastShownHint.reset();
    m_lastShownAt.reset();
}

void HelperWickHintController::markShown(Hint hint) {
    QStringList shown = hintsShown();
    if (shown.contains(rawValue(hint)))
        return;
    shown << rawValue(hint);
    QVariantList list;
    for (const QString& value : shown)
        list << value;
    m_c.defaults.setValue(kHintsShown, list);
}

} // namespace penwick
