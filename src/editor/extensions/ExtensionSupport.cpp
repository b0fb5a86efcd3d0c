#include "editor/extensions/ExtensionSupport.h"

#include "palette/ThemeColors.h"

namespace penwick::ext {

TextRange selection(const EditorContext& context) {
    auto* storage = context.textStorage();
    return storage ? storage->selectedRange() : TextRange{};
}

TextRange selectedParagraphs(const EditorContext& context) {
    auto* storage = context.textStorage();
    return storage ? storage->paragraphRange(storage->selectedRange()) : TextRange{};
}

TextAttributes typingAttributes(const EditorContext& context) {
    auto* storage = context.textStorage();
    return storage ? storage->typingAttributes() : EditorContext::defaultTypingAttributes();
}

void setTypingAttributes(EditorContext& context, const TextAttributes& attributes) {
    if (auto* view = context.textView())
        view->setTypingAttributes(attributes);
}

void setCaret(EditorContext& context, qsizetype location) {
    if (auto* storage = context.textStorage())
        storage->setSelectedRange({location, 0});
}

bool hasAttribute(const EditorContext& context, const QString& key, qsizetype index) {
    return context.attribute(key, index).isValid();
}

std::optional<int> intAttribute(const EditorContext& context, const QString& key, qsizetype index) {
    const QVariant value = context.attribute(key, index);
    if (value.typeId() != QMetaType::Int && value.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return value.toInt();
}

ParagraphStyle paragraphStyleOf(const TextAttributes& attributes) {
    return TextAttr::paragraphStyle(attributes).value_or(ParagraphStyle{});
}

void changeParagraphStyles(TextStorage& storage, TextRange range,
                           const std::function<void(ParagraphStyle&)>& change) {
    if (range.isEmpty())
        return;
    storage.transformAttributes(range, [&](TextAttributes& attributes) {
        ParagraphStyle style = paragraphStyleOf(attributes);
        change(style);
        attributes.insert(TextKey::ParagraphStyle, QVariant::fromValue(style));
    });
}

QString trimmedParagraph(const QString& text, TextRange range) {
    QString part = text.mid(range.location, range.length);
    while (!part.isEmpty() && (part.front() == u'\n' || part.front() == u'\r'))
        part.remove(0, 1);
    while (!part.isEmpty() && (part.back() == u'\n' || part.back() == u'\r'))
        part.chop(1);
    return part.trimmed();
}

void appendRule(QList<InputRule>& rules, const QString& pattern,
                std::function<bool(const InputRuleMatch&, EditorContext&)> handler) {
    if (auto compiled = InputRule::compile(pattern))
        rules.append(InputRule{*compiled, std::move(handler)});
}

KeyBinding commandBinding(const QString& key, KeyModifiers modifiers, const QString& command) {
    return KeyBinding{key, modifiers, [command](EditorContext& context) {
                          return context.executeCommand(command);
                      }};
}

void replaceWithDefaultParagraph(EditorContext& context, TextRange range) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    qsizetype at = 0;
    {
        UndoStep edit(context);
        storage->replace(range, QString());
        at = std::min(range.location, storage->length());
        storage->replace({at, 0}, AttributedText(QStringLiteral("\n"),
                                                 EditorContext::defaultTypingAttributes()));
    }
    storage->setSelectedRange({at, 0});
    setTypingAttributes(context, EditorContext::defaultTypingAttributes());
    context.updateToolbarState();
}

AttributedText framedByLineBreaks(const AttributedText& middle) {
    AttributedText text(QStringLiteral("\n"), EditorContext::defaultTypingAttributes());
    text.append(middle);
    text.append(QStringLiteral("\n"), EditorContext::defaultTypingAttributes());
    return text;
}

void changeTypingParagraphStyle(EditorContext& context,
                                const std::function<void(ParagraphStyle&)>& change) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    TextAttributes typing = storage->typingAttributes();
    ParagraphStyle style = paragraphStyleOf(typing);
    change(style);
    typing.insert(TextKey::ParagraphStyle, QVariant::fromValue(style));
    setTypingAttributes(context, typing);
}

TextFont codeFont() {
    TextFont font;
    font.pointSize = 12;
    font.monospace = true;
    return font;
}

QColor codeBackground() {
    static const QColor color = colorFromHex(u"F5F5F7");
    return color;
}

QColor quoteTextColor() {
    static const QColor color = colorFromHex(u"4A4A4F");
    return color;
}

} // namespace penwick::ext
