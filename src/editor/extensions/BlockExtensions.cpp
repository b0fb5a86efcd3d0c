#include "editor/extensions/BlockExtensions.h"

#include "editor/extensions/BlockRenderers.h"
#include "editor/extensions/ExtensionSupport.h"
#include "palette/ThemeColors.h"

namespace penwick {

namespace {

using StyleChange = std::function<void(ParagraphStyle&)>;

// What the "> ", "``` " and "# " rules share: the typed characters go, and the paragraph they
// stood in (or a new last line break) takes the block's attributes and style; the caret stays
// at the start with typing attributes that continue the block.
bool applyBlockRule(const InputRuleMatch& match, EditorContext& context,
                    const TextAttributes& blockAttributes, const StyleChange& style) {
    auto* storage = context.textStorage();
    if (!storage)
        return false;
    const TextRange typed = match.range(0);
    const qsizetype start = typed.location;
    {
        UndoStep edit(context);
        storage->replace(typed, QString());
        if (start >= storage->length()) {
            TextAttributes attributes = blockAttributes;
            if (style) {
                ParagraphStyle paragraph;
                style(paragraph);
                attributes.insert(TextKey::ParagraphStyle, QVariant::fromValue(paragraph));
            }
            storage->replace({storage->length(), 0},
                             AttributedText(QStringLiteral("\n"), attributes));
        } else {
            const TextRange paragraph = storage->paragraphRange({start, 0});
            storage->addAttributes(blockAttributes, paragraph);
            if (style)
                ext::changeParagraphStyles(*storage, paragraph, style);
        }
    }
    storage->setSelectedRange({start, 0});
    TextAttributes typing = storage->typingAttributes();
    for (auto it = blockAttributes.cbegin(); it != blockAttributes.cend(); ++it)
        typing.insert(it.key(), it.value());
    if (style && typing.contains(TextKey::ParagraphStyle)) {
        ParagraphStyle paragraph = ext::paragraphStyleOf(typing);
        style(paragraph);
        typing.insert(TextKey::ParagraphStyle, QVariant::fromValue(paragraph));
    }
    ext::setTypingAttributes(context, typing);
    return true;
}

// The empty paragraph at the caret when it carries `key`: what Return leaves a block from.
std::optional<TextRange> emptyBlockParagraph(EditorContext& context, const QString& key) {
    auto* storage = context.textStorage();
    if (!storage)
        return std::nullopt;
    const qsizetype caret = storage->selectedRange().location;
    if (caret > storage->length())
        return std::nullopt;
    const TextRange paragraph = storage->paragraphRange({caret, 0});
    if (!ext::trimmedParagraph(storage->string(), paragraph).isEmpty() ||
        !ext::hasAttribute(context, key, paragraph.location))
        return std::nullopt;
    return paragraph;
}

bool keyAtSelection(EditorContext& context, const QString& key) {
    return ext::hasAttribute(context, key, ext::selection(context).location);
}

void zeroBlockSpacing(ParagraphStyle& style) {
    style.headIndent = 0;
    style.firstLineHeadIndent = 0;
    style.paragraphSpacingBefore = 0;
    style.paragraphSpacing = 0;
}

} // namespace

// --- block quotes

QColor BlockQuoteExtension::mutedColor() {
    return ext::quoteTextColor();
}

QColor BlockQuoteExtension::stripeColor() {
    return QColor(0, 122, 255);
}

QColor BlockQuoteExtension::backgroundColor() {
    return QColor(240, 247, 255);
}

void BlockQuoteExtension::applyQuoteStyle(ParagraphStyle& style) {
    style.headIndent = 24;
    style.firstLineHeadIndent = 24;
    style.paragraphSpacingBefore = 4;
    style.paragraphSpacing = 4;
}

EditorCommandMap BlockQuoteExtension::commands() {
    return ext::toggleAndExit(sharedSelf<BlockQuoteExtension>(), QStringLiteral("toggleBlockQuote"),
                              &BlockQuoteExtension::toggleBlockQuote,
                              QStringLiteral("exitBlockQuote"),
                              &BlockQuoteExtension::exitBlockQuote);
}

QList<InputRule> BlockQuoteExtension::inputRules() {
    return ext::singleRule(sharedSelf<BlockQuoteExtension>(), QStringLiteral("^> $"),
                           &BlockQuoteExtension::applyQuoteRule);
}

BlockBackgroundRendererList BlockQuoteExtension::blockBackgroundRenderers() {
    return {std::make_shared<BlockQuoteRenderer>(backgroundColor(), stripeColor())};
}

ToolbarState BlockQuoteExtension::toolbarState(EditorContext& context) {
    return {{QStringLiteral("isBlockQuote"), keyAtSelection(context, TextKey::BlockQuote)}};
}

void BlockQuoteExtension::toggleBlockQuote(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    {
        UndoStep edit(context);
        const auto [paragraphs, isNew] = ext::paragraphsForBlockChange(context);
        if (paragraphs.isEmpty())
            return;
        if (!isNew && ext::hasAttribute(context, TextKey::BlockQuote, paragraphs.location)) {
            storage->removeAttribute(TextKey::BlockQuote, paragraphs);
            storage->addAttribute(TextKey::ForegroundColor,
                                  QVariant::fromValue(EditorContext::defaultTextColor()),
                                  paragraphs);
            ext::changeParagraphStyles(*storage, paragraphs, zeroBlockSpacing);
            context.announce(QStringLiteral("Block quote removed"));
        } else {
            storage->addAttribute(TextKey::BlockQuote, true, paragraphs);
            storage->addAttribute(TextKey::ForegroundColor, QVariant::fromValue(mutedColor()),
                                  paragraphs);
            ext::changeParagraphStyles(*storage, paragraphs, applyQuoteStyle);
            context.announce(QStringLiteral("Block quote"));
        }
    }
    ext::typeInBlockAtCaret(context);
    context.updateToolbarState();
}

bool BlockQuoteExtension::applyQuoteRule(const InputRuleMatch& match, EditorContext& context) {
    return applyBlockRule(match, context,
                          {{TextKey::BlockQuote, true},
                           {TextKey::ForegroundColor, QVariant::fromValue(mutedColor())}},
                          applyQuoteStyle);
}

bool BlockQuoteExtension::exitBlockQuote(EditorContext& context) {
    const auto paragraph = emptyBlockParagraph(context, TextKey::BlockQuote);
    if (!paragraph)
        return false;
    ext::replaceWithDefaultParagraph(context, *paragraph);
    return true;
}

// --- code blocks

TextFont CodeBlockExtension::codeFont() {
    return ext::codeFont();
}

QColor CodeBlockExtension::codeBackground() {
    return ext::codeBackground();
}

QColor CodeBlockExtension::borderColor() {
    return QColor(200, 200, 206);
}

void CodeBlockExtension::applyCodeStyle(ParagraphStyle& style) {
    style.headIndent = 16;
    style.firstLineHeadIndent = 16;
    style.paragraphSpacingBefore = 6;
    style.paragraphSpacing = 6;
}

EditorCommandMap CodeBlockExtension::commands() {
    return ext::toggleAndExit(sharedSelf<CodeBlockExtension>(), QStringLiteral("toggleCodeBlock"),
                              &CodeBlockExtension::toggleCodeBlock, QStringLiteral("exitCodeBlock"),
                              &CodeBlockExtension::exitCodeBlock);
}

QList<InputRule> CodeBlockExtension::inputRules() {
    return ext::singleRule(sharedSelf<CodeBlockExtension>(), QStringLiteral("^``` $"),
                           &CodeBlockExtension::applyCodeRule);
}

BlockBackgroundRendererList CodeBlockExtension::blockBackgroundRenderers() {
    return {std::make_shared<CodeBlockRenderer>(codeBackground(), borderColor())};
}

ToolbarState CodeBlockExtension::toolbarState(EditorContext& context) {
    return {{QStringLiteral("isCodeBlock"), keyAtSelection(context, TextKey::CodeBlock)}};
}

void CodeBlockExtension::toggleCodeBlock(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const TextRange selected = storage->selectedRange();
    const TextRange paragraph = storage->paragraphRange(selected);
    const QVariant fontValue = context.attribute(TextKey::Font, selected.location);
    const bool monospaced =
        fontValue.canConvert<TextFont>() && fontValue.value<TextFont>().monospace;
    const bool atStart = selected.location == paragraph.location;
    const bool coversParagraph = paragraph.length <= selected.length + 1;
    const bool inBlock = ext::hasAttribute(context, TextKey::CodeBlock, selected.location);
    const QVariant codeBg = QVariant::fromValue(codeBackground());
    const QVariant code = QVariant::fromValue(codeFont());
    const QVariant plain = QVariant::fromValue(EditorContext::defaultFont());
    QString announcement;
    {
        UndoStep edit(context);
        if (monospaced && (!selected.isEmpty() || inBlock)) {
            // A caret inside a code block takes the whole block off: a removal over the empty
            // range would change nothing while announcing that it had.
            const bool whole = (atStart && coversParagraph) || (selected.isEmpty() && inBlock);
            const TextRange target = selected.isEmpty() ? paragraph : selected;
            storage->addAttribute(TextKey::Font, plain, target);
            storage->removeAttribute(TextKey::BackgroundColor, target);
            if (whole) {
                storage->removeAttribute(TextKey::CodeBlock, paragraph);
                ext::changeParagraphStyles(*storage, paragraph, zeroBlockSpacing);
            }
            announcement = QStringLiteral("Code block off");
        } else if (selected.isEmpty()) {
            TextAttributes typing = storage->typingAttributes();
            const auto typingFont = TextAttr::font(typing);
            if (typingFont && typingFont->monospace) {
                typing.insert(TextKey::Font, plain);
                typing.remove(TextKey::BackgroundColor);
                announcement = QStringLiteral("Code block off");
            } else {
                typing.insert(TextKey::Font, code);
                typing.insert(TextKey::BackgroundColor, codeBg);
                announcement = QStringLiteral("Code block on");
            }
            ext::setTypingAttributes(context, typing);
        } else if (atStart && coversParagraph) {
            storage->addAttribute(TextKey::CodeBlock, true, paragraph);
            storage->addAttribute(TextKey::Font, code, paragraph);
            ext::changeParagraphStyles(*storage, paragraph, applyCodeStyle);
            announcement = QStringLiteral("Code block on");
        } else {
            storage->addAttribute(TextKey::Font, code, selected);
            storage->addAttribute(TextKey::BackgroundColor, codeBg, selected);
            announcement = QStringLiteral("Code block on");
        }
    }
    context.updateToolbarState();
    context.announce(announcement);
}

bool CodeBlockExtension::applyCodeRule(const InputRuleMatch& match, EditorContext& context) {
    return applyBlockRule(
        match, context,
        {{TextKey::CodeBlock, true}, {TextKey::Font, QVariant::fromValue(codeFont())}},
        applyCodeStyle);
}

bool CodeBlockExtension::exitCodeBlock(EditorContext& context) {
    auto paragraph = emptyBlockParagraph(context, TextKey::CodeBlock);
    if (!paragraph)
        return false;
    auto* storage = context.textStorage();
    TextRange removed = *paragraph;
    if (paragraph->location > 0) {
        const TextRange previous = storage->paragraphRange({paragraph->location - 1, 0});
        if (ext::trimmedParagraph(storage->string(), previous).isEmpty() &&
            ext::hasAttribute(context, TextKey::CodeBlock, previous.location))
            removed = previous.united(*paragraph);
    }
    ext::replaceWithDefaultParagraph(context, removed);
    return true;
}

// --- headings

TextFont HeadingExtension::headingFont(int level) {
    static const QMap<int, std::pair<double, int>> kStyles{
        {1, {28, TextFont::Bold}},     {2, {22, TextFont::Bold}},
        {3, {18, TextFont::Bold}},     {4, {16, TextFont::Semibold}},
        {5, {14, TextFont::Semibold}}, {6, {13, TextFont::Semibold}}};
    const auto [size, weight] = kStyles.value(level, {13, TextFont::Semibold});
    TextFont font;
    font.pointSize = size;
    font.weight = weight;
    return font;
}

void HeadingExtension::applyHeading(int level, TextRange range, TextStorage& storage) {
    storage.addAttribute(TextKey::Heading, level, range);
    storage.addAttribute(TextKey::Font, QVariant::fromValue(headingFont(level)), range);
}

EditorCommandMap HeadingExtension::commands() {
    const auto self = sharedSelf<HeadingExtension>();
    EditorCommandMap map{
        {QStringLiteral("toggleHeading"),
         ext::action<HeadingExtension>(self, [](auto& me, auto& c) { me.toggleHeading({}, c); })},
        {QStringLiteral("exitHeading"),
         ext::query<HeadingExtension>(self, [](auto& me, auto& c) { return me.exitHeading(c); })},
        {QStringLiteral("prepareHeadingEnter"),
         ext::query<HeadingExtension>(
             self, [](auto& me, auto& c) { return me.prepareHeadingEnter(c); })}};
    for (int level = 1; level <= 6; ++level) {
        map.insert(QStringLiteral("setHeading%1").arg(level),
                   ext::action<HeadingExtension>(
                       self, [level](auto& me, auto& c) { me.toggleHeading(level, c); }));
    }
    return map;
}

QList<KeyBinding> HeadingExtension::keyBindings() {
    QList<KeyBinding> bindings;
    // Bindings match key codes: Ctrl+Shift+1 arrives as "!" and still finds "1".
    for (int level = 1; level <= 6; ++level) {
        bindings.append(ext::commandBinding(QString::number(level),
                                            KeyModifier::Command | KeyModifier::Shift,
                                            QStringLiteral("setHeading%1").arg(level)));
    }
    return bindings;
}

QList<InputRule> HeadingExtension::inputRules() {
    QList<InputRule> rules;
    const auto self = sharedSelf<HeadingExtension>();
    for (int level = 1; level <= 6; ++level) {
        ext::appendRule(rules, QStringLiteral("^%1 $").arg(QString(level, u'#')),
                        ext::weakRule<HeadingExtension>(
                            self, [level](auto& me, const InputRuleMatch& m, EditorContext& c) {
                                return me.applyHeadingRule(level, m, c);
                            }));
    }
    return rules;
}

ToolbarState HeadingExtension::toolbarState(EditorContext& context) {
    return {{QStringLiteral("isHeading"),
             ext::intAttribute(context, TextKey::Heading, ext::selection(context).location)
                 .has_value()}};
}

void HeadingExtension::toggleHeading(std::optional<int> level, EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const int wanted = level.value_or(1);
    {
        UndoStep edit(context);
        const auto [paragraphs, isNew] = ext::paragraphsForBlockChange(context);
        if (paragraphs.isEmpty())
            return;
        if (!isNew && ext::intAttribute(context, TextKey::Heading, paragraphs.location) == wanted) {
            storage->removeAttribute(TextKey::Heading, paragraphs);
            storage->addAttribute(TextKey::Font, QVariant::fromValue(EditorContext::defaultFont()),
                                  paragraphs);
            context.announce(QStringLiteral("Heading removed"));
        } else {
            applyHeading(wanted, paragraphs, *storage);
            context.announce(QStringLiteral("Heading level %1").arg(wanted));
        }
    }
    ext::typeInBlockAtCaret(context);
    context.updateToolbarState();
}

bool HeadingExtension::applyHeadingRule(int level, const InputRuleMatch& match,
                                        EditorContext& context) {
    return applyBlockRule(
        match, context,
        {{TextKey::Heading, level}, {TextKey::Font, QVariant::fromValue(headingFont(level))}}, {});
}

bool HeadingExtension::exitHeading(EditorContext& context) {
    const auto paragraph = emptyBlockParagraph(context, TextKey::Heading);
    if (!paragraph)
        return false;
    ext::replaceWithDefaultParagraph(context, *paragraph);
    return true;
}

bool HeadingExtension::prepareHeadingEnter(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return false;
    const qsizetype caret = storage->selectedRange().location;
    if (caret > storage->length())
        return false;
    const TextRange paragraph = storage->paragraphRange({caret, 0});
    if (paragraph.isEmpty() || paragraph.location >= storage->length())
        return false;
    const QVariant value = storage->attribute(TextKey::Heading, paragraph.location);
    if (value.typeId() != QMetaType::Int && value.typeId() != QMetaType::LongLong)
        return false;
    const int level = value.toInt();
    QString text = storage->string().mid(paragraph.location, paragraph.length);
    while (text.endsWith(u'\n'))
        text.chop(1);
    TextAttributes typing = storage->typingAttributes();
    if (caret < paragraph.location + text.size()) {
        typing.insert(TextKey::Heading, level);
        typing.insert(TextKey::Font, QVariant::fromValue(headingFont(level)));
    } else {
        typing.remove(TextKey::Heading);
        typing.insert(TextKey::Font, QVariant::fromValue(EditorContext::defaultFont()));
    }
    ext::setTypingAttributes(context, typing);
    return true;
}

// --- horizontal rules

AttributedText HorizontalRuleExtension::ruleText() {
    TextAttachment rule;
    rule.kind = attachmentKind;
    return ext::framedByLineBreaks(AttributedText(
        QString(AttachmentCharacter), {{TextKey::Attachment, QVariant::fromValue(rule)}}));
}

void HorizontalRuleExtension::insertRule(EditorContext& context) {
    if (auto* storage = context.textStorage())
        context.insertText(ruleText(), storage->selectedRange());
}

EditorCommandMap HorizontalRuleExtension::commands() {
    return {{QStringLiteral("insertHorizontalRule"),
             ext::action<HorizontalRuleExtension>(sharedSelf<HorizontalRuleExtension>(),
                                                  [](auto&, auto& c) { insertRule(c); })}};
}

QList<InputRule> HorizontalRuleExtension::inputRules() {
    QList<InputRule> rules;
    ext::appendRule(rules, QStringLiteral("^---$"),
                    ext::weakRule<HorizontalRuleExtension>(
                        sharedSelf<HorizontalRuleExtension>(),
                        [](auto&, const InputRuleMatch& m, EditorContext& c) {
                            auto* storage = c.textStorage();
                            if (!storage)
                                return false;
                            // The dashes going and the rule coming are one step to undo.
                            UndoStep edit(c);
                            storage->replace(m.range(0), QString());
                            insertRule(c);
                            return true;
                        }));
    return rules;
}

// --- alignment

void ParagraphExtension::setAlignment(ParagraphStyle::Alignment alignment, EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const auto align = [alignment](ParagraphStyle& style) { style.alignment = alignment; };
    {
        UndoStep edit(context);
        ext::changeParagraphStyles(*storage, storage->paragraphRange(storage->selectedRange()),
                                   align);
    }
    ext::changeTypingParagraphStyle(context, align);
}

EditorCommandMap ParagraphExtension::commands() {
    const auto self = sharedSelf<ParagraphExtension>();
    const auto command = [&self](ParagraphStyle::Alignment alignment) {
        return ext::action<ParagraphExtension>(self, [alignment](auto&, auto& c) {
            setAlignment(alignment, c);
            c.updateToolbarState();
        });
    };
    return {{QStringLiteral("setAlignLeft"), command(ParagraphStyle::Left)},
            {QStringLiteral("setAlignCenter"), command(ParagraphStyle::Center)},
            {QStringLiteral("setAlignRight"), command(ParagraphStyle::Right)}};
}

ToolbarState ParagraphExtension::toolbarState(EditorContext& context) {
    TextAttributes attributes = EditorContext::defaultTypingAttributes();
    if (auto* storage = context.textStorage()) {
        const qsizetype at = storage->selectedRange().location;
        attributes =
            at < storage->length() ? storage->attributesAt(at) : storage->typingAttributes();
    }
    const auto style = TextAttr::paragraphStyle(attributes);
    const auto alignment = style ? style->alignment : ParagraphStyle::Left;
    return {{QStringLiteral("alignLeft"), alignment == ParagraphStyle::Left},
            {QStringLiteral("alignCenter"), alignment == ParagraphStyle::Center},
            {QStringLiteral("alignRight"), alignment == ParagraphStyle::Right}};
}

} // namespace penwick
