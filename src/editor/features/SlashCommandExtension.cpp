#include "editor/features/SlashCommandExtension.h"

#include "editor/core/EditorContext.h"

namespace penwick {

namespace {

// Tab and the Unicode space separators; line breaks are not blank here.
bool isBlank(const QString& text) {
    for (const QChar c : text) {
        if (c != u'\t' && c.category() != QChar::Separator_Space)
            return false;
    }
    return true;
}

SlashCommandItem builtIn(const char* id, const char* label, const char* description,
                         const char* icon, const char* category, const char* command) {
    const QString name = QString::fromLatin1(command);
    return {QString::fromLatin1(id),
            QString::fromLatin1(label),
            QString::fromLatin1(description),
            QString::fromLatin1(icon),
            QString::fromLatin1(category),
            [name](EditorContext& context) { context.executeCommand(name); }};
}

} // namespace

QList<SlashCommandItem> SlashCommandExtension::builtInItems() {
    return {
        builtIn("slash.h1", "Heading 1", "Large heading", "textformat.size", "Headings",
                "setHeading1"),
        builtIn("slash.h2", "Heading 2", "Medium heading", "textformat.size", "Headings",
                "setHeading2"),
        builtIn("slash.h3", "Heading 3", "Small heading", "textformat.size", "Headings",
                "setHeading3"),
        builtIn("slash.bullet", "Bullet List", "Unordered list", "list.bullet", "Lists",
                "toggleBulletList"),
        builtIn("slash.numbered", "Numbered List", "Ordered list", "list.number", "Lists",
                "toggleOrderedList"),
        builtIn("slash.task", "Task List", "Checklist", "checklist", "Lists", "toggleTaskList"),
        builtIn("slash.quote", "Block Quote", "Quote block", "text.quote", "Blocks",
                "toggleBlockQuote"),
        builtIn("slash.code", "Code Block", "Code snippet",
                "chevron.left.forwardslash.chevron.right", "Blocks", "toggleCodeBlock"),
        builtIn("slash.hr", "Horizontal Rule", "Divider line", "minus", "Blocks",
                "insertHorizontalRule"),
        builtIn("slash.table", "Table", "Insert a table", "tablecells", "Blocks", "insertTable"),
        builtIn("slash.image", "Image", "Insert an image", "photo", "Media", "insertImage"),
    };
}

QList<SlashCommandItem> SlashCommandExtension::filteredItems(const EditorContext& context,
                                                             const QString& query) {
    QList<SlashCommandItem> items;
    for (const auto& extension : context.extensions()) {
        if (auto* provider = dynamic_cast<SlashCommandProvider*>(extension.get()))
            items += provider->slashCommandItems();
    }
    items += builtInItems();
    if (query.isEmpty())
        return items;
    const QString needle = query.toLower();
    QList<SlashCommandItem> kept;
    for (const auto& item : std::as_const(items)) {
        if (item.label.toLower().contains(needle) || item.category.toLower().contains(needle))
            kept.append(item);
    }
    return kept;
}

void SlashCommandExtension::onUpdate(EditorContext& context) {
    auto* view = context.textView();
    auto* storage = view ? view->textStorage() : nullptr;
    if (!storage)
        return;
    const qsizetype caret = storage->selectedRange().location;
    if (caret <= 0) {
        endTracking();
        return;
    }
    const QString text = storage->string();
    if (caret > text.size())
        return;
    if (text.at(caret - 1) == u'/' && !m_isTracking) {
        const TextRange paragraph = storage->paragraphRange({caret - 1, 0});
        if (isBlank(text.mid(paragraph.location, caret - 1 - paragraph.location))) {
            m_isTracking = true;
            m_triggerLocation = caret - 1;
            updateMenu(QString(), context);
            return;
        }
    }
    if (!m_isTracking)
        return;
    const qsizetype start = m_triggerLocation + 1;
    if (start >= caret) {
        // Directly after the slash the menu keeps what it showed last.
        if (m_triggerLocation >= caret)
            endTracking();
        return;
    }
    const QString query = text.mid(start, caret - start);
    if (query.contains(u'\n') || query.contains(u' ')) {
        endTracking();
        return;
    }
    updateMenu(query, context);
}

void SlashCommandExtension::onSelectionUpdate(EditorContext& context) {
    if (!m_isTracking)
        return;
    auto* view = context.textView();
    auto* storage = view ? view->textStorage() : nullptr;
    const TextRange selected = storage ? storage->selectedRange() : TextRange{};
    if (selected.location >= m_triggerLocation && (!storage || selected.isEmpty()))
        return;
    endTracking();
}

QList<KeyBinding> SlashCommandExtension::keyBindings() {
    const std::weak_ptr<SlashCommandExtension> weak = sharedSelf<SlashCommandExtension>();
    const auto route = [weak](const char* key, MenuKey menuKey) {
        return KeyBinding{QString::fromLatin1(key), {}, [weak, menuKey](EditorContext&) {
                              const auto self = weak.lock();
                              return self && self->m_isTracking && self->onMenuKey &&
                                     self->onMenuKey(menuKey);
                          }};
    };
    return {route("Up", MenuKey::up), route("Down", MenuKey::down),
            route("Return", MenuKey::choose), route("Escape", MenuKey::dismiss)};
}

void SlashCommandExtension::updateMenu(const QString& query, EditorContext& context) {
    const QList<SlashCommandItem> items = filteredItems(context, query);
    auto* storage = context.textStorage();
    const qsizetype caret = storage ? storage->selectedRange().location : 0;
    const QRectF rect = context.firstRect({caret, 0}).value_or(QRectF());
    if (onShowMenu)
        onShowMenu(items, query, rect);
}

void SlashCommandExtension::removeTriggerText(const SlashCommandItem& item,
                                              EditorContext& context) {
    auto* view = context.textView();
    auto* storage = view ? view->textStorage() : nullptr;
    if (!storage)
        return;
    const qsizetype caret = storage->selectedRange().location;
    if (!m_isTracking || caret <= m_triggerLocation || caret > storage->length() ||
        storage->string().at(m_triggerLocation) != u'/') {
        endTracking();
        return;
    }
    view->insertText(AttributedText(), {m_triggerLocation, caret - m_triggerLocation});
    if (item.action)
        item.action(context);
    endTracking();
}

void SlashCommandExtension::endTracking() {
    if (!m_isTracking)
        return;
    m_isTracking = false;
    if (onHideMenu)
        onHideMenu();
}

} // namespace penwick
