#include "editor/extensions/MarkExtensions.h"

#include "editor/core/ExtensionCatalogue.h"
#include "editor/extensions/ExtensionSupport.h"
#include "palette/ThemeColors.h"

namespace penwick {

namespace {

bool isOn(const QVariant& value, const QVariant& off) {
    return value.isValid() && value != off;
}

FontTraits flipped(FontTraits current, FontTraits trait) {
    return (current & trait) == trait ? current & ~trait : current | trait;
}

// A wrapping rule ("**x**" → bold x): the inner text replaces the match, carrying the typing
// attributes merged with `extra`.
std::function<bool(const InputRuleMatch&, EditorContext&)>
wrappingRule(std::function<TextAttributes(const TextAttributes&)> extra) {
    return [extra = std::move(extra)](const InputRuleMatch& match, EditorContext& context) {
        auto* storage = context.textStorage();
        if (!storage || match.result.capturedStart(1) < 0)
            return false;
        const QString inner = match.result.captured(1);
        TextAttributes attributes = ext::typingAttributes(context);
        const TextAttributes own = extra(attributes);
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            attributes.insert(it.key(), it.value());
        const TextAttributes typing = storage->typingAttributes();
        {
            UndoStep edit(context);
            storage->replace(match.range(0), AttributedText(inner, attributes));
        }
        ext::setTypingAttributes(context, typing);
        return true;
    };
}

TextFont typingFont(const TextAttributes& attributes) {
    return TextAttr::font(attributes).value_or(EditorContext::defaultFont());
}

} // namespace

// --- shared toggle

void SimpleMarkExtension::toggleMark(TextRange range, EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const MarkType type = markType();
    switch (type.kind) {
    case MarkType::Kind::FontTrait:
        if (range.isEmpty()) {
            TextAttributes typing = storage->typingAttributes();
            const TextFont font = typingFont(typing);
            typing.insert(TextKey::Font, QVariant::fromValue(fontWithTraits(
                                             font, flipped(fontTraits(font), type.traits))));
            ext::setTypingAttributes(context, typing);
        } else {
            toggleFontTrait(*storage, range, type.traits);
        }
        break;
    case MarkType::Kind::Attribute:
        if (range.isEmpty()) {
            TextAttributes typing = storage->typingAttributes();
            const bool on = isOn(typing.value(type.attributeKey), type.offValue);
            typing.insert(type.attributeKey, on ? type.offValue : type.onValue);
            ext::setTypingAttributes(context, typing);
        } else {
            UndoStep edit(context);
            const bool on =
                isOn(context.attribute(type.attributeKey, range.location), type.offValue);
            storage->addAttribute(type.attributeKey, on ? type.offValue : type.onValue, range);
        }
        break;
    case MarkType::Kind::Custom:
        break;
    }
}

bool SimpleMarkExtension::isMarkActive(qsizetype index, EditorContext& context) const {
    auto* storage = context.textStorage();
    if (!storage)
        return false;
    const bool useCharacter =
        !storage->selectedRange().isEmpty() && index >= 0 && index < storage->length();
    const TextAttributes attributes =
        useCharacter ? storage->attributesAt(index) : storage->typingAttributes();
    const MarkType type = markType();
    switch (type.kind) {
    case MarkType::Kind::FontTrait: {
        const auto font = TextAttr::font(attributes);
        return font && (fontTraits(*font) & type.traits) == type.traits;
    }
    case MarkType::Kind::Attribute:
        return isOn(attributes.value(type.attributeKey), type.offValue);
    case MarkType::Kind::Custom:
        break;
    }
    return false;
}

qsizetype SimpleMarkExtension::toolbarIndex(const EditorContext& context) {
    const TextRange selected = ext::selection(context);
    return selected.isEmpty() ? std::max<qsizetype>(selected.location - 1, 0) : selected.location;
}

bool SimpleMarkExtension::runToggle(EditorContext& context, bool refreshToolbar,
                                    const QString& announceName) {
    toggleMark(ext::selection(context), context);
    if (refreshToolbar)
        context.updateToolbarState();
    if (!announceName.isEmpty()) {
        const bool active = isMarkActive(ext::selection(context).location, context);
        context.announce(announceName + (active ? QStringLiteral(" on") : QStringLiteral(" off")));
    }
    return true;
}

ToolbarState SimpleMarkExtension::flag(const QString& key, EditorContext& context) const {
    return {{key, isMarkActive(toolbarIndex(context), context)}};
}

// --- members

EditorCommandMap BoldExtension::commands() {
    return {{QStringLiteral("toggleBold"),
             ext::query<BoldExtension>(sharedSelf<BoldExtension>(), [](auto& self, auto& c) {
                 return self.runToggle(c, true, QStringLiteral("Bold"));
             })}};
}

QList<KeyBinding> BoldExtension::keyBindings() {
    return {ext::commandBinding(QStringLiteral("b"), KeyModifier::Command,
                                QStringLiteral("toggleBold"))};
}

QList<InputRule> BoldExtension::inputRules() {
    QList<InputRule> rules;
    ext::appendRule(
        rules, QStringLiteral("\\*\\*(.+?)\\*\\*$"), wrappingRule([](const TextAttributes& typing) {
            TextFont font;
            font.pointSize = TextAttr::font(typing) ? TextAttr::font(typing)->pointSize : 13.0;
            font.weight = TextFont::Bold;
            return TextAttributes{{TextKey::Font, QVariant::fromValue(font)}};
        }));
    return rules;
}

ToolbarState BoldExtension::toolbarState(EditorContext& context) {
    return flag(QStringLiteral("isBold"), context);
}

EditorCommandMap ItalicExtension::commands() {
    return {{QStringLiteral("toggleItalic"),
             ext::query<ItalicExtension>(sharedSelf<ItalicExtension>(), [](auto& self, auto& c) {
                 return self.runToggle(c, true, QStringLiteral("Italic"));
             })}};
}

QList<KeyBinding> ItalicExtension::keyBindings() {
    return {ext::commandBinding(QStringLiteral("i"), KeyModifier::Command,
                                QStringLiteral("toggleItalic"))};
}

QList<InputRule> ItalicExtension::inputRules() {
    QList<InputRule> rules;
    ext::appendRule(
        rules, QStringLiteral("(?<!\\*)_(.+?)_$"), wrappingRule([](const TextAttributes& typing) {
            return TextAttributes{
                {TextKey::Font, QVariant::fromValue(typingFont(typing).withItalic(true))}};
        }));
    return rules;
}

ToolbarState ItalicExtension::toolbarState(EditorContext& context) {
    return flag(QStringLiteral("isItalic"), context);
}

EditorCommandMap UnderlineExtension::commands() {
    return {
        {QStringLiteral("toggleUnderline"),
         ext::query<UnderlineExtension>(sharedSelf<UnderlineExtension>(), [](auto& self, auto& c) {
             return self.runToggle(c, true, QString());
         })}};
}

QList<KeyBinding> UnderlineExtension::keyBindings() {
    return {ext::commandBinding(QStringLiteral("u"), KeyModifier::Command,
                                QStringLiteral("toggleUnderline"))};
}

ToolbarState UnderlineExtension::toolbarState(EditorContext& context) {
    return flag(QStringLiteral("isUnderline"), context);
}

EditorCommandMap StrikethroughExtension::commands() {
    return {{QStringLiteral("toggleStrikethrough"),
             ext::query<StrikethroughExtension>(
                 sharedSelf<StrikethroughExtension>(),
                 [](auto& self, auto& c) { return self.runToggle(c, true, QString()); })}};
}

QList<KeyBinding> StrikethroughExtension::keyBindings() {
    return {ext::commandBinding(QStringLiteral("x"), KeyModifier::Shift | KeyModifier::Command,
                                QStringLiteral("toggleStrikethrough"))};
}

QList<InputRule> StrikethroughExtension::inputRules() {
    QList<InputRule> rules;
    ext::appendRule(rules, QStringLiteral("~~(.+?)~~$"), wrappingRule([](const TextAttributes&) {
                        return TextAttributes{{TextKey::StrikethroughStyle, 1}};
                    }));
    return rules;
}

ToolbarState StrikethroughExtension::toolbarState(EditorContext& context) {
    return flag(QStringLiteral("isStrikethrough"), context);
}

EditorCommandMap SubscriptExtension::commands() {
    return {
        {QStringLiteral("toggleSubscript"),
         ext::query<SubscriptExtension>(sharedSelf<SubscriptExtension>(), [](auto& self, auto& c) {
             return self.runToggle(c, false, QString());
         })}};
}

EditorCommandMap SuperscriptExtension::commands() {
    return {{QStringLiteral("toggleSuperscript"),
             ext::query<SuperscriptExtension>(
                 sharedSelf<SuperscriptExtension>(),
                 [](auto& self, auto& c) { return self.runToggle(c, false, QString()); })}};
}

// --- highlight

QColor HighlightExtension::highlightColor() {
    QColor yellow(255, 204, 0);
    yellow.setAlphaF(0.4f);
    return yellow;
}

void HighlightExtension::toggleHighlight(TextRange range, EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const QVariant highlight = QVariant::fromValue(highlightColor());
    if (range.isEmpty()) {
        TextAttributes typing = storage->typingAttributes();
        if (typing.value(TextKey::BackgroundColor) == highlight)
            typing.remove(TextKey::BackgroundColor);
        else
            typing.insert(TextKey::BackgroundColor, highlight);
        ext::setTypingAttributes(context, typing);
        return;
    }
    UndoStep edit(context);
    if (context.attribute(TextKey::BackgroundColor, range.location) == highlight)
        storage->removeAttribute(TextKey::BackgroundColor, range);
    else
        storage->addAttribute(TextKey::BackgroundColor, highlight, range);
}

EditorCommandMap HighlightExtension::commands() {
    return {
        {QStringLiteral("toggleHighlight"),
         ext::action<HighlightExtension>(sharedSelf<HighlightExtension>(), [](auto& self, auto& c) {
             self.toggleHighlight(ext::selection(c), c);
         })}};
}

QList<KeyBinding> HighlightExtension::keyBindings() {
    return {ext::commandBinding(QStringLiteral("h"), KeyModifier::Shift | KeyModifier::Command,
                                QStringLiteral("toggleHighlight"))};
}

// --- inline code

TextFont InlineCodeExtension::codeFont() {
    return ext::codeFont();
}

QColor InlineCodeExtension::codeBackground() {
    return ext::codeBackground();
}

void InlineCodeExtension::toggleInlineCode(TextRange range, EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    if (range.isEmpty()) {
        TextAttributes typing = storage->typingAttributes();
        if (TextAttr::font(typing) && TextAttr::font(typing)->monospace) {
            typing.insert(TextKey::Font, QVariant::fromValue(EditorContext::defaultFont()));
            typing.remove(TextKey::BackgroundColor);
        } else {
            typing.insert(TextKey::Font, QVariant::fromValue(codeFont()));
            typing.insert(TextKey::BackgroundColor, QVariant::fromValue(codeBackground()));
        }
        ext::setTypingAttributes(context, typing);
        return;
    }
    const QVariant font = context.attribute(TextKey::Font, range.location);
    const bool isCode = font.canConvert<TextFont>() && font.value<TextFont>().monospace;
    UndoStep edit(context);
    if (isCode) {
        storage->addAttribute(TextKey::Font, QVariant::fromValue(EditorContext::defaultFont()),
                              range);
        storage->removeAttribute(TextKey::BackgroundColor, range);
    } else {
        storage->addAttribute(TextKey::Font, QVariant::fromValue(codeFont()), range);
        storage->addAttribute(TextKey::BackgroundColor, QVariant::fromValue(codeBackground()),
                              range);
    }
}

EditorCommandMap InlineCodeExtension::commands() {
    return {{QStringLiteral("toggleInlineCode"),
             ext::action<InlineCodeExtension>(sharedSelf<InlineCodeExtension>(),
                                              [](auto& self, auto& c) {
                                                  self.toggleInlineCode(ext::selection(c), c);
                                                  c.updateToolbarState();
                                              })}};
}

QList<InputRule> InlineCodeExtension::inputRules() {
    QList<InputRule> rules;
    // The inner text holds no backtick, so "```" stays as typed until "``` " makes a code block.
    const auto rule = wrappingRule([](const TextAttributes&) {
        return TextAttributes{{TextKey::Font, QVariant::fromValue(codeFont())},
                              {TextKey::BackgroundColor, QVariant::fromValue(codeBackground())}};
    });
    ext::appendRule(
        rules, QStringLiteral("(?<!`)`([^`]+?)`$"),
        ext::weakRule<InlineCodeExtension>(
            sharedSelf<InlineCodeExtension>(),
            [rule](auto&, const InputRuleMatch& m, EditorContext& c) { return rule(m, c); }));
    return rules;
}

// --- text colour and font

void TextColorExtension::applyTextColor(const QColor& color, EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    m_currentColor = color;
    const TextRange selected = storage->selectedRange();
    if (selected.isEmpty()) {
        TextAttributes typing = storage->typingAttributes();
        typing.insert(TextKey::ForegroundColor, QVariant::fromValue(color));
        ext::setTypingAttributes(context, typing);
        return;
    }
    UndoStep edit(context);
    storage->addAttribute(TextKey::ForegroundColor, QVariant::fromValue(color), selected);
}

EditorCommandMap TextColorExtension::commands() {
    const auto self = sharedSelf<TextColorExtension>();
    return {{QStringLiteral("setTextColor"),
             ext::action<TextColorExtension>(self,
                                             [](auto& me, auto&) {
                                                 if (me.onShowColorPanel)
                                                     me.onShowColorPanel(me.m_currentColor);
                                             })},
            {QStringLiteral("resetTextColor"),
             ext::action<TextColorExtension>(self, [](auto& me, auto& c) {
                 me.applyTextColor(EditorContext::defaultTextColor(), c);
             })}};
}

EditorCommandMap FontExtension::commands() {
    const auto self = sharedSelf<FontExtension>();
    const auto nothing = [](FontExtension&, EditorContext&) {};
    return {{QStringLiteral("setFontSize"), ext::action<FontExtension>(self, nothing)},
            {QStringLiteral("setFontFamily"), ext::action<FontExtension>(self, nothing)}};
}

// --- typography

int TypographyExtension::priority() const {
    return ExtensionPriority::typography;
}

QList<InputRule> TypographyExtension::inputRules() {
    // The em dash needs a character other than a dash before it, so "--" opening a paragraph
    // waits for a third dash that turns the paragraph into a horizontal rule.
    static const std::pair<const char*, char16_t> kRules[] = {
        {"(?<=[^-\\n])--$", u'\u2014'}, {"\\.\\.\\.$", u'\u2026'},
        {"(?<=\\s|^)1/2$", u'\u00BD'},  {"(?<=\\s|^)1/4$", u'\u00BC'},
        {"(?<=\\s|^)3/4$", u'\u00BE'},  {"\\(c\\)$", u'\u00A9'},
        {"\\(r\\)$", u'\u00AE'},        {"->$", u'\u2192'},
    };
    QList<InputRule> rules;
    for (const auto& [pattern, replacement] : kRules) {
        const QString text(QChar{replacement});
        ext::appendRule(rules, QString::fromLatin1(pattern),
                        [text](const InputRuleMatch& match, EditorContext& context) {
                            auto* storage = context.textStorage();
                            if (!storage)
                                return false;
                            UndoStep edit(context);
                            storage->replace(match.range(0),
                                             AttributedText(text, ext::typingAttributes(context)));
                            return true;
                        });
    }
    return rules;
}

} // namespace penwick
