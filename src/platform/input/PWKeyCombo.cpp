#include "platform/input/PWKeyCombo.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <array>
#include <limits>

namespace penwick {

namespace {

struct SpecialKey {
    int keyCode;
    const char16_t* symbol;
    char16_t equivalent;
    Qt::Key qtKey;
};

// Each special key with its display symbol, its menu key equivalent (a function-key code point)
// and the Qt key that stands for it in a key sequence.
constexpr std::array<SpecialKey, 34> kSpecialKeys{{
    {36, u"↩", 0x000D, Qt::Key_Return},    {51, u"⌫", 0x0008, Qt::Key_Backspace},
    {117, u"⌦", 0x007F, Qt::Key_Delete},   {53, u"⎋", 0x001B, Qt::Key_Escape},
    {49, u"Space", 0x0020, Qt::Key_Space}, {48, u"⇥", 0x0009, Qt::Key_Tab},
    {126, u"↑", 0xF700, Qt::Key_Up},       {125, u"↓", 0xF701, Qt::Key_Down},
    {123, u"←", 0xF702, Qt::Key_Left},     {124, u"→", 0xF703, Qt::Key_Right},
    {115, u"↖", 0xF729, Qt::Key_Home},     {119, u"↘", 0xF72B, Qt::Key_End},
    {116, u"⇞", 0xF72C, Qt::Key_PageUp},   {121, u"⇟", 0xF72D, Qt::Key_PageDown},
    {122, u"F1", 0xF704, Qt::Key_F1},      {120, u"F2", 0xF705, Qt::Key_F2},
    {99, u"F3", 0xF706, Qt::Key_F3},       {118, u"F4", 0xF707, Qt::Key_F4},
    {96, u"F5", 0xF708, Qt::Key_F5},       {97, u"F6", 0xF709, Qt::Key_F6},
    {98, u"F7", 0xF70A, Qt::Key_F7},       {100, u"F8", 0xF70B, Qt::Key_F8},
    {101, u"F9", 0xF70C, Qt::Key_F9},      {109, u"F10", 0xF70D, Qt::Key_F10},
    {103, u"F11", 0xF70E, Qt::Key_F11},    {111, u"F12", 0xF70F, Qt::Key_F12},
    {105, u"F13", 0xF710, Qt::Key_F13},    {107, u"F14", 0xF711, Qt::Key_F14},
    {113, u"F15", 0xF712, Qt::Key_F15},    {106, u"F16", 0xF713, Qt::Key_F16},
    {64, u"F17", 0xF714, Qt::Key_F17},     {79, u"F18", 0xF715, Qt::Key_F18},
    {80, u"F19", 0xF716, Qt::Key_F19},     {90, u"F20", 0xF717, Qt::Key_F20},
}};

struct ModifierBit {
    qint64 carbon;
    InputModifier flag;
    const char16_t* symbol;
};

// In the order the symbols are written.
constexpr std::array<ModifierBit, 4> kModifiers{{
    {PWKeyCombo::Control, InputModifier::Control, u"⌃"},
    {PWKeyCombo::Option, InputModifier::Option, u"⌥"},
    {PWKeyCombo::Shift, InputModifier::Shift, u"⇧"},
    {PWKeyCombo::Command, InputModifier::Command, u"⌘"},
}};

} // namespace

size_t qHash(const PWKeyCombo& combo, size_t seed) noexcept {
    return qHashMulti(seed, combo.carbonKeyCode, combo.carbonModifiers);
}

QByteArray PWKeyCombo::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("carbonKeyCode"), carbonKeyCode);
    object.insert(QStringLiteral("carbonModifiers"), carbonModifiers);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<PWKeyCombo> PWKeyCombo::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    auto integer = [&](const char* key) -> std::optional<qint64> {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        // Integers only; a fractional or out-of-range number is no key code or mask.
        if (number != double(qint64(number)) || number > 9.0e15 || number < -9.0e15)
            return std::nullopt;
        return qint64(number);
    };
    const auto keyCode = integer("carbonKeyCode");
    const auto modifiers = integer("carbonModifiers");
    if (!keyCode || !modifiers)
        return std::nullopt;
    return PWKeyCombo{*keyCode, *modifiers};
}

bool PWKeyCombo::isValid() const {
    return carbonKeyCode >= 0 && carbonKeyCode <= 65535 && carbonModifiers >= 0 &&
           carbonModifiers <= qint64(std::numeric_limits<quint32>::max());
}

KeyChord PWKeyCombo::chord() const {
    return KeyChord{int(carbonKeyCode), modifierFlagsFromCarbon(carbonModifiers)};
}

QKeySequence PWKeyCombo::keySequence() const {
    int key = 0;
    if (const auto index = specialKeyIndex(carbonKeyCode)) {
        key = kSpecialKeys[size_t(*index)].qtKey;
    } else if (const auto character = keyCharacter(carbonKeyCode)) {
        key = character->toUpper().at(0).unicode();
    }
    if (!key)
        return {};
    const InputModifiers flags = modifierFlagsFromCarbon(carbonModifiers);
    Qt::KeyboardModifiers qt;
    if (flags & InputModifier::Command)
        qt |= Qt::ControlModifier;
    if (flags & InputModifier::Option)
        qt |= Qt::AltModifier;
    if (flags & InputModifier::Control)
        qt |= Qt::MetaModifier;
    if (flags & InputModifier::Shift)
        qt |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(qt, Qt::Key(key)));
}

QString PWKeyCombo::displayString() const {
    QString out = modifierSymbols(modifierFlagsFromCarbon(carbonModifiers));
    if (const auto index = specialKeyIndex(carbonKeyCode))
        return out + specialKeySymbol(*index);
    if (const auto character = keyCharacter(carbonKeyCode))
        return out + character->toUpper();
    return out + QLatin1Char('?');
}

QString PWKeyCombo::linuxText() const {
    const InputModifiers flags = modifierFlagsFromCarbon(carbonModifiers);
    QStringList parts;
    if (flags.testFlag(InputModifier::Control))
        parts << QStringLiteral("Super");
    if (flags.testFlag(InputModifier::Command))
        parts << QStringLiteral("Ctrl");
    if (flags.testFlag(InputModifier::Option))
        parts << QStringLiteral("Alt");
    if (flags.testFlag(InputModifier::Shift))
        parts << QStringLiteral("Shift");
    const QKeySequence sequence = PWKeyCombo{carbonKeyCode, 0}.keySequence();
    const QString key =
        sequence.isEmpty() ? QString() : sequence.toString(QKeySequence::NativeText);
    parts << (key.isEmpty() ? QStringLiteral("?") : key);
    return parts.join(QLatin1Char('+'));
}

qint64 PWKeyCombo::carbonModifiersFrom(InputModifiers flags) {
    qint64 mask = 0;
    for (const ModifierBit& bit : kModifiers) {
        if (flags & bit.flag)
            mask |= bit.carbon;
    }
    return mask;
}

InputModifiers PWKeyCombo::modifierFlagsFromCarbon(qint64 carbonMask) {
    InputModifiers flags;
    for (const ModifierBit& bit : kModifiers) {
        if (carbonMask & bit.carbon)
            flags |= bit.flag;
    }
    return flags;
}

QString PWKeyCombo::modifierSymbols(InputModifiers flags) {
    QString out;
    for (const ModifierBit& bit : kModifiers) {
        if (flags & bit.flag)
            out += QString::fromUtf16(bit.symbol);
    }
    return out;
}

std::optional<int> PWKeyCombo::specialKeyIndex(qint64 keyCode) {
    for (size_t i = 0; i < kSpecialKeys.size(); ++i) {
        if (kSpecialKeys[i].keyCode == keyCode)
            return int(i);
    }
    return std::nullopt;
}

QString PWKeyCombo::specialKeySymbol(int index) {
    if (index < 0 || size_t(index) >= kSpecialKeys.size())
        return {};
    return QString::fromUtf16(kSpecialKeys[size_t(index)].symbol);
}

QChar PWKeyCombo::specialKeyEquivalent(int index) {
    if (index < 0 || size_t(index) >= kSpecialKeys.size())
        return {};
    return QChar(kSpecialKeys[size_t(index)].equivalent);
}

std::optional<QString> PWKeyCombo::keyCharacter(qint64 keyCode) {
    if (keyCode < 0 || keyCode > 65535)
        return std::nullopt;
    if (const auto character = KeyTable::characterForVirtualKey(int(keyCode)))
        return QString(*character);
    return std::nullopt;
}

} // namespace penwick
