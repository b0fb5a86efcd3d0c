#pragma once

#include "editor/core/EditorExtension.h"

namespace penwick {

// Bullet lists: toggling, Tab and Shift+Tab in bullet items, Delete at a marker, "- " and "* ".
class BulletListExtension final : public NodeExtension {
public:
    QString name() const override { return QStringLiteral("bulletList"); }
    QString nodeAttributeKey() const override { return TextKey::BulletListNode; }
    EditorCommandMap commands() override;
    QList<KeyBinding> keyBindings() override;
    QList<InputRule> inputRules() override;
    ToolbarState toolbarState(EditorContext& context) override;

    static QString bulletPrefix();
    static bool isInBulletItem(EditorContext& context);
    bool applyBulletRule(const InputRuleMatch& match, EditorContext& context);
};

// Numbered lists: toggling and "1. ".
class OrderedListExtension final : public NodeExtension {
public:
    QString name() const override { return QStringLiteral("orderedList"); }
    QString nodeAttributeKey() const override { return TextKey::OrderedListNode; }
    EditorCommandMap commands() override;
    QList<InputRule> inputRules() override;
    ToolbarState toolbarState(EditorContext& context) override;

    static QString numberPrefix() { return QStringLiteral("1. "); }
    bool applyOrderedRule(const InputRuleMatch& match, EditorContext& context);
};

// Checklists: a checkbox marker, list type "task" and "penwick.taskItem" for the ticked state.
class TaskListExtension final : public NodeExtension {
public:
    QString name() const override { return QStringLiteral("taskList"); }
    QString nodeAttributeKey() const override { return TextKey::TaskItem; }
    EditorCommandMap commands() override;
    QList<InputRule> inputRules() override;
    BlockBackgroundRendererList blockBackgroundRenderers() override;
    ToolbarState toolbarState(EditorContext& context) override;

    static QString uncheckedPrefix();
    static QString checkedPrefix();
    static QColor itemBackground();
    bool applyTaskRule(bool checked, const InputRuleMatch& match, EditorContext& context);
    void toggleTaskCheck(EditorContext& context);
    void toggleTaskList(EditorContext& context);
};

} // namespace penwick
