#include "ui/helper/HelperWickCardStrip.h"

#include "helper/HelperWickViewModel.h"
#include "ui/helper/HelperToolModels.h"
#include "ui/helper/HelperWickCardAccessible.h"
#include "ui/helper/HelperWickCardDelegate.h"
#include "ui/helper/HelperWickStripModel.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

namespace penwick {

QString helperWickSectionTitle(HelperWickSection section) {
    switch (section) {
    case HelperWickSection::pinned:
        return QStringLiteral("Pinned");
    case HelperWickSection::recents:
        return QStringLiteral("Recents");
    case HelperWickSection::searchResults:
        return QStringLiteral("Results");
    case HelperWickSection::categories:
        return QStringLiteral("Collections");
    default:
        return {};
    }
}

QString helperWickSectionIcon(HelperWickSection section) {
    switch (section) {
    case HelperWickSection::pinned:
        return QStringLiteral("Icons/pin");
    case HelperWickSection::recents:
        return QStringLiteral("Icons/clock");
    case HelperWickSection::searchResults:
        return QStringLiteral("Icons/search");
    case HelperWickSection::categories:
        return QStringLiteral("Icons/layout-grid");
    default:
        return {};
    }
}

QString helperWickSectionId(HelperWickSection section) {
    switch (section) {
    case HelperWickSection::pinned:
        return helperWickId(u"pinned");
    case HelperWickSection::recents:
        return helperWickId(u"recents");
    case HelperWickSection::searchResults:
        return helperWickId(u"search-results");
    case HelperWickSection::categories:
        return helperWickId(u"collections");
    default:
        return helperWickId(u"category-detail");
    }
}

namespace {

constexpr auto kScrollToSelection = std::chrono::milliseconds(150);
constexpr int kCardSpacing = 10;

} // namespace

HelperWickCardStrip::HelperWickCardStrip(HelperWickSearchController& controller,
                                         HelperWickSection section, QWidget* parent)
    : QListView(parent), m_controller(controller), m_section(section) {
    // Before the name: with a screen reader listening, naming the strip makes its accessible
    // interface, which must already be the card strip's.
    installHelperWickCardAccessibility();
    setObjectName(helperWickSectionId(section) + QStringLiteral(".strip"));
    setAccessibleName(helperWickSectionTitle(section));
    auto* model = new HelperWickStripModel;
    model->setParent(this);
    setModel(model);
    setItemDelegate(new HelperWickCardDelegate(controller, section, *model, this));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setSpacing(kCardSpacing / 2);
    setUniformItemSizes(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setViewportMargins(16 - kCardSpacing / 2, 6 - kCardSpacing / 2, 16, 0);
    setFixedHeight(kHelperWickCardSize.height() + 2 * 6 + 4);
    viewport()->setAutoFillBackground(false);
    // Transparent through the palette: a style sheet per strip would cost every rebuild a style.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    forgetEarlyCardStripAccessible(this);
}

void HelperWickCardStrip::setTemplates(TemplateList templates) {
    resetScroll();
    static_cast<HelperWickStripModel*>(model())->reset(std::move(templates), {}, false, false);
    listRefilled();
}

void HelperWickCardStrip::setCategories(std::vector<std::shared_ptr<TemplateCategory>> categories) {
    resetScroll();
    static_cast<HelperWickStripModel*>(model())->reset({}, std::move(categories), true, false);
    listRefilled();
}

void HelperWickCardStrip::setCollectionTemplates(TemplateList templates) {
    // The narrow back card makes the items differ in width.
    setUniformItemSizes(false);
    resetScroll();
    static_cast<HelperWickStripModel*>(model())->reset(std::move(templates), {}, false, true);
    listRefilled();
}

void HelperWickCardStrip::listRefilled() {
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}

int HelperWickCardStrip::count() const {
    return model()->rowCount();
}

QString HelperWickCardStrip::cardTitle(int row) const {
    return model()->index(row, 0).data().toString();
}

void HelperWickCardStrip::followSelection() {
    viewport()->update();
    HelperWickViewModel& vm = m_controller.viewModel();
    if (vm.isMouseNavigating() || vm.activeSection() != m_section)
        return;
    const int row = vm.selectedIndex();
    if (row < 0 || row >= count())
        return;
    // Centre the card, eased over 0.15 s from wherever the strip is now.
    QScrollBar* bar = horizontalScrollBar();
    const QRect card = visualRect(model()->index(row, 0));
    const int target = std::clamp(bar->value() + card.center().x() - viewport()->width() / 2,
                                  bar->minimum(), bar->maximum());
    if (!m_scroll || !m_scroll->isRunning()) {
        if (target == bar->value())
            return;
        m_scroll.emplace(m_controller.scheduler(), bar->value());
    } else if (m_scroll->target() == target) {
        return;
    }
    m_scroll->start(target, kScrollToSelection, QEasingCurve::InOutQuad,
                    [bar = QPointer<QScrollBar>(bar)](double value) {
                        if (bar)
                            bar->setValue(qRound(value));
                    });
}

// New items start at the strip's beginning; a scroll still running was for the old ones.
void HelperWickCardStrip::resetScroll() {
    if (m_scroll)
        m_scroll->stop();
}

QString HelperWickCardStrip::cardAccessibleName(int row) const {
    return model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
}

QString HelperWickCardStrip::cardAccessibleDescription(int row) const {
    return model()->index(row, 0).data(Qt::AccessibleDescriptionRole).toString();
}

bool HelperWickCardStrip::isCardSelected(int row) const {
    return row >= 0 && row < count() && m_controller.isCardSelected(m_section, row);
}

QRect HelperWickCardStrip::cardRect(int row) const {
    if (row < 0 || row >= count())
        return {};
    const QRect inViewport = visualRect(model()->index(row, 0)) & viewport()->rect();
    if (inViewport.isEmpty())
        return {};
    return inViewport.translated(viewport()->pos());
}

const void* HelperWickCardStrip::cardItem(int row) const {
    return static_cast<const HelperWickStripModel*>(model())->itemAt(row, this);
}

int HelperWickCardStrip::rowOfCard(const void* item) const {
    if (!item)
        return -1;
    for (int row = 0; row < count(); ++row)
        if (cardItem(row) == item)
            return row;
    return -1;
}

void HelperWickCardStrip::activateCard(int row) {
    auto* items = static_cast<HelperWickStripModel*>(model());
    if (row < 0 || row >= count())
        return;
    if (items->isBackCard(row)) {
        m_controller.viewModel().closeCategory();
    } else if (const auto chosen = items->templateAt(row)) {
        // The card's template as drawn; the selection is not moved first.
        if (m_controller.callbacks().onSelect)
            m_controller.callbacks().onSelect(chosen);
    } else if (items->holdsCategories) {
        m_controller.viewModel().openCategory(items->categories.at(std::size_t(row)));
    }
}

bool HelperWickCardStrip::keyboardOnCards() const {
    const QWidget* focused = QApplication::focusWidget();
    return focused && focused->window() == window() && qobject_cast<const QLineEdit*>(focused);
}

void HelperWickCardStrip::announceSelectionAgain() {
    m_announcedCard = nullptr;
    announceSelection();
}

void HelperWickCardStrip::announceSelection() {
    if (!isVisible())
        return;
    if (!keyboardOnCards()) {
        // Told when the keyboard comes back to the field.
        m_announcedCard = nullptr;
        return;
    }
    int row = -1;
    for (int at = 0; at < count() && row < 0; ++at)
        if (isCardSelected(at))
            row = at;
    const void* card = cardItem(row);
    if (card == m_announcedCard)
        return;
    const int previous = rowOfCard(m_announcedCard);
    m_announcedCard = card;
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.selected = true;
    changed.focused = true;
    if (previous >= 0) {
        QAccessibleStateChangeEvent left(this, changed);
        left.setChild(previous);
        QAccessible::updateAccessibility(&left);
    }
    if (row < 0)
        return;
    QAccessibleStateChangeEvent state(this, changed);
    state.setChild(row);
    QAccessible::updateAccessibility(&state);
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(row);
    QAccessible::updateAccessibility(&selection);
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(row);
    QAccessible::updateAccessibility(&focus);
}

void HelperWickCardStrip::hoverRow(int row) {
    if (row == m_hoveredRow)
        return;
    if (m_hoveredRow >= 0)
        m_controller.handleStripCardHover(false, m_section, m_hoveredRow);
    m_hoveredRow = row;
    if (row >= 0) {
        m_controller.handleStripCardHover(true, m_section, row);
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

void HelperWickCardStrip::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    announceSelection();
}

void HelperWickCardStrip::hideEvent(QHideEvent* event) {
    QListView::hideEvent(event);
    // Shown again (the panel opened anew), the selected card is told again.
    m_announcedCard = nullptr;
}

void HelperWickCardStrip::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    hoverRow(index.isValid() ? index.row() : -1);
    QListView::mouseMoveEvent(event);
}

void HelperWickCardStrip::leaveEvent(QEvent* event) {
    hoverRow(-1);
    QListView::leaveEvent(event);
}

void HelperWickCardStrip::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        activateCard(index.row());
}

} // namespace penwick
