#include "editor/extensions/ListExtensions.h"

#include "editor/extensions/BlockRenderers.h"
#include "editor/extensions/ExtensionSupport.h"
#include "editor/extensions/IndentExtension.h"

#include <QScopeGuard>

namespace penwick {

namespace {

using Kind = DocumentAnnotations::ListKind;

bool listTypeIs(EditorContext& context, const QString& type) {
    const QVariant value = context.attribute(TextKey::ListType, ext::selection(context).location);
    return value.typeId() == QMetaType::QString && value.toString() == type;
}

std::optional<int> integerAt(const TextStorage& storage, const QString& key, qsizetype at) {
    if (at < 0 || at >= storage.length())
        return std::nullopt;
    const QVariant value = storage.attribute(key, at);
    if (value.typeId() != QMetaType::Int && value.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return value.toInt();
}

} // namespace

// --- bullets

QString BulletListExtension::bulletPrefix() {
    return QStringLiteral("\u2022 ");
}

bool BulletListExtension::isInBulletItem(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return false;
    const TextRange paragraphs = storage->paragraphRange(storage->selectedRange());
    QString text = storage->string().mid(paragraphs.location, paragraphs.length);
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove(0, 1);
    return !text.isEmpty() &&
           (text.front() == u'\u2022' || text.front() == u'\u25E6' || text.front() == u'\u25AA');
}

EditorCommandMap BulletListExtension::commands() {
    const auto self = sharedSelf<BulletListExtension>();
    return {{QStringLiteral("toggleBulletList"),
             ext::action<BulletListExtension>(self,
                                              [](auto&, auto& c) {
                                                  IndentExtension::toggleList(bulletPrefix(),
                                                                              Kind::bullet, c);
                                              })},
            {QStringLiteral("indentList"), std::make_shared<ClosureCommand>([](EditorContext& c) {
                 IndentExtension::indentListItem(c);
                 return true;
             })},
            {QStringLiteral("outdentList"), std::make_shared<ClosureCommand>([](EditorContext& c) {
                 IndentExtension::outdentListItem(c);
                 return true;
             })}};
}

QList<KeyBinding> BulletListExtension::keyBindings() {
    const auto inItem = [](void (*operation)(EditorContext&)) {
        return [operation](EditorContext& context) {
            if (!isInBulletItem(context))
                return false;
            operation(context);
            return true;
        };
    };
    // Matched on key codes, so Shift+Tab (reported as Backtab) reaches the second binding.
    return {KeyBinding{QStringLiteral("\t"), {}, inItem(&IndentExtension::indentListItem)},
            KeyBinding{QStringLiteral("\t"), KeyModifier::Shift,
                       inItem(&IndentExtension::outdentListItem)},
            KeyBinding{QString(QChar(0x7F)), {}, &IndentExtension::exitListAtMarker}};
}

bool BulletListExtension::applyBulletRule(const InputRuleMatch& match, EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return false;
    const TextRange typed = match.range(0);
    UndoStep edit(context);
    storage->replace(typed, AttributedText(bulletPrefix(), storage->typingAttributes()));
    const TextRange paragraph = storage->paragraphRange({typed.location, 0});
    storage->addAttribute(TextKey::ListLevel, 1, paragraph);
    storage->addAttribute(TextKey::ListType, QStringLiteral("bullet"), paragraph);
    return true;
}

QList<InputRule> BulletListExtension::inputRules() {
    QList<InputRule> rules;
    const auto rule = ext::weakRule<BulletListExtension>(
        sharedSelf<BulletListExtension>(),
        [](auto& self, const InputRuleMatch& m, EditorContext& c) {
            return self.applyBulletRule(m, c);
        });
    ext::appendRule(rules, QStringLiteral("^- $"), rule);
    ext::appendRule(rules, QStringLiteral("^\\* $"), rule);
    return rules;
}

ToolbarState BulletListExtension::toolbarState(EditorContext& context) {
    return {{QStringLiteral("isBulletList"), listTypeIs(context, QStringLiteral("bullet"))}};
}

// --- numbers

EditorCommandMap OrderedListExtension::commands() {
    return {
        {QStringLiteral("toggleOrderedList"),
         ext::action<OrderedListExtension>(sharedSelf<OrderedListExtension>(), [](auto&, auto& c) {
             IndentExtension::toggleList(numberPrefix(), Kind::ordered, c);
         })}};
}

bool OrderedListExtension::applyOrderedRule(const InputRuleMatch& match, EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return false;
    const TextRange typed = match.range(0);
    int level = 1;
    if (typed.location > 0) {
        const qsizetype previous = storage->paragraphRange({typed.location - 1, 0}).location;
        const auto previousLevel = integerAt(*storage, TextKey::ListLevel, previous);
        if (previousLevel &&
            storage->attribute(TextKey::ListType, previous).toString() == QLatin1String("ordered"))
            level = *previousLevel;
    }
    bool fits = false;
    const qlonglong parsed = match.result.captured(1).toLongLong(&fits);
    const qint64 number = fits && parsed <= std::numeric_limits<int>::max() ? parsed : 1;
    UndoStep edit(context);
    storage->replace(typed, AttributedText(IndentExtension::orderedMarker(number, level),
                                           storage->typingAttributes()));
    const TextRange paragraph = storage->paragraphRange({typed.location, 0});
    storage->addAttribute(TextKey::ListLevel, level, paragraph);
    storage->addAttribute(TextKey::ListType, QStringLiteral("ordered"), paragraph);
    storage->addAttribute(TextKey::ParagraphStyle,
                          QVariant::fromValue(IndentExtension::listParagraphStyle(level, false)),
                          paragraph);
    return true;
}

QList<InputRule> OrderedListExtension::inputRules() {
    return ext::singleRule(sharedSelf<OrderedListExtension>(), QStringLiteral("^(\\d+)\\. $"),
                           &OrderedListExtension::applyOrderedRule);
}

ToolbarState OrderedListExtension::toolbarState(EditorContext& context) {
    return {{QStringLiteral("isOrderedList"), listTypeIs(context, QStringLiteral("ordered"))}};
}

// --- tasks

QString TaskListExtension::uncheckedPrefix() {
    return QStringLiteral("\u2610 ");
}

QString TaskListExtension::checkedPrefix() {
    return QStringLiteral("\u2611 ");
}

QColor TaskListExtension::itemBackground() {
    return QColor::fromRgbF(52.0f / 255, 199.0f / 255, 89.0f / 255, 0.15f);
}

EditorCommandMap TaskListExtension::commands() {
    const auto self = sharedSelf<TaskListExtension>();
    return {
        {QStringLiteral("toggleTaskList"),
         ext::action<TaskListExtension>(self, [](auto& me, auto& c) { me.toggleTaskList(c); })},
        {QStringLiteral("toggleTaskCheck"),
         ext::action<TaskListExtension>(self, [](auto& me, auto& c) { me.toggleTaskCheck(c); })}};
}

QList<InputRule> TaskListExtension::inputRules() {
    QList<InputRule> rules;
    const auto self = sharedSelf<TaskListExtension>();
    for (const bool checked : {false, true}) {
        ext::appendRule(rules,
                        checked ? QStringLiteral("^\\[x\\] $") : QStringLiteral("^\\[ \\] $"),
                        ext::weakRule<TaskListExtension>(
                            self, [checked](auto& me, const InputRuleMatch& m, EditorContext& c) {
                                return me.applyTaskRule(checked, m, c);
                            }));
    }
    return rules;
}

BlockBackgroundRendererList TaskListExtension::blockBackgroundRenderers() {
    return {std::make_shared<RoundedFillRenderer>(nodeAttributeKey(), itemBackground(), 4)};
}

ToolbarState TaskListExtension::toolbarState(EditorContext& context) {
    return {{QStringLiteral("isTaskList"), listTypeIs(context, QStringLiteral("task"))}};
}

bool TaskListExtension::applyTaskRule(bool checked, const InputRuleMatch& match,
                                      EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return false;
    const TextRange typed = match.range(0);
    TextAttributes attributes = storage->typingAttributes();
    attributes.insert(TextKey::TaskItem, checked);
    UndoStep edit(context);
    storage->replace(typed,
                     AttributedText(checked ? checkedPrefix() : uncheckedPrefix(), attributes));
    const TextRange paragraph = storage->paragraphRange({typed.location, 0});
    storage->addAttribute(TextKey::ListLevel, 1, paragraph);
    storage->addAttribute(TextKey::ListType, QStringLiteral("task"), paragraph);
    return true;
}

void TaskListExtension::toggleTaskCheck(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    const TextRange covered = storage->paragraphRange(storage->selectedRange());
    const QString first = IndentExtension::paragraphText(*storage, covered.location);
    bool checked = false;
    if (first.startsWith(uncheckedPrefix()))
        checked = true;
    else if (!first.startsWith(checkedPrefix()))
        return;
    // The first paragraph decides the new state; every selected item gets both its box and its
    // stored state, so what is drawn never disagrees with what is saved.
    const QString all = storage->string();
    QList<TextRange> paragraphs;
    for (qsizetype at = covered.location; at < covered.end();) {
        const TextRange paragraph = AttributedText::paragraphRange(all, {at, 0});
        paragraphs.append(paragraph);
        at = std::max(paragraph.end(), at + 1);
    }
    UndoStep edit(context);
    for (const TextRange& paragraph : paragraphs) {
        const QString text = all.mid(paragraph.location, paragraph.length);
        if (!IndentExtension::checkboxMarkerLength(text))
            continue;
        storage->replace({paragraph.location, 2}, checked ? checkedPrefix() : uncheckedPrefix());
        storage->addAttribute(TextKey::TaskItem, checked, paragraph);
    }
}

void TaskListExtension::toggleTaskList(EditorContext& context) {
    auto* storage = context.textStorage();
    if (!storage)
        return;
    // Once the step below has ended, the caret types in what the paragraph became.
    const auto typeInItem = qScopeGuard([&context] { ext::typeInBlockAtCaret(context); });
    // The marker and the attributes change as one step to undo.
    UndoStep step(context);
    const qsizetype start = storage->paragraphRange(storage->selectedRange()).location;
    const bool quoted =
        start < storage->length() && storage->attribute(TextKey::BlockQuote, start).isValid();
    const QString text = IndentExtension::paragraphText(*storage, start);
    if (text.startsWith(uncheckedPrefix()) || text.startsWith(checkedPrefix())) {
        context.insertText(AttributedText(), {start, 2});
        const TextRange paragraph = storage->paragraphRange({start, 0});
        UndoStep edit(context);
        storage->removeAttribute(TextKey::TaskItem, paragraph);
        storage->removeAttribute(TextKey::ListLevel, paragraph);
        storage->removeAttribute(TextKey::ListType, paragraph);
        if (quoted)
            IndentExtension::restyleQuoted(*storage, paragraph);
        return;
    }
    const int level = integerAt(*storage, TextKey::ListLevel, start).value_or(1);
    IndentExtension::removeListMarker(context, start);
    TextAttributes attributes = storage->typingAttributes();
    attributes.insert(TextKey::TaskItem, false);
    context.insertText(AttributedText(uncheckedPrefix(), attributes), {start, 0});
    const TextRange paragraph = storage->paragraphRange({start, 0});
    UndoStep edit(context);
    storage->addAttribute(TextKey::ListLevel, level, paragraph);
    storage->addAttribute(TextKey::ListType, QStringLiteral("task"), paragraph);
    if (quoted) {
        storage->addAttribute(TextKey::ParagraphStyle,
                              QVariant::fromValue(IndentExtension::listParagraphStyle(level, true)),
                              paragraph);
        IndentExtension::restyleQuoted(*storage, paragraph);
    }
}

} // namespace penwick
