#include "editor/view/SlashCommandPanel.h"

#include "editor/core/EditorContext.h"
#include "editor/view/SlashCommandMenu.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace penwick {

namespace {

constexpr Qt::WindowFlags kPanelFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

QWidget* editorWindow(EditorContext& context) {
    auto* view = context.textView();
    auto* widget = view ? qobject_cast<QWidget*>(view->viewObject()) : nullptr;
    return widget ? widget->window() : nullptr;
}

// The usable area of the screen showing the caret (the editor window's screen when the caret
// is on none), in the caret's coordinates.
QRectF availableArea(const QRectF& caretRect, const QWidget* window) {
    const QScreen* screen = QGuiApplication::screenAt(caretRect.center().toPoint());
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->availableGeometry()) : QRectF();
}

} // namespace

SlashCommandPanel::SlashCommandPanel(QObject* parent) : QObject(parent) {
    connect(&m_model, &SlashCommandMenuModel::chosen, this, &SlashCommandPanel::chooseRow);
    connect(&m_model, &SlashCommandMenuModel::dismissRequested, this,
            &SlashCommandPanel::dismissFromMenu);
}

SlashCommandPanel::~SlashCommandPanel() {
    hide();
}

bool SlashCommandPanel::isShown() const {
    return m_panel && m_panel->isVisible();
}

void SlashCommandPanel::show(const QList<SlashCommandItem>& items, const QString& query,
                             const QRectF& caretRect, EditorContext& context) {
    QWidget* parentWindow = editorWindow(context);
    if (!parentWindow)
        return;
    m_context = &context;
    const QPointer<SlashCommandPanel> self(this);
    m_onSelectAction = [self,
                        context = QPointer<EditorContext>(&context)](const SlashCommandItem& item) {
        if (context) {
            if (const auto slash = context->extension<SlashCommandExtension>())
                slash->removeTriggerText(item, *context);
        }
        if (self)
            self->orderOut();
    };
    m_model.setContents(items, query);

    if (m_panel && m_panel->parentWidget() != parentWindow) {
        // The editor moved to another window: the panel belongs above that one.
        m_panel->setParent(parentWindow, kPanelFlags);
    }
    if (!m_panel) {
        m_panel = new QWidget(parentWindow, kPanelFlags);
        m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
        m_panel->setFocusPolicy(Qt::NoFocus);
        m_panel->setObjectName(QStringLiteral("slashCommandPanel"));
        auto* layout = new QVBoxLayout(m_panel);
        layout->setContentsMargins(0, 0, 0, 0);
        m_menu = new SlashCommandMenu(m_model, m_panel);
        layout->addWidget(m_menu);
    }
    m_menu->layout()->activate();
    m_menu->adjustSize();
    const QSize fitting = m_menu->size();
    const QRect frame = SlashCommandMenuModel::panelFrame(caretRect, fitting,
                                                          availableArea(caretRect, parentWindow))
                            .toRect();
    // The window's minimum size comes from its layout: bring it up to the new rows first.
    m_panel->layout()->activate();
    m_panel->setGeometry(frame);
    m_panel->show();
    m_panel->raise();
}

void SlashCommandPanel::orderOut() {
    if (m_panel)
        m_panel->QWidget::hide();
}

void SlashCommandPanel::handleSelection(const SlashCommandItem& item) {
    // A copy: the action may end tracking, which refills or hides the menu.
    const auto action = m_onSelectAction;
    if (action)
        action(item);
}

bool SlashCommandPanel::handleKey(SlashCommandExtension::MenuKey key) {
    return isShown() && m_model.handleKey(key);
}

void SlashCommandPanel::hide() {
    if (m_panel) {
        m_panel->QWidget::hide();
        // Later, not now: hide() may run inside one of the window's own event handlers.
        m_panel->deleteLater();
    }
    m_panel = nullptr;
    m_menu = nullptr;
    m_onSelectAction = nullptr;
    m_context = nullptr;
}

void SlashCommandPanel::chooseRow(int index) {
    if (index < 0 || index >= m_model.items().size())
        return;
    handleSelection(m_model.items().at(index));
}

void SlashCommandPanel::dismissFromMenu() {
    if (m_context) {
        if (const auto slash = m_context->extension<SlashCommandExtension>())
            slash->dismiss();
    }
    orderOut();
}

} // namespace penwick
