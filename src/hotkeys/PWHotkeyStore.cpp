#include "hotkeys/PWHotkeyStore.h"

#include "foundation/UserDefaults.h"

#include <QAction>

namespace penwick {

PWHotkeyStore::PWHotkeyStore(const UserDefaults& defaults, QObject* parent) : QObject(parent) {
    load(defaults);
}

void PWHotkeyStore::load(const UserDefaults& defaults) {
    m_overrides = defaults.mapValue(DefaultsKey).value_or(QVariantMap());
}

void PWHotkeyStore::setOverrides(QVariantMap overrides) {
    if (overrides == m_overrides)
        return;
    m_overrides = std::move(overrides);
    emit overridesChanged();
    if (onBindingsChanged)
        onBindingsChanged();
}

PWHotkeyBinding PWHotkeyStore::combo(PWHotkeyAction action) const {
    const QVariant value = m_overrides.value(PWHotkeyActions::rawValue(action));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? PWHotkeyBinding::useDefault() : PWHotkeyBinding::disabled();
    if (value.typeId() == QMetaType::QString) {
        // A hand-edited combination the system cannot register counts as no choice at all.
        const auto combo = PWKeyCombo::fromJson(value.toString().toUtf8());
        if (combo && combo->isValid())
            return PWHotkeyBinding::custom(*combo);
    }
    return PWHotkeyBinding::useDefault();
}

QList<std::pair<PWHotkeyAction, PWKeyCombo>> PWHotkeyStore::activeBindings() const {
    QList<std::pair<PWHotkeyAction, PWKeyCombo>> out;
    for (PWHotkeyAction action : PWHotkeyActions::allCases()) {
        const PWHotkeyBinding binding = combo(action);
        switch (binding.kind) {
        case PWHotkeyBinding::Kind::disabled:
            break;
        case PWHotkeyBinding::Kind::custom:
            out.append({action, binding.combo});
            break;
        case PWHotkeyBinding::Kind::useDefault:
            out.append({action, PWKeyCombo::defaultCombo()});
            break;
        }
    }
    return out;
}

namespace {

QAction* findTagged(const QList<QAction*>& items, int tag,
                    const PWHotkeyStore::SubmenuItems& submenuItems) {
    for (QAction* item : items) {
        if (!item)
            continue;
        const QVariant value = item->property(PWHotkeyStore::MenuTagProperty);
        if (value.isValid() && value.toInt() == tag)
            return item;
        if (submenuItems) {
            if (QAction* found = findTagged(submenuItems(item), tag, submenuItems))
                return found;
        }
    }
    return nullptr;
}

} // namespace

void PWHotkeyStore::applyMenuKeyEquivalent(const QList<QAction*>& items, const PWHotkeyStore& store,
                                           const SubmenuItems& submenuItems) {
    for (PWHotkeyAction action : PWHotkeyActions::allCases()) {
        QAction* item = findTagged(items, PWHotkeyActions::menuTag(action), submenuItems);
        if (!item)
            continue;
        const PWHotkeyBinding binding = store.combo(action);
        if (binding.kind == PWHotkeyBinding::Kind::disabled) {
            item->setShortcut(QKeySequence());
            continue;
        }
        const PWKeyCombo combo = binding.kind == PWHotkeyBinding::Kind::custom
                                     ? binding.combo
                                     : PWKeyCombo::defaultCombo();
        // The global grab receives the combination; the item only shows it.
        item->setShortcut(combo.keySequence());
        item->setShortcutContext(Qt::WidgetShortcut);
    }
}

} // namespace penwick
