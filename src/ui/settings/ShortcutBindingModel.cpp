#include "ui/settings/ShortcutBindingModel.h"

#include "foundation/UserDefaults.h"
#include "hotkeys/PWHotkeyManager.h"
#include "hotkeys/PWHotkeyStore.h"
#include "kit/ShortcutKeyClassifier.h"
#include "logging/Log.h"
#include "platform/input/KeyGrabber.h"

namespace penwick {

ShortcutBindingModel::ShortcutBindingModel(PWHotkeyAction action, Dependencies dependencies,
                                           QObject* parent)
    : QObject(parent), m_action(action), m_d(dependencies) {
    if (m_d.manager) {
        connect(m_d.manager, &PWHotkeyManager::refusalsChanged, this,
                &ShortcutBindingModel::changed);
    }
    if (m_d.store) {
        connect(m_d.store, &PWHotkeyStore::overridesChanged, this, &ShortcutBindingModel::changed);
    }
}

std::optional<PWKeyCombo> ShortcutBindingModel::combo() const {
    const PWHotkeyBinding binding =
        m_d.store ? m_d.store->combo(m_action) : PWHotkeyBinding::useDefault();
    switch (binding.kind) {
    case PWHotkeyBinding::Kind::custom:
        return binding.combo;
    case PWHotkeyBinding::Kind::disabled:
        return std::nullopt;
    case PWHotkeyBinding::Kind::useDefault:
        break;
    }
    return PWKeyCombo::defaultCombo();
}

std::optional<QString> ShortcutBindingModel::problem() const {
    if (!m_d.manager)
        return std::nullopt;
    const auto refused = m_d.manager->refusal(m_action);
    if (!refused)
        return std::nullopt;
    return refused->notice();
}

QString ShortcutBindingModel::comboText() const {
    const auto bound = combo();
    return bound ? ShortcutKeyClassifier::displayText(*bound) : QString();
}

std::optional<QString> ShortcutBindingModel::check(const PWKeyCombo& candidate) {
    const std::optional<QString> reason = probe(candidate);
    if (reason) {
        m_refusal = *reason + QStringLiteral(": ") + ShortcutKeyClassifier::displayText(candidate);
        Log::info(Log::Category::settings, QStringLiteral("Hotkey combination refused"),
                  {{QStringLiteral("action"), PWHotkeyActions::rawValue(m_action)},
                   {QStringLiteral("shortcut"), ShortcutKeyClassifier::displayText(candidate)},
                   {QStringLiteral("reason"), *reason}});
        Q_EMIT changed();
    }
    return reason;
}

std::optional<QString> ShortcutBindingModel::probe(const PWKeyCombo& candidate) const {
    if (!candidate.isValid()) {
        return QStringLiteral("Shortcut cannot be used on this keyboard");
    }
    if (!m_d.grabber || candidate == combo()) {
        return std::nullopt;
    }
    // Ask the display: a chord another program holds cannot be had. One we hold already is ours.
    const KeyChord chord = candidate.chord();
    if (m_d.grabber->grabbedChords().contains(chord)) {
        return std::nullopt;
    }
    switch (m_d.grabber->grab(chord)) {
    case KeyGrabber::GrabResult::grabbed:
        m_d.grabber->ungrab(chord);
        return std::nullopt;
    case KeyGrabber::GrabResult::taken:
        return PWHotkeyManager::takenMessage();
    case KeyGrabber::GrabResult::unavailable:
        break;
    }
    return QStringLiteral("Shortcut cannot be used on this keyboard");
}

void ShortcutBindingModel::bind(const std::optional<PWKeyCombo>& newCombo) {
    if (!m_d.store) {
        return;
    }
    QVariantMap overrides = m_d.store->overrides();
    const QString key = PWHotkeyActions::rawValue(m_action);
    if (newCombo) {
        overrides.insert(key, QString::fromUtf8(newCombo->toJson()));
    } else {
        overrides.insert(key, false);
    }
    if (m_d.defaults) {
        m_d.defaults->setValue(PWHotkeyStore::DefaultsKey, overrides);
    }
    m_refusal.reset();
    // Registers the new binding; a refusal comes back through hotkeyUnavailable.
    m_d.store->setOverrides(overrides);
    Log::info(Log::Category::settings, QStringLiteral("Hotkey binding changed"),
              {{QStringLiteral("action"), key},
               {QStringLiteral("shortcut"), newCombo ? comboText() : QStringLiteral("none")}});
    Q_EMIT changed();
}

} // namespace penwick
