#pragma once

#include "editor/core/EditorExtension.h"

#include <QRectF>

#include <functional>

namespace penwick {

// Slash commands: a "/" typed as the first character of a paragraph other than spaces and tabs
// starts tracking the text typed after it as a query, the host is asked to show the matching
// commands at the caret, and a chosen command removes the slash and the query (as typing would,
// undoably) and runs. It draws nothing; the host shows the menu through the callbacks.
//
// While it tracks and the host has set `onMenuKey`, Up, Down, Return and Escape (without
// modifiers) go to the host's menu before any other binding, so the menu is driven from the
// keyboard while the text keeps the focus. Keys the host declines take their usual way.
//
// No preset contains it: a host adds it to an editor's extensions.
class SlashCommandExtension final : public EditorExtension {
public:
    enum class MenuKey { up, down, choose, dismiss };

    // Before the block extensions' Return handling and the gap cursor's arrow keys.
    static constexpr int DefaultPriority = 80;

    QString name() const override { return QStringLiteral("slashCommand"); }
    int priority() const override { return DefaultPriority; }
    void onUpdate(EditorContext& context) override;
    void onSelectionUpdate(EditorContext& context) override;
    QList<KeyBinding> keyBindings() override;

    bool isTracking() const { return m_isTracking; }
    qsizetype triggerLocation() const { return m_triggerLocation; }

    // The eleven built-in items, in menu order.
    static QList<SlashCommandItem> builtInItems();
    // The items offered for `query`: the slash command providers' items in extension order, then
    // the built-in ones; a non-empty query keeps those whose label or category contains it,
    // ignoring case.
    static QList<SlashCommandItem> filteredItems(const EditorContext& context,
                                                 const QString& query);

    // Carries out a chosen item: removes the slash and the query through the view's own text
    // insertion, runs the item and ends tracking. Does nothing without a view, or when the caret
    // no longer stands after the slash (the trigger text is then not where tracking left it).
    void removeTriggerText(const SlashCommandItem& item, EditorContext& context);
    // Ends tracking as if the command had been left (Escape in the menu).
    void dismiss() { endTracking(); }

    // Items, query and the caret's rectangle in screen coordinates.
    std::function<void(const QList<SlashCommandItem>& items, const QString& query,
                       const QRectF& caretRect)>
        onShowMenu;
    std::function<void()> onHideMenu;
    // Answers whether the menu took the key.
    std::function<bool(MenuKey key)> onMenuKey;

private:
    void updateMenu(const QString& query, EditorContext& context);
    void endTracking();

    bool m_isTracking = false;
    qsizetype m_triggerLocation = 0;
};

} // namespace penwick
