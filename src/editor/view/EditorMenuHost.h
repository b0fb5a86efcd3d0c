#pragma once

#include "editor/features/BubbleMenuModel.h"
#include "editor/features/LinkPopoverModel.h"
#include "editor/view/BubbleMenuView.h"
#include "editor/view/LinkPopoverView.h"
#include "editor/view/SlashCommandPanel.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>

namespace penwick {

class BubbleMenuExtension;
class EditorContext;
class LinkExtension;
class SlashCommandExtension;
class WickTextView;

// The menus of one live editor: the bubble menu over a selection, the slash command panel at the
// caret and the link popover. It sets the callbacks of the context's bubble menu, slash command
// and link extensions (those installed; again whenever the extensions change) and shows the
// windows they ask for, parented to the editor's window. The bubble menu and the slash panel never
// take the focus from the text; the link popover takes it while the user types a target and gives
// it back when it closes. Its callbacks hold it weakly; it clears them when it goes.
class EditorMenuHost final : public QObject {
    Q_OBJECT
public:
    EditorMenuHost(WickTextView& view, EditorContext& context, QObject* parent = nullptr);
    ~EditorMenuHost() override;

    SlashCommandPanel& slashPanel() { return m_slashPanel; }
    BubbleMenuModel& bubbleModel() { return m_bubbleModel; }
    LinkPopoverModel& linkModel() { return m_linkModel; }
    // The windows, once first shown.
    BubbleMenuView* bubbleMenu() const { return m_bubble; }
    LinkPopoverView* linkPopover() const { return m_linkPopover; }

private:
    void install();
    void uninstall();
    QWidget* editorWindow() const;
    void showBubble(const QRectF& selectionRect);
    void hideBubble();
    void showLinkPopover(const QString& selectedText, const QRectF& anchor);
    void insertLink();
    void closeLinkPopover();

    QPointer<WickTextView> m_view;
    QPointer<EditorContext> m_context;
    SlashCommandPanel m_slashPanel;
    BubbleMenuModel m_bubbleModel;
    LinkPopoverModel m_linkModel;
    QPointer<BubbleMenuView> m_bubble;
    QPointer<LinkPopoverView> m_linkPopover;
    std::weak_ptr<BubbleMenuExtension> m_bubbleExtension;
    std::weak_ptr<SlashCommandExtension> m_slashExtension;
    std::weak_ptr<LinkExtension> m_linkExtension;
};

} // namespace penwick
