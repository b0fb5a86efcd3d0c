#include "voice/dictation/KeyDictationService.h"

#include "foundation/UserDefaults.h"
#include "logging/Log.h"

#include <QPointer>

namespace penwick {

namespace {
constexpr auto kCategory = Log::Category::voice;
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

KeyDictationService::KeyDictationService(Collaborators c, QObject* parent)
    : QObject(parent), m_tap(c.tap), m_scheduler(c.mainThread), m_defaults(c.defaults),
      m_isTrusted(std::move(c.isTrusted)) {}

KeyDictationService::~KeyDictationService() {
    stop();
    resetGestureState();
}

ActivationKeys KeyDictationService::keysFor(PWDictationActivationKey key) const {
    return ActivationKeys{key == PWDictationActivationKey::capsLock,
                          m_defaults.stringValue(kSubstituteKeyPreference).value_or(QString())};
}

void KeyDictationService::start() {
    const PWDictationActivationKey key = Preferences::dictationActivationKey(m_defaults);
    const bool enabled = Preferences::keyDictationEnabled(m_defaults);
    const bool trusted = m_isTrusted ? m_isTrusted() : true;
    Log::info(kCategory, QStringLiteral("PWKeyDictationService.start() called"),
              {{QStringLiteral("isRunning"), boolText(m_isRunning)},
               {QStringLiteral("isEnabled"), boolText(enabled)},
               {QStringLiteral("activationKey"), rawValue(key)},
               {QStringLiteral("accessibility"), boolText(trusted)}});
    if (m_isRunning) {
        Log::warning(kCategory, QStringLiteral("PWKeyDictationService already running"));
        return;
    }
    if (!enabled) {
        Log::info(kCategory, QStringLiteral("Key dictation disabled in settings — not starting"));
        return;
    }
    if (!trusted) {
        Log::warning(kCategory, QStringLiteral("Accessibility permission not granted — key "
                                               "dictation cannot start"));
        return;
    }
    resetGestureState();
    const quint64 run = ++*m_run;
    QPointer<KeyDictationService> self(this);
    std::shared_ptr<quint64> current = m_run;
    Scheduler& scheduler = m_scheduler;
    try {
        m_tap.start(keysFor(key), [&scheduler, self, current, run](const ActivationKeyEvent& e) {
            // On the tap's thread: hand the event over and return at once.
            scheduler.post([self, current, run, e] {
                if (self && *current == run && self->m_isRunning)
                    self->handle(e);
            });
        });
    } catch (const std::exception& error) {
        Log::error(kCategory,
                   trusted ? QStringLiteral("Key dictation could not watch the keyboard "
                                            "although the X server offers RECORD")
                           : QStringLiteral("Key dictation could not watch the keyboard "
                                            "— the X server offers no RECORD"),
                   LogError(error));
        return;
    }
    m_isRunning = true;
    Log::debug(kCategory, QStringLiteral("Key dictation watching the keyboard on its own thread"));
    if (auto f = onPrewarm)
        f();
    Log::info(kCategory, QStringLiteral("PWKeyDictationService started"),
              {{QStringLiteral("activationKey"), rawValue(key)}});
}

void KeyDictationService::stop() {
    if (!m_isRunning)
        return;
    m_isRunning = false;
    ++*m_run;
    // Ends the watching and joins the tap's thread: no event of this run is handled any more.
    m_tap.stop();
    Log::info(kCategory, QStringLiteral("PWKeyDictationService stopped"));
}

void KeyDictationService::activationKeyChanged(PWDictationActivationKey key) {
    const ActivationKeys keys = keysFor(key);
    if (m_isRunning)
        m_tap.setKeys(keys);
    resetGestureState();
    const bool caps = key == PWDictationActivationKey::capsLock;
    Log::info(
        kCategory, QStringLiteral("Activation key changed"),
        {{QStringLiteral("key"), rawValue(key)},
         {QStringLiteral("keyCodes"), caps ? QStringLiteral("[57]") : QStringLiteral("[63, 179]")},
         {QStringLiteral("suppress"), boolText(caps)},
         {QStringLiteral("doubleTap"), boolText(!caps)}});
}

void KeyDictationService::cancelSingleTap() {
    if (m_singleTapWork)
        m_scheduler.cancel(m_singleTapWork);
    m_singleTapWork = 0;
}

void KeyDictationService::resetGestureState() {
    if (m_holdDelayWork)
        m_scheduler.cancel(m_holdDelayWork);
    m_holdDelayWork = 0;
    cancelSingleTap();
    m_lastQuickTapTime.reset();
    m_keyDownTime.reset();
    m_isHoldMode = false;
    m_isToggleMode = false;
    m_combined = false;
}

void KeyDictationService::report(PWDictationActivationInteraction interaction) {
    if (auto f = onTap)
        f(interaction);
}

void KeyDictationService::handle(const ActivationKeyEvent& event) {
    using K = ActivationKeyEvent::Kind;
    switch (event.kind) {
    case K::escapeDown:
        if (auto f = onEscape)
            f();
        return;
    case K::otherKeyDown:
        // A chord with the activation key (Ctrl+C with the right Control key) is no gesture.
        if (m_keyDownTime && !m_isHoldMode && !m_isToggleMode) {
            m_combined = true;
            if (m_holdDelayWork)
                m_scheduler.cancel(m_holdDelayWork);
            m_holdDelayWork = 0;
        }
        // Typing right after a tap: the tap was the end of a chord, not a start.
        if (m_singleTapWork) {
            cancelSingleTap();
            m_lastQuickTapTime.reset();
        }
        return;
    case K::activationDown:
    case K::activationUp:
        break;
    }
    if (event.isCapsLock) {
        if (event.kind != K::activationDown)
            return;
        if (!onTap) {
            Log::debug(kCategory, QStringLiteral("Key dictation tap fired but no handler wired"));
            return;
        }
        report(PWDictationActivationInteraction::tap);
        return;
    }
    if (!onTap) {
        Log::debug(kCategory, QStringLiteral("Key dictation event fired but no handler wired"));
        return;
    }
    if (event.kind == K::activationDown)
        handleKeyDown();
    else
        handleKeyUp();
}

void KeyDictationService::handleKeyDown() {
    cancelSingleTap();
    m_keyDownTime = m_scheduler.now();
    m_combined = false;
    if (m_holdDelayWork)
        m_scheduler.cancel(m_holdDelayWork);
    m_holdDelayWork = 0;
    if (m_isToggleMode) {
        m_isToggleMode = false;
        // Its release is no tap: it would start the next dictation.
        m_keyDownTime.reset();
        Log::debug(kCategory, QStringLiteral("FN pressed during toggle mode — stopping"));
        report(PWDictationActivationInteraction::doubleTap);
        return;
    }
    QPointer<KeyDictationService> self(this);
    m_holdDelayWork = m_scheduler.postAfter(seconds(kHoldDelay), [self] {
        if (!self)
            return;
        self->m_holdDelayWork = 0;
        if (!self->m_keyDownTime || self->m_combined)
            return;
        self->m_isHoldMode = true;
        Log::debug(kCategory,
                   QStringLiteral("FN held past threshold — starting hold-mode recording"));
        self->report(PWDictationActivationInteraction::hold);
    });
}

void KeyDictationService::handleKeyUp() {
    const MonoTime now = m_scheduler.now();
    if (m_holdDelayWork)
        m_scheduler.cancel(m_holdDelayWork);
    m_holdDelayWork = 0;
    if (m_isToggleMode)
        return;
    if (m_isHoldMode) {
        m_isHoldMode = false;
        Log::debug(kCategory, QStringLiteral("FN released after hold — stopping"));
        report(PWDictationActivationInteraction::hold);
    } else if (m_combined || !m_keyDownTime) {
        // Part of a key combination (or a release whose press was never seen): no tap.
        m_lastQuickTapTime.reset();
    } else if (m_lastQuickTapTime &&
               std::chrono::duration<double>(now - *m_lastQuickTapTime).count() <=
                   kDoubleTapThreshold + 1e-9) {
        m_isToggleMode = true;
        m_lastQuickTapTime.reset();
        Log::debug(kCategory,
                   QStringLiteral("Double-tap detected — starting toggle-mode recording"));
        report(PWDictationActivationInteraction::doubleTap);
    } else {
        m_lastQuickTapTime = now;
        Log::debug(kCategory,
                   QStringLiteral("Quick tap recorded — waiting for potential double-tap"));
        QPointer<KeyDictationService> self(this);
        m_singleTapWork = m_scheduler.postAfter(seconds(kDoubleTapThreshold), [self] {
            if (!self)
                return;
            self->m_singleTapWork = 0;
            self->m_lastQuickTapTime.reset();
            self->m_isToggleMode = true;
            Log::debug(kCategory, QStringLiteral("Single tap — starting toggle-mode recording"));
            self->report(PWDictationActivationInteraction::doubleTap);
        });
    }
    m_combined = false;
    m_keyDownTime.reset();
}

} // namespace penwick
