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

BlockTarget paragraphsForBlockChange(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return {};
    const TextRange selected = storage->selectedRange();
    const TextRange paragraphs = storage->paragraphRange(selected);
    if (!paragraphs.isEmpty() || !selected.isEmpty() || selected.location != storage->length())
        return {paragraphs};
    const qsizetype end = storage->length();
    storage->replace({end, 0}, AttributedText(QStringLiteral("\n"), typingAttributes(context)));
    // Text added at the caret moves it along; the caret belongs in the paragraph it asked for.
    storage->setSelectedRange({end, 0});
    return {storage->paragraphRange({end, 0}), true};
}

void typeInBlockAtCaret(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage || storage->length() == 0)
        return;
    const TextRange selected = storage->selectedRange();
    if (!selected.isEmpty())
        return;
    const qsizetype caret = std::min(selected.location, storage->length());
    const TextRange paragraph = storage->paragraphRange({caret, 0});
    const bool atStart = caret == paragraph.location && caret < storage->length();
    const qsizetype source = atStart ? caret : std::max<qsizetype>(caret - 1, 0);
    TextAttributes attributes = storage->attributesAt(source);
    attributes.remove(TextKey::Attachment);
    setTypingAttributes(context, attributes);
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
