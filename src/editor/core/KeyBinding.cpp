#include "editor/core/KeyBinding.h"

#include <QHash>
#include <QKeyEvent>

namespace penwick {

namespace {

constexpr Qt::KeyboardModifiers kQtMask =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// US layout: the symbol Shift gives → the key that carries it.
int unshiftedKey(int key) {
    static const QHash<int, int> table = {
        {Qt::Key_Exclam, Qt::Key_1},
        {Qt::Key_At, Qt::Key_2},
        {Qt::Key_NumberSign, Qt::Key_3},
        {Qt::Key_Dollar, Qt::Key_4},
        {Qt::Key_Percent, Qt::Key_5},
        {Qt::Key_AsciiCircum, Qt::Key_6},
        {Qt::Key_Ampersand, Qt::Key_7},
        {Qt::Key_Asterisk, Qt::Key_8},
        {Qt::Key_ParenLeft, Qt::Key_9},
        {Qt::Key_ParenRight, Qt::Key_0},
        {Qt::Key_Underscore, Qt::Key_Minus},
        {Qt::Key_Plus, Qt::Key_Equal},
        {Qt::Key_BraceLeft, Qt::Key_BracketLeft},
        {Qt::Key_BraceRight, Qt::Key_BracketRight},
        {Qt::Key_Bar, Qt::Key_Backslash},
        {Qt::Key_Colon, Qt::Key_Semicolon},
        {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
        {Qt::Key_Less, Qt::Key_Comma},
        {Qt::Key_Greater, Qt::Key_Period},
        {Qt::Key_Question, Qt::Key_Slash},
        {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
        {Qt::Key_Backtab, Qt::Key_Tab},
    };
    return table.value(key, 0);
}

} // namespace

int qtKeyForBindingKey(const QString& key) {
    static const QHash<QString, int> named = {
        {QStringLiteral("tab"), Qt::Key_Tab},
        {QStringLiteral("return"), Qt::Key_Return},
        {QStringLiteral("escape"), Qt::Key_Escape},
        {QStringLiteral("backspace"), Qt::Key_Backspace},
        {QStringLiteral("delete"), Qt::Key_Delete},
        {QStringLiteral("up"), Qt::Key_Up},
        {QStringLiteral("down"), Qt::Key_Down},
        {QStringLiteral("left"), Qt::Key_Left},
        {QStringLiteral("right"), Qt::Key_Right},
        {QStringLiteral("space"), Qt::Key_Space},
    };
    if (key.size() > 1)
        return named.value(key.toLower(), 0);
    if (key.isEmpty())
        return 0;
    const char16_t c = key.at(0).unicode();
    switch (c) {
    case u'\t':
        return Qt::Key_Tab;
    case u'\r':
    case u'\n':
        return Qt::Key_Return;
    case 0x1B:
        return Qt::Key_Escape;
    case 0x08:
    case 0x7F:
        return Qt::Key_Backspace;
    // AppKit's function-key characters, in which arrow and delete bindings were written.
    case 0xF700:
        return Qt::Key_Up;
    case 0xF701:
        return Qt::Key_Down;
    case 0xF702:
        return Qt::Key_Left;
    case 0xF703:
        return Qt::Key_Right;
    case 0xF728:
        return Qt::Key_Delete;
    default:
        break;
    }
    // Qt's codes for printable Latin-1 keys are the upper-case character itself.
    const QChar upper = QChar(c).toUpper();
    return upper.unicode() >= 0x20 && upper.unicode() <= 0xFF ? upper.unicode() : 0;
}

QList<int> candidateKeysForEvent(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (qtKey == 0 || qtKey == Qt::Key_unknown)
        return {};
    QList<int> keys{qtKey == Qt::Key_Enter ? int(Qt::Key_Return) : qtKey};
    if (modifiers.testFlag(Qt::ShiftModifier) || qtKey == Qt::Key_Backtab) {
        if (const int unshifted = unshiftedKey(qtKey))
            keys.append(unshifted);
    }
    return keys;
}

bool KeyBinding::matches(int qtKey, Qt::KeyboardModifiers eventModifiers) const {
    const int wanted = qtKeyForBindingKey(key);
    if (wanted == 0 || (eventModifiers & kQtMask) != keyModifiersToQt(modifiers))
        return false;
    return candidateKeysForEvent(qtKey, eventModifiers).contains(wanted);
}

bool KeyBinding::matches(const QKeyEvent& event) const {
    return matches(event.key(), event.modifiers());
}

} // namespace penwick
