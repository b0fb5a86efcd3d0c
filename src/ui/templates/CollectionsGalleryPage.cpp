#include "ui/templates/CollectionsGalleryPage.h"

#include "kit/DesignTokens.h"
#include "kit/KitIcons.h"
#include "kit/PWContextMenuPanel.h"
#include "kit/PWIconMenuButtons.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"
#include "kit/PWSortButton.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "ui/templates/CollectionEditorWidget.h"
#include "ui/templates/CollectionPalette.h"
#include "ui/templates/LibraryControls.h"
#include "ui/templates/LibraryPainters.h"
#include "ui/templates/LibraryStrings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace penwick {

namespace {

// Where the keyboard goes once the form closes: the collection it has just made.
const QString kCreatedCollection = QStringLiteral("created");

// The amber grid icon and "Collections", one heading for assistive technologies.
class CollectionsTitle final : public QWidget {
public:
    explicit CollectionsTitle(QWidget* parent) : QWidget(parent) {
        setAccessibleName(QStringLiteral("Collections"));
        setFixedHeight(22);
        setMinimumWidth(130);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        KitIcons::paintNamed(painter, QRectF(0, 4, 14, 14), u"Icons/layout-grid", Tokens::amber());
        painter.setFont(Tokens::font(16, QFont::DemiBold, -0.2));
        painter.setPen(Tokens::textPrimary());
        painter.drawText(QRectF(22, 0, width() - 22, height()), Qt::AlignVCenter,
                         QStringLiteral("Collections"));
    }
};

} // namespace

CollectionsGalleryPage::CollectionsGalleryPage(TemplatesScreenModel& screen, Scheduler& scheduler,
                                               std::function<qreal()> randomFraction,
                                               QWidget* parent)
    : QWidget(parent), m_screen(screen), m_store(screen.store()), m_rename(m_store),
      m_new(m_store, std::move(randomFraction)),
      m_drag(
          scheduler,
          [this](const std::shared_ptr<TemplateCategory>& dragged,
                 const std::shared_ptr<TemplateCategory>& target) {
              m_store.reorderCategories(dragged, target);
          },
          [this] { m_grid->viewport()->update(); }) {
    setObjectName(QStringLiteral("templates_gallery"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("templates_collectionsHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 24, 0);
    row->setSpacing(12);
    row->addWidget(new CollectionsTitle(header));
    row->addStretch(1);
    TemplatesScreenModel* model = &m_screen;
    m_sort = new PWSortButton(
        model->sortLabel(), QStringLiteral("Sort collections"),
        [model] {
            QList<QWidget*> rows{new PWPopoverMenuSectionLabel(QStringLiteral("Sort By"))};
            for (const TemplateSortMode mode : allTemplateSortModes()) {
                PWPopoverMenuRow::Options options;
                options.isSelected = model->store().sortMode() == mode;
                rows << new PWPopoverMenuRow(
                    LibraryStrings::sortModeLabel(mode),
                    [model, mode] {
                        PWContextMenuPanel::shared().close();
                        model->chooseSortMode(mode);
                    },
                    options);
            }
            return rows;
        },
        PWSortButton::defaultStyle(), header);
    row->addWidget(m_sort);
    row->addWidget(new PWFilterIconButton(
        QStringLiteral("Filter collections"),
        [model] {
            PWPopoverMenuRow::Options options;
            options.isSelected = true;
            return QList<QWidget*>{new PWPopoverMenuSectionLabel(QStringLiteral("Filter")),
                                   new PWPopoverMenuRow(
                                       QStringLiteral("All"),
                                       [model] {
                                           PWContextMenuPanel::shared().close();
                                           model->chooseFilterAll();
                                       },
                                       options)};
        },
        header));
    auto* actions = new PWActionsIconButton(
        QStringLiteral("Collection actions"), 30, 13, 7,
        [model] {
            return QList<QWidget*>{new PWPopoverMenuRow(QStringLiteral("Select"), [model] {
                PWContextMenuPanel::shared().close();
                model->selectCollections();
            })};
        },
        header);
    actions->setObjectName(QStringLiteral("templates_collectionsHeader_button_actions"));
    row->addWidget(actions);
    column->addWidget(header);

    m_selectionBar = new SelectionBar(QStringLiteral("collections"), this);
    column->addSpacing(10);
    column->addWidget(m_selectionBar);

    m_grid = new LibraryGridView(int(LibraryPainters::tileHeight), this);
    m_grid->cardRadius = 14;
    m_grid->setObjectName(QStringLiteral("templates_collectionsGrid"));
    m_listModel = new LibraryListModel(m_grid);
    m_grid->setModel(m_listModel);
    m_grid->setItemDelegate(new LibraryDelegate(
        int(LibraryPainters::tileHeight),
        [this](QPainter& painter, const QRectF& card, int row) {
            const bool hovered = m_grid->hoveredRow() == row;
            if (row == 0) {
                LibraryPainters::paintFavoritesTile(
                    painter, card, qint64(m_store.pinnedTemplates().size()), hovered);
                return;
            }
            if (row == newTileRow()) {
                LibraryPainters::paintNewCollectionTile(painter, card, hovered);
                return;
            }
            const auto category = categoryAt(row);
            if (!category || m_drag.isPlaceholder(category.get())) {
                return;
            }
            const bool selecting = m_screen.isSelectingCollections();
            LibraryPainters::paintCollectionTile(
                painter, card,
                {category->name(), LibraryStrings::templateCount(category->templateCount()),
                 CollectionPalette::colorFromHex(category->headerColorHex()), hovered, selecting,
                 m_store.categorySelection().isSelected(category->persistentModelID())});
        },
        m_grid));
    column->addWidget(m_grid, 1);
    m_column = column;

    m_grid->onClick = [this](int row, QPoint) {
        if (row == 0) {
            m_screen.openFavorites();
            return;
        }
        if (row == newTileRow()) {
            m_rename.cancel();
            m_new.begin();
            return;
        }
        const auto category = categoryAt(row);
        if (!category) {
            return;
        }
        if (m_screen.isSelectingCollections()) {
            m_store.categorySelection().toggle(category->persistentModelID());
        } else {
            m_screen.openCollection(category);
        }
    };
    m_grid->onRightClick = [this](int row) { showTileMenu(row, std::nullopt); };
    m_grid->onContextMenuKey = [this](int row) {
        const QRect tile = m_grid->itemRect(row);
        showTileMenu(row, QRect(m_grid->viewport()->mapToGlobal(tile.center()), QSize(1, 1)));
    };
    m_grid->onHover = [this](int, bool) { m_grid->viewport()->update(); };
    m_grid->pointsAt = [this](int) { return !m_screen.isSelectingCollections(); };
    m_grid->canDragRow = [this](int row) {
        return !m_screen.isSelectingCollections() && categoryAt(row) != nullptr;
    };
    m_grid->onDragStart = [this](int row) { m_drag.start(categoryAt(row)); };
    m_grid->dragText = [this](int row) {
        const auto category = categoryAt(row);
        return category ? category->name() : QString();
    };
    m_grid->acceptsDrops = [this] { return !m_screen.isSelectingCollections(); };
    m_grid->onDragEnter = [this](int row) {
        if (const auto target = categoryAt(row)) {
            m_drag.enter(target);
        }
    };
    m_grid->onDrop = [this] { m_drag.drop(); };
    m_grid->onDragEnd = [this] { m_drag.end(); };
    m_grid->onLayoutChanged = [this] { placeEditor(); };

    auto scheduleRebuild = [this] {
        if (!m_rebuildPending) {
            m_rebuildPending = true;
            QTimer::singleShot(0, this, [this] {
                m_rebuildPending = false;
                rebuild();
            });
        }
    };
    connect(&m_store, &TemplateStore::filteredCategoriesChanged, this, scheduleRebuild);
    connect(&m_store, &TemplateStore::pinnedTemplatesChanged, this, scheduleRebuild);
    connect(&m_store, &TemplateStore::sortModeChanged, this, scheduleRebuild);
    connect(&m_store, &TemplateStore::contentRevisionChanged, this, scheduleRebuild);
    connect(&m_store, &TemplateStore::listsComputedChanged, this, scheduleRebuild);
    connect(&m_screen, &TemplatesScreenModel::selectionChanged, this, scheduleRebuild);
    connect(&m_rename, &CollectionDraft::changed, this, &CollectionsGalleryPage::placeEditor);
    connect(&m_new, &CollectionDraft::changed, this, &CollectionsGalleryPage::placeEditor);
    connect(&m_screen, &TemplatesScreenModel::editTriggerChanged, this, [this] {
        const auto trigger = m_screen.editTrigger();
        if (!trigger) {
            return;
        }
        for (const auto& category : m_categories) {
            if (category->persistentModelID() == *trigger) {
                beginRename(category);
                m_screen.consumeEditTrigger();
                return;
            }
        }
    });
    connect(&m_screen, &TemplatesScreenModel::deleteConfirmationChanged, this, [this] {
        if (m_screen.isDeleteConfirmationShown()) {
            confirmDeleteSelected();
        }
    });
    rebuild();
}

CollectionsGalleryPage::~CollectionsGalleryPage() {
    if (m_dialog) {
        delete m_dialog;
    }
}

void CollectionsGalleryPage::showTileMenu(int row, std::optional<QRect> anchor) {
    const auto category = categoryAt(row);
    if (!category || m_screen.isSelectingCollections()) {
        return;
    }
    QPointer<CollectionsGalleryPage> self(this);
    PWContextMenuPanel::shared().show(
        QStringLiteral("Collection actions"), anchor, [self, category] {
            PWPopoverMenuRow::Options destructive;
            destructive.isDestructive = true;
            return QList<QWidget*>{new PWPopoverMenuRow(QStringLiteral("Edit"),
                                                        [self, category] {
                                                            PWContextMenuPanel::shared().close();
                                                            if (self) {
                                                                self->beginRename(category);
                                                            }
                                                        }),
                                   new PWPopoverMenuRow(
                                       QStringLiteral("Delete"),
                                       [self, category] {
                                           PWContextMenuPanel::shared().close();
                                           if (self) {
                                               self->confirmDelete(category);
                                           }
                                       },
                                       destructive)};
        });
}

QString CollectionsGalleryPage::keyOf(int row) const {
    if (row == 0) {
        return QStringLiteral("favorites");
    }
    if (row == newTileRow()) {
        return QStringLiteral("new");
    }
    const auto category = categoryAt(row);
    return category ? QString::number(category->persistentModelID().rowId) : QString();
}

void CollectionsGalleryPage::returnKeyboardTo(const QString& key) {
    // Only when the form has the keyboard: a click elsewhere took it somewhere else already.
    const QWidget* focused = QApplication::focusWidget();
    m_keyboardReturn = m_editor && focused && m_editor->isAncestorOf(focused) ? key : QString();
    const bool renaming = m_editor && m_editor->draft() == &m_rename && m_rename.category();
    m_keyboardFromRow = renaming ? rowOf(*m_rename.category()) : newTileRow();
}

void CollectionsGalleryPage::takeKeyboard(const std::shared_ptr<TemplateCategory>& from) {
    m_grid->setFocus(Qt::OtherFocusReason);
    m_grid->setKeyboardRow(from ? std::max(rowOf(*from), 0) : 0);
}

void CollectionsGalleryPage::restoreKeyboard() {
    if (m_keyboardReturn.isEmpty() || !m_grid->isVisible()) {
        return;
    }
    const QString key =
        m_keyboardReturn == kCreatedCollection
            ? (m_new.created() ? QString::number(m_new.created()->persistentModelID().rowId)
                               : QString())
            : m_keyboardReturn;
    const int row = m_listModel->rowOf(key);
    if (row < 0) {
        return;
    }
    m_keyboardReturn.clear();
    m_grid->setFocus(Qt::OtherFocusReason);
    m_grid->setKeyboardRow(row);
}

std::shared_ptr<TemplateCategory> CollectionsGalleryPage::categoryAt(int row) const {
    return row >= 1 && row <= int(m_categories.size()) ? m_categories[std::size_t(row - 1)]
                                                       : nullptr;
}

int CollectionsGalleryPage::rowOf(const TemplateCategory& category) const {
    for (std::size_t i = 0; i < m_categories.size(); ++i) {
        if (m_categories[i].get() == &category) {
            return int(i) + 1;
        }
    }
    return -1;
}

void CollectionsGalleryPage::rebuild() {
    // The tiles' counts read every template: until the store has, the chrome and a loading
    // state, without reading them here.
    const bool loading = !m_store.listsComputed();
    m_categories = loading ? TemplateCategoryList() : m_store.filteredCategories();
    if (loading) {
        m_listModel->reset(0, [](int) { return LibraryListModel::Row(); });
        showGrid(false);
        m_sort->setLabel(m_screen.sortLabel());
        refreshSelectionBar();
        placeEditor();
        return;
    }
    const bool selecting = m_screen.isSelectingCollections();
    m_listModel->reset(
        int(m_categories.size()) + 2,
        [this, selecting](int row) {
            LibraryListModel::Row out;
            if (row == 0) {
                const qint64 count = qint64(m_store.pinnedTemplates().size());
                out.accessibleName = CollectionTileText::favoritesAccessibleLabel(count);
                out.accessibleDescription =
                    QStringLiteral("Double-tap to open your pinned templates.");
                out.identifier = QStringLiteral("collectionTile_favorites");
            } else if (row == newTileRow()) {
                out.accessibleName = QStringLiteral("New collection");
                out.identifier = QStringLiteral("newCollectionTile");
            } else if (const auto category = categoryAt(row)) {
                out.accessibleName = CollectionTileText::accessibleLabel(
                    *category, selecting,
                    m_store.categorySelection().isSelected(category->persistentModelID()));
                out.accessibleDescription = CollectionTileText::accessibleHint(selecting);
                out.identifier = CollectionTileText::identifier(*category);
                out.selected = selecting && m_store.categorySelection().isSelected(
                                                category->persistentModelID());
            }
            return out;
        },
        [this](int row) { return keyOf(row); });
    // After the model: the grid lays its tiles out as it shows, so the library is painted once.
    showGrid(true);
    m_sort->setLabel(m_screen.sortLabel());
    refreshSelectionBar();
    // A renamed collection that is no longer listed ends its editor.
    if (m_rename.isEditing() && (!m_rename.category() || rowOf(*m_rename.category()) < 0) &&
        m_rename.errorMessage().isEmpty()) {
        m_rename.cancel();
    }
    placeEditor();
    restoreKeyboard();
}

void CollectionsGalleryPage::showGrid(bool shown) {
    const bool loadingShown = m_loading && m_loading->isVisibleTo(this);
    if (m_grid->isVisibleTo(this) == shown && loadingShown != shown)
        return;
    // The loading state is made the first time it is shown: a library whose lists are in has
    // none to show.
    if (!shown && !m_loading) {
        m_loading = new LibraryLoadingView(this);
        m_column->addWidget(m_loading, 1);
    }
    if (m_loading)
        m_loading->setVisible(!shown);
    m_grid->setVisible(shown);
    // A widget shown asks for its repaint by a posted event, which would otherwise arrive after
    // the window's next paint and draw the tiles a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void CollectionsGalleryPage::refreshSelectionBar() {
    const bool on = m_screen.isSelectingCollections();
    m_selectionBar->setVisible(on);
    if (on) {
        TemplatesScreenModel* model = &m_screen;
        m_selectionBar->setContent(
            model->selectedCount(), model->allSelected(), model->selectionActions(),
            [model] { model->selectAll(); }, [model] { model->deselectAll(); },
            [model] { model->done(); });
    }
    m_grid->viewport()->update();
}

void CollectionsGalleryPage::placeEditor() {
    int row = -1;
    CollectionDraft* draft = nullptr;
    if (m_rename.isEditing() && m_rename.category()) {
        row = rowOf(*m_rename.category());
        draft = &m_rename;
    } else if (m_new.isEditing()) {
        row = newTileRow();
        draft = &m_new;
    }
    if (!draft || row < 0) {
        if (m_editor && m_editor->isVisible()) {
            // Before the hide moves the keyboard on to whatever follows the form: the grid takes
            // it on the tile the form was over, until the tile it goes to is listed.
            if (!m_keyboardReturn.isEmpty()) {
                m_grid->setKeyboardRow(m_keyboardFromRow);
                m_grid->setFocus(Qt::OtherFocusReason);
            }
            m_editor->hide();
            m_editor->bind(nullptr, QStringLiteral("Save"), QString(), {}, {});
            restoreKeyboard();
        }
        return;
    }
    // The form over a tile is made the first time a collection is named: the gallery's first
    // screen has none.
    if (!m_editor)
        m_editor = new CollectionEditorWidget(m_grid->viewport());
    if (m_editor->draft() != draft) {
        const bool renaming = draft == &m_rename;
        const QString prefix = renaming ? CollectionTileText::identifier(*m_rename.category())
                                        : QStringLiteral("newCollectionTile");
        m_editor->bind(
            draft, renaming ? QStringLiteral("Save") : QStringLiteral("Create"), prefix,
            [this, renaming] {
                // Set first: the form closes inside the save, and the keyboard goes on from it.
                returnKeyboardTo(renaming ? keyOf(rowOf(*m_rename.category()))
                                          : kCreatedCollection);
                if (!(renaming ? m_rename.save() : m_new.create())) {
                    m_keyboardReturn.clear();
                }
            },
            [this, renaming] {
                returnKeyboardTo(renaming ? keyOf(rowOf(*m_rename.category()))
                                          : QStringLiteral("new"));
                renaming ? m_rename.cancel() : m_new.cancel();
            });
        QPointer<CollectionEditorWidget> editor(m_editor);
        // Focus goes to the field once the form is on screen.
        QTimer::singleShot(0, this, [editor] {
            if (editor && editor->isVisible()) {
                editor->nameField()->setFocus(Qt::OtherFocusReason);
            }
        });
    } else {
        m_editor->refresh();
    }
    m_editor->setGeometry(m_grid->itemRect(row));
    m_editor->show();
    m_editor->raise();
}

void CollectionsGalleryPage::beginRename(const std::shared_ptr<TemplateCategory>& category) {
    m_new.cancel();
    m_rename.begin(category);
}

bool CollectionsGalleryPage::escape() {
    if (m_rename.isEditing()) {
        if (m_rename.category())
            returnKeyboardTo(keyOf(rowOf(*m_rename.category())));
        m_rename.cancel();
        return true;
    }
    if (m_new.isEditing()) {
        returnKeyboardTo(QStringLiteral("new"));
        m_new.cancel();
        return true;
    }
    return false;
}

void CollectionsGalleryPage::confirmDelete(const std::shared_ptr<TemplateCategory>& category) {
    TemplateStore* store = &m_store;
    m_dialog = openDeleteConfirmation(this,
                                      {QStringLiteral("Delete Collection"),
                                       CollectionTileText::deleteMessage(*category),
                                       QStringLiteral("Delete")},
                                      [store, category] { store->deleteCategory(category); });
}

void CollectionsGalleryPage::confirmDeleteSelected() {
    TemplatesScreenModel* model = &m_screen;
    m_dialog = openDeleteConfirmation(
        this, m_screen.deleteConfirmation(), [model] { model->confirmDelete(); },
        [model] { model->cancelDelete(); });
}

} // namespace penwick
