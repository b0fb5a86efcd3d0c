#include "platform/input/KeyModifiers.h"

namespace penwick {

Qt::KeyboardModifiers keyModifiersToQt(KeyModifiers modifiers) {
    Qt::KeyboardModifiers result;
    if (modifiers.testFlag(KeyModifier::Shift))
        result |= Qt::ShiftModifier;
    if (modifiers.testFlag(KeyModifier::Command))
        result |= Qt::ControlModifier;
    if (modifiers.testFlag(KeyModifier::Option))
        result |= Qt::AltModifier;
    if (modifiers.testFlag(KeyModifier::Control))
        result |= Qt::MetaModifier;
    return result;
}

KeyModifiers keyModifiersFromQt(Qt::KeyboardModifiers modifiers) {
    KeyModifiers result;
    if (modifiers.testFlag(Qt::ShiftModifier))
        result |= KeyModifier::Shift;
    if (modifiers.testFlag(Qt::ControlModifier))
        result |= KeyModifier::Command;
    if (modifiers.testFlag(Qt::AltModifier))
        result |= KeyModifier::Option;
    if (modifiers.testFlag(Qt::MetaModifier))
        result |= KeyModifier::Control;
    return result;
}

} // namespace penwick
