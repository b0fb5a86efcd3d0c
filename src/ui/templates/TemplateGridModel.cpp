#include "ui/templates/TemplateGridModel.h"

#include "foundation/Error.h"
#include "logging/Log.h"
#include "model/RelativeTime.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "ui/templates/LibraryStrings.h"

#include <QDateTime>
#include <QPointer>
#include <QVariant>

namespace penwick {

namespace TemplateCardText {

QString accessibleLabel(const Template& item, bool selectionMode, bool selected,
                        const QString& collectionName) {
    QString label = item.title();
    if (selectionMode && selected) {
        label += QStringLiteral(", selected");
    }
    if (item.isPinned()) {
        label += QStringLiteral(", Favorite");
    }
    return label + QStringLiteral(", ") + collectionName;
}

QString accessibleHint(bool selectionMode, bool selected) {
    if (!selectionMode) {
        return QStringLiteral("Double-tap to activate. Right-click for actions.");
    }
    return QStringLiteral("Double-tap to %1.")
        .arg(selected ? QStringLiteral("deselect") : QStringLiteral("select"));
}

QString actionName(bool selectionMode, bool selected, bool pinned) {
    if (selectionMode) {
        return selected ? QStringLiteral("Deselect") : QStringLiteral("Select");
    }
    return pinned ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites");
}

QString usageLine(const Template& item, const QDateTime& now) {
    return QStringLiteral("Used %1 \u00B7 %2")
        .arg(item.usageCount())
        .arg(relativeTimeText(item.createdAt(), now));
}

QString identifier(const Template& item) {
    return QStringLiteral("folderTemplateCard_") + item.title();
}

} // namespace TemplateCardText

TemplateGridModel::TemplateGridModel(Dependencies dependencies, Mode mode,
                                     std::shared_ptr<TemplateCategory> category, QObject* parent)
    : QObject(parent), m_d(std::move(dependencies)), m_mode(mode), m_category(std::move(category)),
      m_drag(
          m_d.scheduler,
          [this](const std::shared_ptr<Template>& dragged,
                 const std::shared_ptr<Template>& target) {
              if (m_category) {
                  m_d.store.reorderTemplates(dragged, target, *m_category);
              }
          },
          [this] { Q_EMIT changed(); }) {
    TemplateStore& store = m_d.store;
    auto listChanged = [this] {
        m_lists.reset();
        Q_EMIT changed();
    };
    m_connections << connect(&store, &TemplateStore::categoriesChanged, this, listChanged)
                  << connect(&store, &TemplateStore::searchTextChanged, this, listChanged)
                  << connect(&store, &TemplateStore::sortModeChanged, this, listChanged)
                  << connect(&store, &TemplateStore::contentRevisionChanged, this, listChanged)
                  << connect(&store, &TemplateStore::pinnedTemplatesChanged, this, listChanged)
                  << connect(&store, &TemplateStore::listsComputedChanged, this, listChanged)
                  << connect(&store.selection(), &SelectionManager::selectedIDsChanged, this,
                             [this] { Q_EMIT changed(); });
    m_lastSelectionMode = store.selection().isActive();
    m_connections << connect(&store.selection(), &SelectionManager::isActiveChanged, this, [this] {
        const bool now = isSelectionMode();
        if (now != m_lastSelectionMode) {
            m_lastSelectionMode = now;
            // Entering or leaving selection mode closes the overlay and ends any drag.
            dismissOverlay();
            m_drag.end();
        }
        Q_EMIT changed();
    });
    m_overlayObserver = m_d.notifications.observe(
        QString::fromLatin1(kOverlayActivated), [this](const QVariant& v) {
            if (!v.canConvert<PersistentIdentifier>() || !m_overlay) {
                return;
            }
            if (v.value<PersistentIdentifier>() != *m_overlay) {
                dismissOverlay();
            }
        });
}

TemplateGridModel::~TemplateGridModel() {
    m_d.scheduler.cancel(m_leaveTimer);
    m_d.scheduler.cancel(m_copiedTimer);
    for (const auto& c : std::as_const(m_connections)) {
        disconnect(c);
    }
}

// ---- Lists
// ---------------------------------------------------------------------------------------

const TemplateList& TemplateGridModel::lists() const {
    if (m_lists) {
        return *m_lists;
    }
    ++m_storeReads;
    TemplateList stored;
    if (m_mode == Mode::favorites) {
        stored = m_d.store.sorted(m_d.store.pinnedTemplates());
    } else if (m_category && !m_category->isDeleted()) {
        stored = m_d.store.filteredTemplates(*m_category);
    }
    // The store's list is already narrowed by the search, in the user's locale (accents in
    // either form, the locale's own case pairs): a second, plain lower-case pass here only hid
    // templates that match, and cost more than the search itself.
    return m_lists.emplace(std::move(stored));
}

TemplateList TemplateGridModel::visibleTemplates() const {
    return lists();
}

IdentifierSet TemplateGridModel::visibleIds() const {
    IdentifierSet ids;
    for (const auto& item : lists()) {
        ids.insert(item->persistentModelID());
    }
    return ids;
}

// ---- Header
// --------------------------------------------------------------------------------------

QString TemplateGridModel::title() const {
    if (m_mode == Mode::favorites) {
        return QStringLiteral("Favorite Templates");
    }
    return m_category ? m_category->name() : QString();
}

qint64 TemplateGridModel::headerCount() const {
    if (m_mode == Mode::favorites) {
        return qint64(lists().size());
    }
    return m_category ? m_category->templateCount() : 0;
}

QString TemplateGridModel::titleAccessibleLabel() const {
    if (m_mode != Mode::favorites) {
        return {};
    }
    if (isLoading()) {
        // Counting them would read every template before the lists' own turn.
        return title();
    }
    return QStringLiteral("Favorite Templates, ") + LibraryStrings::templateCount(headerCount());
}

QString TemplateGridModel::headerColorHex() const {
    return m_category ? m_category->headerColorHex() : QString();
}

QString TemplateGridModel::sortLabel() const {
    return LibraryStrings::sortModeLabel(m_d.store.sortMode());
}

EmptyStateText TemplateGridModel::emptyState() const {
    if (m_mode == Mode::favorites) {
        return {QStringLiteral("No favorites yet"),
                QStringLiteral("Pin a template from any collection to see it here."),
                {}};
    }
    return {QStringLiteral("Create your first template"),
            QStringLiteral("Templates in \"%1\" will appear here.").arg(title()),
            QStringLiteral("Create template")};
}

// ---- Intents
// -------------------------------------------------------------------------------------

void TemplateGridModel::back() {
    if (m_mode == Mode::favorites) {
        m_d.store.setShowFavoritesOnly(false);
    } else {
        m_d.store.setSelectedCategory(nullptr);
    }
}

void TemplateGridModel::chooseSortMode(TemplateSortMode mode) {
    LibraryMenus::chooseSortMode(m_d.store, m_d.defaults, mode);
}

void TemplateGridModel::chooseFilterAll() {
    LibraryMenus::chooseFilterAll(m_d.defaults);
}

void TemplateGridModel::enterSelectionMode() {
    m_d.store.selection().setIsActive(true);
}

void TemplateGridModel::edit(const std::shared_ptr<Template>& item) {
    if (item) {
        Q_EMIT openTemplate(item->persistentModelID());
    }
}

void TemplateGridModel::create() {
    if (m_category) {
        Q_EMIT createTemplate(m_category);
    }
}

// ---- Selection
// -----------------------------------------------------------------------------------

bool TemplateGridModel::isSelected(const Template& item) const {
    return m_d.store.selection().isSelected(item.persistentModelID());
}

void TemplateGridModel::toggleSelection(const Template& item) {
    m_d.store.selection().toggle(item.persistentModelID());
}

IdentifierSet TemplateGridModel::selectedVisibleIds() const {
    IdentifierSet out = m_d.store.selection().selectedIDs();
    return out.intersect(visibleIds());
}

bool TemplateGridModel::allSelected() const {
    const qsizetype shown = qsizetype(lists().size());
    return shown > 0 && selectedCount() == shown;
}

void TemplateGridModel::selectAll() {
    m_d.store.selection().selectAll(visibleIds());
}

void TemplateGridModel::deselectAll() {
    m_d.store.selection().deselectAll();
}

void TemplateGridModel::done() {
    m_d.store.selection().exitSelectionMode();
}

TemplateSelectionActions TemplateGridModel::actionsBuilder() {
    QPointer<TemplateGridModel> self(this);
    return TemplateSelectionActions{
        m_d.store, m_mode == Mode::collection ? m_category : nullptr,
        [self] { return self ? self->selectedVisibleIds() : IdentifierSet(); },
        [self] {
            if (self && !self->m_deleteConfirmationShown) {
                self->m_deleteConfirmationShown = true;
                Q_EMIT self->deleteConfirmationChanged();
            }
        },
        [self](std::vector<std::shared_ptr<TemplateCategory>> destinations) {
            if (self) {
                Q_EMIT self->moveRequested(destinations);
            }
        }};
}

std::vector<SelectionActionItem> TemplateGridModel::selectionActions() {
    return actionsBuilder().build();
}

DeleteConfirmation TemplateGridModel::deleteSelectedConfirmation() const {
    const qint64 n = selectedCount();
    return {QStringLiteral("Delete Templates"),
            QStringLiteral("This will permanently delete %1 %2.")
                .arg(n)
                .arg(LibraryStrings::plural(n, QStringLiteral("template"))),
            QStringLiteral("Delete %1").arg(n)};
}

void TemplateGridModel::confirmDeleteSelected() {
    const IdentifierSet ids = selectedVisibleIds();
    m_deleteConfirmationShown = false;
    Q_EMIT deleteConfirmationChanged();
    m_d.store.bulkDeleteTemplates(ids);
    m_d.store.selection().exitSelectionMode();
}

void TemplateGridModel::cancelDeleteSelected() {
    if (m_deleteConfirmationShown) {
        m_deleteConfirmationShown = false;
        Q_EMIT deleteConfirmationChanged();
    }
}

// ---- Cards
// ---------------------------------------------------------------------------------------

bool TemplateGridModel::isOverlayOpen(const Template& item) const {
    return !isSelectionMode() && m_overlay && *m_overlay == item.persistentModelID();
}

bool TemplateGridModel::isCopied(const Template& item) const {
    return isOverlayOpen(item) && m_copied;
}

void TemplateGridModel::setOverlay(std::optional<PersistentIdentifier> id, bool copied) {
    if (m_overlay == id && m_copied == copied) {
        return;
    }
    // The buttons go with the overlay, and collapse into "Copied".
    if (m_overlay != id || copied) {
        m_overlayButton.reset();
    }
    m_overlay = id;
    m_copied = copied;
    Q_EMIT cardsChanged();
}

void TemplateGridModel::activateFromKeyboard(const std::shared_ptr<Template>& item) {
    if (!item) {
        return;
    }
    const bool open = isOverlayOpen(*item) && !m_copied;
    if (open && m_overlayButton) {
        if (*m_overlayButton == OverlayButton::edit) {
            dismissOverlay();
            edit(item);
        } else {
            copy(item);
        }
        return;
    }
    if (open) {
        // Opened with the mouse: the keyboard takes its buttons.
        m_overlayButton = OverlayButton::edit;
        Q_EMIT cardsChanged();
        return;
    }
    activate(item);
    if (isOverlayOpen(*item)) {
        m_overlayButton = OverlayButton::edit;
        Q_EMIT cardsChanged();
    }
}

bool TemplateGridModel::moveOverlayButton(int steps) {
    if (!m_overlayButton || m_copied || steps == 0) {
        return false;
    }
    const OverlayButton next = steps < 0 ? OverlayButton::edit : OverlayButton::copy;
    if (next != *m_overlayButton) {
        m_overlayButton = next;
        Q_EMIT cardsChanged();
    }
    return true;
}

void TemplateGridModel::activate(const std::shared_ptr<Template>& item) {
    if (!item) {
        return;
    }
    if (isSelectionMode()) {
        toggleSelection(*item);
        return;
    }
    const PersistentIdentifier id = item->persistentModelID();
    if (m_overlay == id) {
        dismissOverlay();
        return;
    }
    cancelLeaveTimer();
    setOverlay(id, false);
    m_d.notifications.post(QString::fromLatin1(kOverlayActivated), QVariant::fromValue(id));
}

void TemplateGridModel::dismissOverlay() {
    cancelLeaveTimer();
    setOverlay(std::nullopt, false);
}

bool TemplateGridModel::escape() {
    if (!m_overlay) {
        return false;
    }
    dismissOverlay();
    return true;
}

void TemplateGridModel::hoverChanged(const std::shared_ptr<Template>& item, bool inside) {
    if (!item) {
        return;
    }
    const PersistentIdentifier id = item->persistentModelID();
    if (inside) {
        m_hovered = id;
        if (m_overlay == id) {
            cancelLeaveTimer();
        }
    } else {
        if (m_hovered == id) {
            m_hovered.reset();
        }
        if (m_overlay == id) {
            startLeaveTimer();
        }
    }
    Q_EMIT cardsChanged();
}

void TemplateGridModel::startLeaveTimer() {
    cancelLeaveTimer();
    m_leaveTimer = m_d.scheduler.postAfter(overlayLeaveDelay, [this] {
        m_leaveTimer = 0;
        setOverlay(std::nullopt, false);
    });
}

void TemplateGridModel::cancelLeaveTimer() {
    m_d.scheduler.cancel(m_leaveTimer);
    m_leaveTimer = 0;
}

void TemplateGridModel::copy(const std::shared_ptr<Template>& item) {
    if (!item) {
        return;
    }
    try {
        if (!m_d.copyToClipboard) {
            throw Error(QStringLiteral("paste"), 1,
                        QStringLiteral("The clipboard is not available."));
        }
        m_d.copyToClipboard(*item);
    } catch (const Error& error) {
        Log::error(Log::Category::app, QStringLiteral("Failed to copy template to clipboard"),
                   {{QStringLiteral("error"), error.userMessage()}});
        return;
    }
    m_d.store.recordTemplateUse(item, QStringLiteral("editor_copy"));
    const PersistentIdentifier id = item->persistentModelID();
    setOverlay(id, true);
    m_d.scheduler.cancel(m_copiedTimer);
    // Closes the overlay of this card only: another card opened meanwhile stays open.
    m_copiedTimer = m_d.scheduler.postAfter(copiedDelay, [this, id] {
        m_copiedTimer = 0;
        if (m_overlay == id) {
            dismissOverlay();
        }
    });
}

void TemplateGridModel::toggleFavorite(const std::shared_ptr<Template>& item) {
    if (!item) {
        return;
    }
    const bool wasPinned = item->isPinned();
    const IdentifierSet ids{item->persistentModelID()};
    if (wasPinned) {
        m_d.store.bulkUnpinTemplates(ids);
    } else {
        m_d.store.bulkPinTemplates(ids);
    }
    Log::debug(Log::Category::ui, QStringLiteral("Folder-card favorite toggled"),
               {{QStringLiteral("template"), TemplateStore::analyticsId(*item)},
                {QStringLiteral("favorite"),
                 wasPinned ? QStringLiteral("false") : QStringLiteral("true")}});
}

void TemplateGridModel::duplicate(const std::shared_ptr<Template>& item) {
    if (item) {
        m_d.store.bulkDuplicateTemplates({item->persistentModelID()});
    }
}

DeleteConfirmation TemplateGridModel::deleteTemplateConfirmation(const Template& item) {
    return {QStringLiteral("Delete Template"),
            QStringLiteral("This will permanently delete \"%1\".").arg(item.title()),
            QStringLiteral("Delete")};
}

void TemplateGridModel::deleteTemplate(const std::shared_ptr<Template>& item) {
    if (item) {
        m_d.store.deleteTemplate(item);
    }
}

} // namespace penwick
