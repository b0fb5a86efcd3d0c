#include "editor/view/EditorMenuHost.h"

#include "editor/core/EditorContext.h"
#include "editor/extensions/LinkExtension.h"
#include "editor/features/BubbleMenuExtension.h"
#include "editor/features/SlashCommandExtension.h"
#include "editor/view/BubbleMenuView.h"
#include "editor/view/LinkPopoverView.h"
#include "editor/view/WickTextView.h"

namespace penwick {

EditorMenuHost::EditorMenuHost(WickTextView& view, EditorContext& context, QObject* parent)
    : QObject(parent), m_view(&view), m_context(&context), m_slashPanel(this),
      m_bubbleModel(context) {
    connect(&m_linkModel, &LinkPopoverModel::insertRequested, this, &EditorMenuHost::insertLink);
    connect(&m_linkModel, &LinkPopoverModel::dismissRequested, this,
            &EditorMenuHost::closeLinkPopover);
    connect(&context, &EditorContext::extensionsChanged, this, &EditorMenuHost::install);
    install();
}

EditorMenuHost::~EditorMenuHost() {
    uninstall();
    m_slashPanel.hide();
    delete m_bubble.data();
    delete m_linkPopover.data();
}

void EditorMenuHost::install() {
    uninstall();
    if (!m_context)
        return;
    const QPointer<EditorMenuHost> self(this);
    if (const auto bubble = m_context->extension<BubbleMenuExtension>()) {
        bubble->onShow = [self](const QRectF& rect) {
            if (self)
                self->showBubble(rect);
        };
        bubble->onHide = [self] {
            if (self)
                self->hideBubble();
        };
        m_bubbleExtension = bubble;
    }
    if (const auto slash = m_context->extension<SlashCommandExtension>()) {
        slash->onShowMenu = [self](const QList<SlashCommandItem>& items, const QString& query,
                                   const QRectF& caretRect) {
            if (self && self->m_context)
                self->m_slashPanel.show(items, query, caretRect, *self->m_context);
        };
        slash->onHideMenu = [self] {
            if (self)
                self->m_slashPanel.orderOut();
        };
        slash->onMenuKey = [self](SlashCommandExtension::MenuKey key) {
            return self && self->m_slashPanel.handleKey(key);
        };
        m_slashExtension = slash;
    }
    if (const auto link = m_context->extension<LinkExtension>()) {
        link->onShowLinkPopover = [self](const QString& selectedText, const QRectF& anchor) {
            if (self)
                self->showLinkPopover(selectedText, anchor);
        };
        link->onHideLinkPopover = [self] {
            if (self)
                self->closeLinkPopover();
        };
        m_linkExtension = link;
    }
}

void EditorMenuHost::uninstall() {
    if (const auto bubble = m_bubbleExtension.lock()) {
        bubble->onShow = nullptr;
        bubble->onHide = nullptr;
    }
    if (const auto slash = m_slashExtension.lock()) {
        slash->onShowMenu = nullptr;
        slash->onHideMenu = nullptr;
        slash->onMenuKey = nullptr;
    }
    if (const auto link = m_linkExtension.lock()) {
        link->onShowLinkPopover = nullptr;
        link->onHideLinkPopover = nullptr;
    }
    m_bubbleExtension.reset();
    m_slashExtension.reset();
    m_linkExtension.reset();
}

QWidget* EditorMenuHost::editorWindow() const {
    return m_view ? m_view->window() : nullptr;
}

void EditorMenuHost::showBubble(const QRectF& selectionRect) {
    QWidget* window = editorWindow();
    if (!window)
        return;
    if (!m_bubble)
        m_bubble = new BubbleMenuView(m_bubbleModel, window);
    else if (m_bubble->parentWidget() != window)
        m_bubble->setParent(window, BubbleMenuView::WindowFlags);
    // The visible text is the menu's room: around it lie the find bar, the toolbar and the
    // edges of the editor.
    const QWidget* text = m_view->viewport();
    m_bubble->showAt(selectionRect, QRectF(text->mapToGlobal(QPoint(0, 0)), text->size()));
}

void EditorMenuHost::hideBubble() {
    if (m_bubble)
        m_bubble->hide();
}

void EditorMenuHost::showLinkPopover(const QString& selectedText, const QRectF& anchor) {
    QWidget* window = editorWindow();
    if (!window)
        return;
    if (!m_linkPopover)
        m_linkPopover = new LinkPopoverView(m_linkModel, window);
    else if (m_linkPopover->parentWidget() != window)
        m_linkPopover->setParent(window, m_linkPopover->windowFlags());
    m_linkModel.reset(QString(), selectedText);
    m_linkPopover->showAt(anchor);
}

void EditorMenuHost::insertLink() {
    if (m_context)
        LinkExtension::insertLink(m_linkModel.urlText(), m_linkModel.displayText(), *m_context);
    closeLinkPopover();
}

void EditorMenuHost::closeLinkPopover() {
    if (m_linkPopover)
        m_linkPopover->hide();
    if (m_view) {
        m_view->activateWindow();
        m_view->setFocus(Qt::PopupFocusReason);
    }
}

} // namespace penwick
