#include "ui/templates/TemplateGridPage.h"

#include "kit/DesignTokens.h"
#include "kit/KeyboardFocus.h"
#include "kit/PWButtons.h"
#include "kit/PWContextMenuPanel.h"
#include "kit/PWIconMenuButtons.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"
#include "kit/PWSortButton.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "ui/templates/CollectionPalette.h"
#include "ui/templates/LibraryControls.h"
#include "ui/templates/LibraryPainters.h"
#include "ui/templates/LibraryStrings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace penwick {

namespace {

// The sort menu shared by every library header.
MenuContent sortMenu(TemplateStore& store, std::function<void(TemplateSortMode)> choose) {
    TemplateStore* s = &store;
    return [s, choose] {
        QList<QWidget*> rows;
        rows << new PWPopoverMenuSectionLabel(QStringLiteral("Sort By"));
        for (const TemplateSortMode mode : allTemplateSortModes()) {
            PWPopoverMenuRow::Options options;
            options.isSelected = s->sortMode() == mode;
            rows << new PWPopoverMenuRow(
                LibraryStrings::sortModeLabel(mode),
                [choose, mode] {
                    PWContextMenuPanel::shared().close();
                    choose(mode);
                },
                options);
        }
        return rows;
    };
}

MenuContent filterMenu(std::function<void()> chooseAll) {
    return [chooseAll] {
        PWPopoverMenuRow::Options options;
        options.isSelected = true;
        return QList<QWidget*>{new PWPopoverMenuSectionLabel(QStringLiteral("Filter")),
                               new PWPopoverMenuRow(
                                   QStringLiteral("All"),
                                   [chooseAll] {
                                       PWContextMenuPanel::shared().close();
                                       chooseAll();
                                   },
                                   options)};
    };
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* out = new QLabel(text, parent);
    out->setFont(font);
    QPalette palette = out->palette();
    palette.setColor(QPalette::WindowText, color);
    out->setPalette(palette);
    return out;
}

} // namespace

TemplateGridPage::TemplateGridPage(TemplateGridModel::Dependencies dependencies,
                                   TemplateGridModel::Mode mode,
                                   std::shared_ptr<TemplateCategory> category, QWidget* parent)
    : QWidget(parent), m_model(std::make_unique<TemplateGridModel>(std::move(dependencies), mode,
                                                                   std::move(category))) {
    const bool favorites = mode == TemplateGridModel::Mode::favorites;
    const QString prefix =
        favorites ? QStringLiteral("favoritesOpen") : QStringLiteral("folderOpen");
    setObjectName(prefix + QStringLiteral("_view"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 24, 0);
    row->setSpacing(12);
    auto* back = new PWBackButton(
        QStringLiteral("Back"), PWBackButton::Style::square, [this] { m_model->back(); },
        PWBackButton::defaultStyle(), header);
    back->setObjectName(prefix + QStringLiteral("_button_back"));
    row->addWidget(back);
    auto* titleGroup = new QWidget(header);
    auto* titleRow = new QHBoxLayout(titleGroup);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    m_title = label(QString(), Tokens::font(16, QFont::DemiBold, -0.2), Tokens::textPrimary(),
                    titleGroup);
    m_swatch = new QWidget(titleGroup);
    m_swatch->setFixedSize(10, 10);
    m_swatch->setAutoFillBackground(true);
    m_count = label(QString(), Tokens::font(12), Tokens::iconMuted(), titleGroup);
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_swatch);
    m_swatch->setVisible(!favorites);
    titleRow->addWidget(m_count);
    if (favorites) {
        titleGroup->setAccessibleName(m_model->titleAccessibleLabel());
    }
    row->addWidget(titleGroup);
    row->addStretch(1);
    m_sort = new PWSortButton(
        m_model->sortLabel(), QStringLiteral("Sort templates"),
        sortMenu(m_model->store(), [this](TemplateSortMode m) { m_model->chooseSortMode(m); }),
        PWSortButton::defaultStyle(), header);
    if (!favorites) {
        m_sort->setObjectName(QString());
    }
    row->addWidget(m_sort);
    auto* filter =
        new PWFilterIconButton(QStringLiteral("Filter templates"),
                               filterMenu([this] { m_model->chooseFilterAll(); }), header);
    if (favorites) {
        filter->setObjectName(prefix + QStringLiteral("_button_filter"));
    }
    row->addWidget(filter);
    auto* actions = new PWActionsIconButton(
        QStringLiteral("Template actions"), 30, 13, 7,
        [this] {
            return QList<QWidget*>{new PWPopoverMenuRow(QStringLiteral("Select"), [this] {
                PWContextMenuPanel::shared().close();
                m_model->enterSelectionMode();
            })};
        },
        header);
    if (favorites) {
        actions->setObjectName(prefix + QStringLiteral("_button_actions"));
    }
    row->addWidget(actions);
    column->addWidget(header);

    m_selectionBar = new SelectionBar(prefix, this);
    column->addSpacing(10);
    column->addWidget(m_selectionBar);

    // Content: the empty state, the grid or the loading state, one shown at a time.
    m_content = new QWidget(this);
    auto* contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    m_empty = new EmptyStateSlot(m_content);
    m_grid = new LibraryGridView(int(LibraryPainters::cardHeight), m_content);
    m_grid->setObjectName(prefix + QStringLiteral("_scroll"));
    m_listModel = new LibraryListModel(m_grid);
    m_grid->setModel(m_listModel);
    m_grid->setItemDelegate(new LibraryDelegate(
        int(LibraryPainters::cardHeight),
        [this](QPainter& painter, const QRectF& card, int row) {
            const auto item = itemAt(row);
            if (!item || m_model->drag().isPlaceholder(item.get())) {
                return;
            }
            LibraryPainters::paintTemplateCard(painter, card, lookOf(*item, row));
        },
        m_grid));
    m_loading = new LibraryLoadingView(m_content);
    for (QWidget* content : {static_cast<QWidget*>(m_empty), static_cast<QWidget*>(m_grid),
                             static_cast<QWidget*>(m_loading)}) {
        contentColumn->addWidget(content, 1);
        content->hide();
    }
    column->addWidget(m_content, 1);

    // The pointer on the grid.
    m_grid->onHover = [this](int row, bool inside) { m_model->hoverChanged(itemAt(row), inside); };
    m_grid->onClick = [this](int row, QPoint inItem) {
        const auto item = itemAt(row);
        if (!item) {
            return;
        }
        const QRect rect = m_grid->itemRect(row);
        switch (LibraryPainters::cardPartAt(rect.size(), inItem, lookOf(*item, row))) {
        case LibraryPainters::CardPart::edit:
            m_model->dismissOverlay();
            m_model->edit(item);
            break;
        case LibraryPainters::CardPart::copy:
            m_model->copy(item);
            break;
        case LibraryPainters::CardPart::star:
            m_model->toggleFavorite(item);
            break;
        case LibraryPainters::CardPart::card:
            m_model->activate(item);
            break;
        }
    };
    m_grid->pointsAt = [this](int) { return !m_model->isSelectionMode(); };
    m_grid->onRightClick = [this](int row) {
        if (const auto item = itemAt(row); item && !m_model->isSelectionMode()) {
            m_model->dismissOverlay();
            showCardMenu(item);
        }
    };
    m_grid->onContextMenuKey = [this](int row) {
        if (const auto item = itemAt(row); item && !m_model->isSelectionMode()) {
            m_model->dismissOverlay();
            const QRect card = m_grid->itemRect(row);
            // Hanging from the card's middle, as from a pointer resting there.
            showCardMenu(item, QRect(m_grid->viewport()->mapToGlobal(card.center()), QSize(1, 1)));
        }
    };
    m_grid->onCardKey = [this](int row, const QKeyEvent& key) { return cardKey(row, key); };
    m_grid->cardButtons = [this] { return overlayButtons(); };
    m_grid->pressCardButton = [this](const QString& key) {
        for (const auto& item : m_items) {
            if (!m_model->isOverlayOpen(*item)) {
                continue;
            }
            if (key.startsWith(QStringLiteral("edit:"))) {
                m_model->dismissOverlay();
                m_model->edit(item);
            } else if (key.startsWith(QStringLiteral("copy:"))) {
                m_model->copy(item);
            }
            return;
        }
    };
    m_grid->cardActions = [this](int row) {
        const auto item = itemAt(row);
        if (!item) {
            return QStringList();
        }
        return QStringList{TemplateCardText::actionName(
            m_model->isSelectionMode(), m_model->isSelected(*item), item->isPinned())};
    };
    m_grid->onCardAction = [this](int row, const QString& action) {
        const auto item = itemAt(row);
        if (!item ||
            action != TemplateCardText::actionName(m_model->isSelectionMode(),
                                                   m_model->isSelected(*item), item->isPinned())) {
            return;
        }
        if (m_model->isSelectionMode()) {
            m_model->toggleSelection(*item);
        } else {
            m_model->toggleFavorite(item);
        }
    };
    m_grid->canDragRow = [this](int row) { return m_model->canDrag() && itemAt(row) != nullptr; };
    m_grid->onDragStart = [this](int row) {
        m_model->dismissOverlay();
        m_model->drag().start(itemAt(row));
    };
    m_grid->dragText = [this](int row) {
        const auto item = itemAt(row);
        return item ? item->title() : QString();
    };
    m_grid->acceptsDrops = [this] { return m_model->canDrag(); };
    m_grid->onDragEnter = [this](int row) { m_model->drag().enter(itemAt(row)); };
    m_grid->onDrop = [this] { m_model->drag().drop(); };
    m_grid->onDragEnd = [this] { m_model->drag().end(); };

    connect(m_model.get(), &TemplateGridModel::changed, this, [this] {
        // Several store signals arrive for one change: rebuild once, on the next turn.
        if (!m_rebuildPending) {
            m_rebuildPending = true;
            QTimer::singleShot(0, this, [this] {
                m_rebuildPending = false;
                rebuild();
            });
        }
    });
    connect(m_model.get(), &TemplateGridModel::cardsChanged, this, [this] {
        // A press anywhere else in the application closes an open overlay; the watch exists only
        // while one is open.
        if (m_model->overlayId() && !m_watchingPresses) {
            qApp->installEventFilter(this);
            m_watchingPresses = true;
        } else if (!m_model->overlayId() && m_watchingPresses) {
            qApp->removeEventFilter(this);
            m_watchingPresses = false;
        }
        refreshCards();
    });
    connect(m_model.get(), &TemplateGridModel::openTemplate, this, &TemplateGridPage::openTemplate);
    connect(m_model.get(), &TemplateGridModel::createTemplate, this,
            &TemplateGridPage::createTemplate);
    connect(m_model.get(), &TemplateGridModel::deleteConfirmationChanged, this, [this] {
        if (m_model->isDeleteConfirmationShown()) {
            confirmDeleteSelected();
        }
    });
    connect(m_model.get(), &TemplateGridModel::moveRequested, this,
            &TemplateGridPage::showMoveMenu);
    rebuild();
}

bool TemplateGridPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        m_model->overlayId()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        int openRow = -1;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i]->persistentModelID() == *m_model->overlayId()) {
                openRow = int(i);
            }
        }
        const QPoint inViewport =
            m_grid->viewport()->mapFromGlobal(press->globalPosition().toPoint());
        const bool onCard = openRow >= 0 && m_grid->viewport()->rect().contains(inViewport) &&
                            m_grid->itemRect(openRow).contains(inViewport);
        if (!onCard) {
            // Not here: the press may be the one that opens another card.
            QPointer<TemplateGridPage> self(this);
            const auto id = *m_model->overlayId();
            QMetaObject::invokeMethod(
                this,
                [self, id] {
                    if (self && self->m_model->overlayId() == id) {
                        self->m_model->dismissOverlay();
                    }
                },
                Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

TemplateGridPage::~TemplateGridPage() {
    if (m_watchingPresses) {
        qApp->removeEventFilter(this);
    }
    if (m_dialog) {
        delete m_dialog;
    }
}

std::shared_ptr<Template> TemplateGridPage::itemAt(int row) const {
    return row >= 0 && row < int(m_items.size()) ? m_items[std::size_t(row)] : nullptr;
}

TemplateCardLook TemplateGridPage::lookOf(const Template& item, int row) const {
    TemplateCardLook look;
    look.title = item.title();
    look.body = item.body();
    look.usage = TemplateCardText::usageLine(item, QDateTime::currentDateTimeUtc());
    look.pinned = item.isPinned();
    look.hovered = m_grid->hoveredRow() == row;
    look.selectionMode = m_model->isSelectionMode();
    look.selected = look.selectionMode && m_model->isSelected(item);
    look.overlay = m_model->isOverlayOpen(item);
    look.copied = m_model->isCopied(item);
    if (look.overlay && m_grid->hasFocus()) {
        using Button = TemplateCardLook::KeyboardButton;
        const auto on = m_model->overlayButton();
        look.keyboardButton = !on                                             ? Button::none
                              : *on == TemplateGridModel::OverlayButton::edit ? Button::edit
                                                                              : Button::copy;
    }
    return look;
}

void TemplateGridPage::rebuild() {
    if (m_model->isLoading()) {
        // Not "Create your first template" while the templates are still being read.
        m_items.clear();
        m_listModel->reset(0, [](int) { return LibraryListModel::Row(); });
        refreshHeader();
        refreshSelectionBar();
        showContent(m_loading);
        return;
    }
    m_items = m_model->visibleTemplates();
    const bool selectionMode = m_model->isSelectionMode();
    const QString categoryName =
        m_model->category() ? m_model->category()->name() : QStringLiteral("");
    m_listModel->reset(
        int(m_items.size()),
        [this, selectionMode](int row) {
            LibraryListModel::Row out;
            if (const auto item = itemAt(row)) {
                const auto category = item->category();
                out.accessibleName = TemplateCardText::accessibleLabel(
                    *item, selectionMode, m_model->isSelected(*item),
                    category ? category->name() : QString());
                out.accessibleDescription =
                    TemplateCardText::accessibleHint(selectionMode, m_model->isSelected(*item));
                out.identifier = TemplateCardText::identifier(*item);
                out.selected = selectionMode && m_model->isSelected(*item);
            }
            return out;
        },
        [this](int row) {
            const auto item = itemAt(row);
            return item ? QString::number(item->persistentModelID().rowId) : QString();
        });
    refreshHeader();
    refreshSelectionBar();
    if (m_model->showsEmptyState()) {
        const EmptyStateText text = m_model->emptyState();
        const bool favorites = m_model->mode() == TemplateGridModel::Mode::favorites;
        PWEmptyStateContent content;
        if (favorites) {
            content.iconAsset = QStringLiteral("Icons/star-filled");
        } else {
            content.icon = QStringLiteral("doc.text");
            content.ctaLabel = text.ctaLabel;
            content.ctaAction = [this] { m_model->create(); };
        }
        content.iconColor = Tokens::withOpacity(Tokens::amberDeep(), 0.7);
        const QColor halo = Tokens::withOpacity(Tokens::amberPale(), 0.7);
        content.haloColors = {halo, Tokens::withOpacity(halo, 0.5), QColor(Qt::transparent)};
        content.headline = text.headline;
        content.message = text.message;
        // Built again only when what it says changes, so its button survives list updates.
        const QString key = text.headline + u'\n' + text.message;
        if (key != m_emptyKey || !m_empty->view()) {
            m_emptyKey = key;
            m_empty->setContent(std::move(content));
        }
        showContent(m_empty);
    } else {
        showContent(m_grid);
    }
}

void TemplateGridPage::showContent(QWidget* content) {
    if (content->isVisibleTo(this)) {
        return;
    }
    // Shown and hidden one by one rather than switched as a stack, which repaints every widget
    // of the page once more after the switch.
    for (QWidget* other : {static_cast<QWidget*>(m_empty), static_cast<QWidget*>(m_grid),
                           static_cast<QWidget*>(m_loading)}) {
        if (other != content) {
            other->hide();
        }
    }
    content->show();
    // A widget shown asks for its repaint, and the header's new count for its layout, by posted
    // events, which would otherwise arrive after the window's next paint and draw it again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void TemplateGridPage::takeKeyboard() {
    if (m_grid->isVisibleTo(this) && !m_items.empty()) {
        m_grid->setFocus(Qt::OtherFocusReason);
        if (!m_grid->currentIndex().isValid()) {
            m_grid->setKeyboardRow(0);
        }
        return;
    }
    const QList<QWidget*> inContent = KeyboardFocus::tabStops(*m_content);
    const QList<QWidget*> all = KeyboardFocus::tabStops(*this);
    if (QWidget* first = !inContent.isEmpty() ? inContent.constFirst()
                         : !all.isEmpty()     ? all.constFirst()
                                              : nullptr) {
        first->setFocus(Qt::OtherFocusReason);
    }
}

void TemplateGridPage::refreshCards() {
    m_grid->viewport()->update();
    // The keyboard went onto an overlay button, between them, or back to the card.
    QString on;
    for (const LibraryGridView::CardButton& button : overlayButtons()) {
        if (button.keyboardOn) {
            on = button.key;
        }
    }
    if (on != m_keyboardButton) {
        m_keyboardButton = on;
        m_grid->announceKeyboardPlace();
    }
}

QList<LibraryGridView::CardButton> TemplateGridPage::overlayButtons() const {
    QList<LibraryGridView::CardButton> buttons;
    for (std::size_t row = 0; row < m_items.size(); ++row) {
        const Template& item = *m_items[row];
        if (!m_model->isOverlayOpen(item) || m_model->isCopied(item)) {
            continue;
        }
        const QString id = QString::number(item.persistentModelID().rowId);
        const QSizeF size = m_grid->cardSize();
        const auto on = m_model->overlayButton();
        using Button = TemplateGridModel::OverlayButton;
        buttons.append({QStringLiteral("edit:") + id, QStringLiteral("Edit"),
                        LibraryPainters::cardEditButton(size), int(row), on == Button::edit});
        buttons.append({QStringLiteral("copy:") + id, QStringLiteral("Copy"),
                        LibraryPainters::cardCopyButton(size), int(row), on == Button::copy});
    }
    return buttons;
}

bool TemplateGridPage::cardKey(int row, const QKeyEvent& key) {
    const auto item = itemAt(row);
    if (!item || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!key.isAutoRepeat()) {
            m_model->activateFromKeyboard(item);
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // While the keyboard is on the overlay, the arrows go between its buttons.
        return m_model->isOverlayOpen(*item) &&
               m_model->moveOverlayButton(key.key() == Qt::Key_Left ? -1 : 1);
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Moving on to another card closes the overlay the keyboard was in.
        if (m_model->isOverlayOpen(*item) && m_model->overlayButton()) {
            m_model->dismissOverlay();
        }
        return false;
    default:
        return false;
    }
}

void TemplateGridPage::refreshHeader() {
    m_title->setText(m_model->title());
    m_count->setText(m_model->isLoading() ? QString() : QString::number(m_model->headerCount()));
    QPalette palette = m_swatch->palette();
    palette.setColor(QPalette::Window, CollectionPalette::colorFromHex(m_model->headerColorHex()));
    m_swatch->setPalette(palette);
    m_sort->setLabel(m_model->sortLabel());
    if (m_model->mode() == TemplateGridModel::Mode::favorites) {
        m_title->parentWidget()->setAccessibleName(m_model->titleAccessibleLabel());
    }
}

void TemplateGridPage::refreshSelectionBar() {
    const bool on = m_model->isSelectionMode();
    m_selectionBar->setVisible(on);
    if (!on) {
        return;
    }
    m_selectionBar->setContent(
        m_model->selectedCount(), m_model->allSelected(), m_model->selectionActions(),
        [this] { m_model->selectAll(); }, [this] { m_model->deselectAll(); },
        [this] { m_model->done(); });
}

void TemplateGridPage::showCardMenu(const std::shared_ptr<Template>& item,
                                    std::optional<QRect> anchor) {
    QPointer<TemplateGridPage> self(this);
    PWContextMenuPanel::shared().show(QStringLiteral("Template actions"), anchor, [self, item] {
        PWPopoverMenuRow::Options destructive;
        destructive.isDestructive = true;
        return QList<QWidget*>{
            new PWPopoverMenuRow(QStringLiteral("Edit"),
                                 [self, item] {
                                     PWContextMenuPanel::shared().close();
                                     if (self) {
                                         self->m_model->edit(item);
                                     }
                                 }),
            new PWPopoverMenuRow(QStringLiteral("Duplicate"),
                                 [self, item] {
                                     PWContextMenuPanel::shared().close();
                                     if (self) {
                                         self->m_model->duplicate(item);
                                     }
                                 }),
            new PWPopoverMenuRow(
                QStringLiteral("Delete"),
                [self, item] {
                    PWContextMenuPanel::shared().close();
                    if (!self) {
                        return;
                    }
                    self->m_dialog = openDeleteConfirmation(
                        self, TemplateGridModel::deleteTemplateConfirmation(*item), [self, item] {
                            if (self)
                                self->m_model->deleteTemplate(item);
                        });
                },
                destructive)};
    });
}

void TemplateGridPage::confirmDeleteSelected() {
    QPointer<TemplateGridPage> self(this);
    m_dialog = openDeleteConfirmation(
        this, m_model->deleteSelectedConfirmation(),
        [self] {
            if (self)
                self->m_model->confirmDeleteSelected();
        },
        [self] {
            if (self)
                self->m_model->cancelDeleteSelected();
        });
}

void TemplateGridPage::showMoveMenu(
    const std::vector<std::shared_ptr<TemplateCategory>>& destinations) {
    QPointer<TemplateGridPage> self(this);
    PWContextMenuPanel::shared().show(
        QStringLiteral("Move to collection"), std::nullopt, [self, destinations] {
            QList<QWidget*> rows{new PWPopoverMenuSectionLabel(QStringLiteral("Move To"))};
            for (const auto& destination : destinations) {
                PWPopoverMenuRow::Options options;
                options.colorDot = CollectionPalette::colorFromHex(destination->headerColorHex());
                rows << new PWPopoverMenuRow(
                    destination->name(),
                    [self, destination] {
                        PWContextMenuPanel::shared().close();
                        if (self) {
                            self->m_model->actionsBuilder().moveSelection(destination);
                        }
                    },
                    options);
            }
            return rows;
        });
}

} // namespace penwick
