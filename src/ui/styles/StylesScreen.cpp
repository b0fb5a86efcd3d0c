#include "ui/styles/StylesScreen.h"

#include "kit/DesignTokens.h"
#include "kit/PWContextMenuPanel.h"
#include "kit/PWIconMenuButtons.h"
#include "kit/PWNewItemButton.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"
#include "kit/PWSelectionToolbarView.h"
#include "kit/PWSortButton.h"
#include "kit/PWUtilityBar.h"
#include "model/Style.h"
#include "palette/ThemeColors.h"
#include "ui/shell/PWCollectionPill.h"
#include "ui/styles/PWMarbleBackground.h"
#include "ui/styles/StyleCardGrid.h"
#include "ui/styles/StylesScreenModel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace penwick {

namespace {

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* centredBlock(QWidget* parent, const QString& name, const QString& title,
                      const QString& message, qreal titleSize, int maxWidth) {
    auto* block = new QWidget(parent);
    block->setObjectName(name);
    auto* column = new QVBoxLayout(block);
    column->addStretch(1);
    auto* heading =
        makeLabel(title, Tokens::font(titleSize, QFont::Bold), Tokens::textPrimary(), block);
    auto* text =
        makeLabel(message, Tokens::font(titleSize > 20 ? 14 : 13), Tokens::textSecondary(), block);
    text->setMaximumWidth(maxWidth);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    // Centred between stretches rather than by alignment: an aligned label is held at its size
    // hint, too narrow for the message and too short for its wrapped lines.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(text, 1000);
    centred->addStretch(1);
    column->addLayout(centred);
    column->addStretch(1);
    block->setAccessibleName(title + QStringLiteral(". ") + message);
    return block;
}

} // namespace

StylesScreen::StylesScreen(StylesScreenModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("styles_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 24, 4, 0);
    column->setSpacing(0);

    auto* newStyle =
        new PWNewItemButton(tr("New Style"), [model = &m_model] { model->createStyle(); });
    m_bar = new PWUtilityBar(tr("Search styles…"), nullptr, newStyle, PWUtilityBar::defaultStyle(),
                             this);
    m_bar->setSearchText(m_model.searchText());
    connect(m_bar, &PWUtilityBar::searchTextChanged, &m_model, &StylesScreenModel::setSearchText);
    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(24, 0, 24, 0);
    barRow->addWidget(m_bar);
    column->addLayout(barRow);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 26, 24, 6);
    header->setSpacing(12);
    m_pillStrip = new QWidget(this);
    m_pillStrip->setObjectName(QStringLiteral("styles_header_channel_pills"));
    m_pills = new QHBoxLayout(m_pillStrip);
    m_pills->setContentsMargins(0, 0, 0, 0);
    m_pills->setSpacing(6);
    auto* pillScroll = new QScrollArea(this);
    pillScroll->setFrameShape(QFrame::NoFrame);
    pillScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pillScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pillScroll->setWidgetResizable(true);
    pillScroll->viewport()->setAutoFillBackground(false);
    pillScroll->setWidget(m_pillStrip);
    // After setWidget, which turns the background on.
    m_pillStrip->setAutoFillBackground(false);
    pillScroll->setFixedHeight(34);
    header->addWidget(pillScroll, 1);
    header->addLayout(buildMenuButtons());
    column->addLayout(header);

    m_selectionRow = new QWidget(this);
    m_selectionRow->setObjectName(QStringLiteral("styles_selectionToolbar"));
    auto* selectionLayout = new QHBoxLayout(m_selectionRow);
    selectionLayout->setContentsMargins(24, 8, 24, 4);
    m_selectionRow->hide();
    column->addWidget(m_selectionRow);

    m_content = new QStackedWidget(this);
    m_grid = new StyleCardGrid;
    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("styles_grid_scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_grid);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid->setAutoFillBackground(false);
    m_emptyLibrary = centredBlock(
        m_content, QStringLiteral("styles_empty_library"), tr("Styles"),
        tr("A Style is a collection of writing samples that capture how you sound. Add up to 25 "
           "samples per style to teach Penwick your voice for that channel."),
        22, 420);
    m_noMatches = centredBlock(m_content, QStringLiteral("styles_empty_scoped"), tr("No matches"),
                               tr("Try a different search term or clear the search."), 16, 320);
    m_content->addWidget(m_scroll);
    m_content->addWidget(m_emptyLibrary);
    m_content->addWidget(m_noMatches);
    column->addWidget(m_content, 1);

    connect(m_grid, &StyleCardGrid::cardClicked, &m_model, &StylesScreenModel::cardClicked);
    connect(m_grid, &StyleCardGrid::cardMenuRequested, this, &StylesScreen::showMenu);
    connect(m_grid, &StyleCardGrid::duplicateRequested, &m_model, &StylesScreenModel::duplicate);
    connect(m_grid, &StyleCardGrid::deleteRequested, &m_model, &StylesScreenModel::requestDelete);
    connect(&m_model, &StylesScreenModel::changed, this, &StylesScreen::refresh);
    refresh();
}

StylesScreen::~StylesScreen() = default;

QHBoxLayout* StylesScreen::buildMenuButtons() {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const QPointer<StylesScreenModel> model(&m_model);
    m_sort = new PWSortButton(
        StylesScreenModel::sortLabel(m_model.sort()), tr("Sort styles"),
        [model] {
            QList<QWidget*> rows{new PWPopoverMenuSectionLabel(tr("Sort By"))};
            using Sort = StylesScreenModel::Sort;
            for (const Sort sort : {Sort::recentlyCreated, Sort::mostUsed, Sort::alphabetical}) {
                PWPopoverMenuRow::Options options;
                options.isSelected = model && model->sort() == sort;
                rows << new PWPopoverMenuRow(
                    StylesScreenModel::sortLabel(sort),
                    [model, sort] {
                        PWContextMenuPanel::shared().close();
                        if (model)
                            model->setSort(sort);
                    },
                    options);
            }
            return rows;
        },
        PWSortButton::defaultStyle(), this);
    m_sort->setObjectName(QStringLiteral("styles_button_sort"));
    row->addWidget(m_sort);
    auto* filter = new PWFilterIconButton(
        tr("Filter styles"),
        [] {
            PWPopoverMenuRow::Options options;
            options.isSelected = true;
            return QList<QWidget*>{
                new PWPopoverMenuSectionLabel(tr("Filter")),
                new PWPopoverMenuRow(
                    tr("All"), [] { PWContextMenuPanel::shared().close(); }, options)};
        },
        this);
    filter->setObjectName(QStringLiteral("styles_button_filter"));
    row->addWidget(filter);
    auto* actions = new PWActionsIconButton(
        tr("Style actions"), 30, 13, 7,
        [model] {
            return QList<QWidget*>{new PWPopoverMenuRow(tr("Select"), [model] {
                PWContextMenuPanel::shared().close();
                if (model)
                    model->enterSelectionMode();
            })};
        },
        this);
    actions->setObjectName(QStringLiteral("styles_button_actions"));
    row->addWidget(actions);
    return row;
}

void StylesScreen::refreshSelection() {
    const bool active = m_model.isSelectionMode();
    m_grid->setSelection(active, active ? m_model.visibleSelection() : IdentifierSet());
    if (!active) {
        if (m_toolbar) {
            m_toolbar->hide();
            m_toolbar->deleteLater();
            m_toolbar = nullptr;
        }
        m_selectionRow->hide();
        return;
    }
    const QPointer<StylesScreenModel> model(&m_model);
    auto guarded = [model](void (StylesScreenModel::*method)()) {
        return [model, method] {
            if (model)
                (model.data()->*method)();
        };
    };
    QList<PWSelectionAction> actions{
        PWSelectionAction(tr("Duplicate"), QStringLiteral("doc.on.doc"), false, true,
                          guarded(&StylesScreenModel::bulkDuplicate)),
        PWSelectionAction(tr("Delete"), QStringLiteral("trash"), true, true,
                          guarded(&StylesScreenModel::requestBulkDelete))};
    auto* next = new PWSelectionToolbarView(m_model.selectedCount(), m_model.allSelected(), actions,
                                            guarded(&StylesScreenModel::selectAllVisible),
                                            guarded(&StylesScreenModel::deselectAll),
                                            guarded(&StylesScreenModel::exitSelectionMode));
    if (m_toolbar) {
        delete m_selectionRow->layout()->replaceWidget(m_toolbar, next);
        m_toolbar->hide();
        // One of its handlers may be running: it goes once that has returned.
        m_toolbar->deleteLater();
    } else {
        m_selectionRow->layout()->addWidget(next);
    }
    m_toolbar = next;
    m_selectionRow->show();
}

void StylesScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_model.handleEscape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StylesScreen::askToBulkDelete() {
    if (!m_model.showsBulkDeleteConfirmation() || m_alertOpen) {
        return;
    }
    m_alertOpen = true;
    QMessageBox box(QMessageBox::Warning, StylesScreenModel::bulkDeleteTitle(),
                    m_model.bulkDeleteMessage(), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("styles_bulk_delete_confirmation"));
    box.setTextFormat(Qt::PlainText);
    QPushButton* remove =
        box.addButton(m_model.bulkDeleteButtonLabel(), QMessageBox::DestructiveRole);
    // Return keeps the styles: the safe answer is the default.
    box.setDefaultButton(box.addButton(tr("Cancel"), QMessageBox::RejectRole));
    box.exec();
    m_alertOpen = false;
    if (box.clickedButton() == static_cast<QAbstractButton*>(remove)) {
        m_model.confirmBulkDelete();
    } else {
        m_model.cancelBulkDelete();
    }
}

void StylesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model.syncSelectedChannel();
}

void StylesScreen::rebuildPills() {
    QStringList ids;
    const auto pills = m_model.channelPills();
    for (const auto& pill : pills) {
        ids << pill.identifier + QLatin1Char('\n') + pill.displayName;
    }
    if (ids == m_shownPills && m_shownChannel == m_model.selectedChannel()) {
        return;
    }
    m_shownPills = ids;
    m_shownChannel = m_model.selectedChannel();
    while (QLayoutItem* item = m_pills->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& pill : pills) {
        CollectionPillModel look;
        look.label = pill.displayName;
        const std::size_t index = styleAccentIndex(pill.identifier);
        look.categoryColor = styleAccentColors()[index];
        look.categoryColorHex = styleAccentHexes()[index];
        look.isActive = m_model.selectedChannel() == pill.identifier;
        look.appearance = CollectionPillModel::Appearance::surfaceControl;
        // Queued: the pill is rebuilt by the change its own click causes.
        look.action = [model = QPointer<StylesScreenModel>(&m_model), id = pill.identifier] {
            QTimer::singleShot(0, model, [model, id] {
                if (model)
                    model->selectChannel(id);
            });
        };
        m_pills->addWidget(new PWCollectionPill(std::move(look), m_pillStrip));
    }
    m_pills->addStretch(1);
}

void StylesScreen::refresh() {
    rebuildPills();
    if (m_bar->searchText() != m_model.searchText()) {
        m_bar->setSearchText(m_model.searchText());
    }
    switch (m_model.content()) {
    case StylesScreenModel::Content::grid:
        m_grid->setStyles(m_model.filteredStyles());
        m_content->setCurrentWidget(m_scroll);
        break;
    case StylesScreenModel::Content::emptyLibrary:
        m_grid->setStyles({});
        m_content->setCurrentWidget(m_emptyLibrary);
        break;
    case StylesScreenModel::Content::noMatches:
        m_grid->setStyles({});
        m_content->setCurrentWidget(m_noMatches);
        break;
    }
    refreshSelection();
    if (m_sort->label() != StylesScreenModel::sortLabel(m_model.sort())) {
        m_sort->setLabel(StylesScreenModel::sortLabel(m_model.sort()));
    }
    if (m_model.showsBulkDeleteConfirmation() && !m_alertOpen) {
        QTimer::singleShot(0, this, &StylesScreen::askToBulkDelete);
    }
    if (m_model.styleToDelete() && !m_alertOpen) {
        QTimer::singleShot(0, this, &StylesScreen::askToDelete);
    }
    if (m_model.failure() && !m_alertOpen) {
        QTimer::singleShot(0, this, &StylesScreen::showFailure);
    }
}

void StylesScreen::showMenu(const std::shared_ptr<Style>& style, QPoint globalPosition) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(tr("Style actions"));
    QPointer<StylesScreenModel> model(&m_model);
    menu->addAction(tr("Duplicate"), this, [model, style] {
        if (model)
            model->duplicate(style);
    });
    menu->addAction(tr("Delete"), this, [model, style] {
        if (model)
            model->requestDelete(style);
    });
    menu->popup(globalPosition);
}

void StylesScreen::askToDelete() {
    if (!m_model.styleToDelete() || m_alertOpen) {
        return;
    }
    m_alertOpen = true;
    QMessageBox box(QMessageBox::Warning, StylesScreenModel::deleteTitle(), m_model.deleteMessage(),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("styles_delete_confirmation"));
    box.setTextFormat(Qt::PlainText);
    QPushButton* remove = box.addButton(tr("Delete"), QMessageBox::DestructiveRole);
    // Return keeps the style: the safe answer is the default.
    box.setDefaultButton(box.addButton(tr("Cancel"), QMessageBox::RejectRole));
    box.exec();
    m_alertOpen = false;
    if (box.clickedButton() == static_cast<QAbstractButton*>(remove)) {
        m_model.confirmDelete();
    } else {
        m_model.cancelDelete();
    }
}

void StylesScreen::showFailure() {
    if (!m_model.failure() || m_alertOpen) {
        return;
    }
    m_alertOpen = true;
    QMessageBox box(QMessageBox::Warning, tr("Styles"), *m_model.failure(), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    m_alertOpen = false;
    m_model.clearFailure();
}

} // namespace penwick
