#include "ui/helper/HelperToolsGrid.h"

#include "helper/HelperWickSearchController.h"
#include "kit/PWSectionLabel.h"
#include "ui/helper/HelperToolWidgets.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace penwick {

HelperToolsGrid::HelperToolsGrid(HelperWickSearchController& controller, Scheduler& scheduler,
                                 CursorPosition cursor, QWidget* parent)
    : QScrollArea(parent), m_model(controller, scheduler, std::move(cursor)) {
    setObjectName(helperWickId(u"tools"));
    setAccessibleName(QStringLiteral("Tools"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);

    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 10);
    column->setSpacing(0);
    column->addWidget(new PWSectionLabel(QStringLiteral("Icons/lucide-wrench"),
                                         QStringLiteral("Tools"), 11, 12, 16, 8, 4,
                                         PWSectionLabel::defaultStyle(), m_body));
    auto* gridHolder = new QWidget(m_body);
    gridHolder->setObjectName(helperWickId(u"tools.grid"));
    m_grid = new QGridLayout(gridHolder);
    m_grid->setContentsMargins(16, 6, 16, 6);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(10);
    for (int column = 0; column < HelperWickViewModel::kToolColumns; ++column)
        m_grid->setColumnStretch(column, 1);
    column->addWidget(gridHolder);
    column->addStretch();
    setWidget(m_body);
    // The panel's white shows through; the scroll area would fill its content with the window
    // colour.
    m_body->setAutoFillBackground(false);

    HelperWickViewModel& vm = m_model.viewModel();
    m_notifiers.push_back(vm.bindableSearchText().addNotifier([this] { rebuildCards(); }));
    m_notifiers.push_back(vm.bindableCapturedText().addNotifier([this] { refreshLooks(); }));
    m_notifiers.push_back(vm.bindableIsMouseNavigating().addNotifier([this] { refreshLooks(); }));
    m_notifiers.push_back(vm.bindableSelectedToolFlatIndex().addNotifier([this] {
        refreshLooks();
        followSelection();
    }));
    // Queued: after the field's own focus event, the card the arrows point at is told.
    connect(
        qApp, &QApplication::focusChanged, this, [this] { refreshLooks(); }, Qt::QueuedConnection);
    rebuildCards();
}

HelperToolsGrid::~HelperToolsGrid() = default;

HelperToolCard* HelperToolsGrid::card(HelperWickToolType tool) const {
    for (HelperToolCard* card : m_cards)
        if (card->tool() == tool)
            return card;
    return nullptr;
}

QSize HelperToolsGrid::sizeHint() const {
    return m_body->sizeHint();
}

void HelperToolsGrid::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    fitContent();
    m_model.appeared();
    refreshLooks();
}

void HelperToolsGrid::rebuildCards() {
    const QList<HelperWickToolType> tools = m_model.tools();
    if (tools == m_shownTools && !m_cards.isEmpty())
        return refreshLooks();
    m_shownTools = tools;
    for (HelperToolCard* card : std::exchange(m_cards, {}))
        delete card;
    for (int i = 0; i < tools.size(); ++i) {
        const HelperWickToolType tool = tools.at(i);
        auto* card = new HelperToolCard(tool, m_grid->parentWidget());
        card->onHover = [this, tool](bool entering) {
            m_model.hover(tool, entering);
            refreshLooks();
        };
        card->onActivate = [this, tool] { m_model.click(tool); };
        m_grid->addWidget(card, i / HelperWickViewModel::kToolColumns,
                          i % HelperWickViewModel::kToolColumns);
        m_cards.append(card);
    }
    refreshLooks();
    fitContent();
}

void HelperToolsGrid::fitContent() {
    // Every card shows: the grid is as high as its content (a few rows at most).
    m_body->layout()->activate();
    setFixedHeight(m_body->sizeHint().height());
}

void HelperToolsGrid::refreshLooks() {
    const bool enabled = m_model.areCardsEnabled();
    // The keyboard stays in the search field; the selected card is where its arrows point, and
    // the focus for assistive technologies while the field has the keyboard.
    const QWidget* focused = QApplication::focusWidget();
    const bool keyboardOnCards = isVisible() && focused && focused->window() == window() &&
                                 qobject_cast<const QLineEdit*>(focused);
    for (HelperToolCard* card : m_cards) {
        const bool selected = m_model.isCardSelected(card->tool());
        card->setLook(selected, enabled);
        card->setKeyboardCurrent(selected && keyboardOnCards);
    }
}

void HelperToolsGrid::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    refreshLooks();
}

void HelperToolsGrid::followSelection() {
    const std::optional<HelperWickToolType> target = m_model.scrollTarget();
    if (!target)
        return;
    if (HelperToolCard* chosen = card(*target))
        ensureWidgetVisible(chosen, 0, (viewport()->height() - chosen->height()) / 2);
}

} // namespace penwick
