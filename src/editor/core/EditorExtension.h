#pragma once

#include "editor/core/EditorCommand.h"
#include "editor/core/EditorRules.h"
#include "editor/core/KeyBinding.h"
#include "editor/core/MarkType.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace penwick {

class EditorContext;

using ToolbarState = QMap<QString, bool>;
using BlockBackgroundRendererList = QList<std::shared_ptr<BlockBackgroundRenderer>>;

// The contract of every editor extension: a mark, a block type, a paste treatment, an editing aid.
//
// Extensions are shared objects (always made with std::make_shared): the context holds them
// strongly, and the commands and callbacks they hand out hold them weakly. Every hook has a
// do-nothing default, so an extension implements only what it contributes.
//
// Contributions (commands, key bindings, input and paste rules) are asked once per installation;
// renderers and toolbar state are asked each time they are needed.
class EditorExtension : public std::enable_shared_from_this<EditorExtension> {
public:
    static constexpr int DefaultPriority = 100;

    virtual ~EditorExtension() = default;

    virtual QString name() const = 0;
    // Lower runs first; equal priorities keep the order in which they were given.
    virtual int priority() const { return DefaultPriority; }

    virtual void onCreate(EditorContext& context) { Q_UNUSED(context) }
    virtual void onDestroy(EditorContext& context) { Q_UNUSED(context) }
    virtual void onUpdate(EditorContext& context) { Q_UNUSED(context) }
    virtual void onSelectionUpdate(EditorContext& context) { Q_UNUSED(context) }
    virtual void onFocus(EditorContext& context) { Q_UNUSED(context) }
    virtual void onBlur(EditorContext& context) { Q_UNUSED(context) }

    virtual EditorCommandMap commands() { return {}; }
    virtual QList<KeyBinding> keyBindings() { return {}; }
    virtual QList<InputRule> inputRules() { return {}; }
    virtual QList<PasteRule> pasteRules() { return {}; }
    virtual BlockBackgroundRendererList blockBackgroundRenderers() { return {}; }
    virtual ToolbarState toolbarState(EditorContext& context) {
        Q_UNUSED(context)
        return {};
    }

protected:
    // This extension as its concrete type, for commands and callbacks that must hold it weakly.
    template <class T> std::shared_ptr<T> sharedSelf() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T> std::weak_ptr<T> weakSelf() { return sharedSelf<T>(); }
};

// An inline mark (bold, link, mention…).
class MarkExtension : public EditorExtension {
public:
    virtual MarkType markType() const = 0;
};

// A block node; `nodeAttributeKey` is the attribute that marks text of that block type.
class NodeExtension : public EditorExtension {
public:
    virtual QString nodeAttributeKey() const = 0;
};

// An extension that offers entries of the slash menu.
class SlashCommandProvider : public EditorExtension {
public:
    virtual QList<SlashCommandItem> slashCommandItems() = 0;
};

using EditorExtensionList = QList<std::shared_ptr<EditorExtension>>;

} // namespace penwick
