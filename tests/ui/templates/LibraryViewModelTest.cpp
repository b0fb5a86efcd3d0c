// The library screens' behaviour, headless: the screen's content, placeholder, "New Template",
// collection selection actions and Escape; the tile editors; the template grids' lists, selection
// actions and card overlay timers; and the drag reordering, all on the virtual clock.

#include "LibraryTestSupport.h"

#include "foundation/Error.h"
#include "ui/templates/CollectionEditors.h"
#include "ui/templates/CollectionPalette.h"
#include "ui/templates/LibraryStrings.h"
#include "ui/templates/ReorderDrag.h"
#include "ui/templates/TemplateGridModel.h"
#include "ui/templates/TemplatesScreenModel.h"

#include <QSignalSpy>

using namespace penwick;
using namespace penwick::test;

namespace {

QStringList labels(const std::vector<SelectionActionItem>& actions) {
    QStringList out;
    for (const auto& action : actions) {
        out << action.label;
    }
    return out;
}

const SelectionActionItem& action(const std::vector<SelectionActionItem>& actions,
                                  const QString& label) {
    for (const auto& item : actions) {
        if (item.label == label) {
            return item;
        }
    }
    throw std::runtime_error("no such action");
}

// ---- Palette and texts
// ---------------------------------------------------------------------------

TEST(CollectionPaletteTest, ColoursAlongThePalette) {
    const struct {
        qreal fraction;
        const char* hex;
    } cases[] = {{0, "FF3B30"},    {0.085, "FF6818"}, {0.17, "FF9500"}, {0.25, "FFB000"},
                 {0.5, "34C759"},  {0.6, "4AC7B7"},   {0.9, "4869F1"},  {1, "AF52DE"},
                 {-0.3, "FF3B30"}, {2, "AF52DE"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CollectionPalette::hex(c.fraction), QLatin1String(c.hex)) << c.fraction;
    }
    EXPECT_DOUBLE_EQ(CollectionPalette::fraction(u"FF9500"), 0.17);
    EXPECT_DOUBLE_EQ(CollectionPalette::fraction(u"AF52DE"), 1);
    EXPECT_DOUBLE_EQ(CollectionPalette::fraction(u"FFFFFF"), 0.67);
    EXPECT_DOUBLE_EQ(CollectionPalette::fraction(u"808080"), 0.56);
    EXPECT_EQ(CollectionPalette::darkenedHex(u"FF3B30", 0.2), QStringLiteral("CC2F26"));
    EXPECT_EQ(CollectionPalette::darkenedHex(u"AF52DE", 0.2), QStringLiteral("8C41B1"));
    EXPECT_EQ(CollectionPalette::darkenedHex(u"34C759", 0.2), QStringLiteral("299F47"));
}

TEST(LibraryStringsTest, CountsAndSortLabels) {
    EXPECT_EQ(LibraryStrings::templateCount(0), QStringLiteral("0 templates"));
    EXPECT_EQ(LibraryStrings::templateCount(1), QStringLiteral("1 template"));
    EXPECT_EQ(LibraryStrings::templateCount(2), QStringLiteral("2 templates"));
    EXPECT_EQ(LibraryStrings::sortModeLabel(TemplateSortMode::alphabeticalZA),
              QStringLiteral("Z \u2192 A"));
    EXPECT_EQ(LibraryStrings::sortModeLabel(TemplateSortMode::recentlyCreated),
              QStringLiteral("Recently Created"));
}

// ---- Templates screen
// ----------------------------------------------------------------------------

class TemplatesScreenModelTest : public LibraryTest {
protected:
    TemplatesScreenModel model{store(), m_defaults};
};

TEST_F(TemplatesScreenModelTest, ContentPlaceholderAndNewTemplateFollowTheStore) {
    QSignalSpy created(&model, &TemplatesScreenModel::createTemplate);
    model.newTemplate();
    EXPECT_EQ(created.count(), 0) << "no collection: nothing to create in";

    auto work = collection(QStringLiteral("Work"), {QStringLiteral("Hello")});
    auto home = collection(QStringLiteral("Home"));
    EXPECT_EQ(model.content(), TemplatesScreenModel::Content::gallery);
    EXPECT_EQ(model.searchPlaceholder(), QStringLiteral("Search all templates\u2026"));

    // The first listed collection under the search.
    model.setSearchText(QStringLiteral("Home"));
    model.newTemplate();
    ASSERT_EQ(created.count(), 1);
    EXPECT_EQ(created.takeFirst().at(0).value<std::shared_ptr<TemplateCategory>>(), home);

    // An open collection wins over the first listed one, and opening keeps the search.
    model.openCollection(work);
    EXPECT_EQ(store().searchText(), QStringLiteral("Home"));
    EXPECT_EQ(model.content(), TemplatesScreenModel::Content::collection);
    EXPECT_EQ(model.searchPlaceholder(), QStringLiteral("Search in Work\u2026"));
    model.newTemplate();
    EXPECT_EQ(created.takeFirst().at(0).value<std::shared_ptr<TemplateCategory>>(), work);

    // An open collection wins over the favourites; opening the favourites empties the search.
    model.openFavorites();
    EXPECT_EQ(model.content(), TemplatesScreenModel::Content::collection);
    EXPECT_TRUE(store().searchText().isEmpty());
    store().setSelectedCategory(nullptr);
    EXPECT_EQ(model.content(), TemplatesScreenModel::Content::favorites);
    EXPECT_EQ(model.searchPlaceholder(), QStringLiteral("Search favorites\u2026"));

    // A search that hides every collection leaves nothing to create in.
    store().setShowFavoritesOnly(false);
    model.setSearchText(QStringLiteral("zzz"));
    model.newTemplate();
    EXPECT_EQ(created.count(), 0);
}

TEST_F(TemplatesScreenModelTest, CollectionSelectionActions) {
    auto a = collection(QStringLiteral("Alpha"),
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    auto b = collection(QStringLiteral("Beta"));
    auto c = collection(QStringLiteral("Gamma"));
    model.selectCollections();
    ASSERT_TRUE(model.isSelectingCollections());

    struct Case {
        QList<std::shared_ptr<TemplateCategory>> selected;
        bool editEnabled;
        const char* message;
        const char* button;
    };
    const Case cases[] = {
        {{},
         false,
         "This will permanently delete 0 collections and all 0 templates inside.",
         "Delete 0"},
        {{a},
         true,
         "This will permanently delete 1 collection and all 3 templates inside.",
         "Delete 1"},
        {{b, c},
         false,
         "This will permanently delete 2 collections and all 0 templates inside.",
         "Delete 2"},
    };
    for (const Case& k : cases) {
        IdentifierSet ids;
        for (const auto& category : k.selected) {
            ids.insert(category->persistentModelID());
        }
        store().categorySelection().selectAll(ids);
        const auto actions = model.selectionActions();
        EXPECT_EQ(labels(actions), (QStringList{"Edit", "Duplicate", "Delete"}));
        EXPECT_EQ(action(actions, "Edit").isEnabled, k.editEnabled);
        EXPECT_TRUE(action(actions, "Delete").isDestructive);
        EXPECT_EQ(model.deleteConfirmation().message, QLatin1String(k.message));
        EXPECT_EQ(model.deleteConfirmation().confirmLabel, QLatin1String(k.button));
        EXPECT_EQ(model.deleteConfirmation().title, QStringLiteral("Delete Collections"));
    }

    // Delete with nothing selected shows no confirmation.
    store().categorySelection().deselectAll();
    action(model.selectionActions(), "Delete").handler();
    EXPECT_FALSE(model.isDeleteConfirmationShown());

    // Edit asks the one selected tile to rename; selection mode stays.
    store().categorySelection().selectAll({b->persistentModelID()});
    action(model.selectionActions(), "Edit").handler();
    EXPECT_EQ(model.editTrigger(), b->persistentModelID());
    EXPECT_TRUE(model.isSelectingCollections());
    model.consumeEditTrigger();
    EXPECT_FALSE(model.editTrigger());

    // Cancel keeps the selection; a confirmed delete removes it and leaves selection mode.
    action(model.selectionActions(), "Delete").handler();
    EXPECT_TRUE(model.isDeleteConfirmationShown());
    model.cancelDelete();
    EXPECT_TRUE(model.isSelectingCollections());
    EXPECT_EQ(model.selectedCount(), 1);
    action(model.selectionActions(), "Delete").handler();
    model.confirmDelete();
    EXPECT_EQ(names(store().categories()), (QStringList{"Alpha", "Gamma"}));
    EXPECT_FALSE(model.isSelectingCollections());

    // Duplicate with nothing selected still leaves selection mode.
    model.selectCollections();
    action(model.selectionActions(), "Duplicate").handler();
    EXPECT_FALSE(model.isSelectingCollections());
    EXPECT_EQ(store().categories().size(), 2u);
}

TEST_F(TemplatesScreenModelTest, SelectAllAndDeleteTakeOnlyListedCollections) {
    auto work = collection(QStringLiteral("Work"));
    auto home = collection(QStringLiteral("Home"));
    model.selectCollections();
    model.selectAll();
    EXPECT_TRUE(model.allSelected());

    // A search hides Home: it is neither counted, nor selected again, nor deleted.
    model.setSearchText(QStringLiteral("Work"));
    EXPECT_EQ(model.selectedCount(), 1);
    EXPECT_TRUE(model.allSelected());
    action(model.selectionActions(), "Delete").handler();
    EXPECT_EQ(model.deleteConfirmation().confirmLabel, QStringLiteral("Delete 1"));
    model.confirmDelete();
    model.setSearchText(QString());
    EXPECT_EQ(names(store().categories()), QStringList{"Home"});
}

TEST_F(TemplatesScreenModelTest, EscapeLeavesTemplateSelectionThenCollectionSelection) {
    store().selection().setIsActive(true);
    store().categorySelection().setIsActive(true);
    EXPECT_TRUE(model.escape());
    EXPECT_FALSE(store().selection().isActive());
    EXPECT_TRUE(store().categorySelection().isActive());
    EXPECT_TRUE(model.escape());
    EXPECT_FALSE(store().categorySelection().isActive());
    EXPECT_FALSE(model.escape());
}

TEST_F(TemplatesScreenModelTest, SortChoiceIsStoredEvenWhenUnchanged) {
    QSignalSpy sortChanged(&store(), &TemplateStore::sortModeChanged);
    model.chooseSortMode(TemplateSortMode::recentlyUsed);
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("templateSortMode")),
              QStringLiteral("recentlyUsed"));
    m_defaults.remove(QStringLiteral("templateSortMode"));
    model.chooseSortMode(TemplateSortMode::recentlyUsed);
    EXPECT_EQ(sortChanged.count(), 1);
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("templateSortMode")),
              QStringLiteral("recentlyUsed"));
    EXPECT_EQ(model.sortLabel(), QStringLiteral("Recently Used"));
    model.chooseFilterAll();
    EXPECT_EQ(m_defaults.stringValue(QStringLiteral("templateFilterMode")), QStringLiteral("all"));
    // A new store reads the stored sort mode.
    TemplateStore again(context(), std::nullopt, m_defaults, m_notifications);
    EXPECT_EQ(again.sortMode(), TemplateSortMode::recentlyUsed);
}

// ---- Collection tiles
// ----------------------------------------------------------------------------

class CollectionEditorsTest : public LibraryTest {};

TEST_F(CollectionEditorsTest, RenameKeepsTheStoredColoursUnlessTheColourMoved) {
    auto work =
        store()
            .addCategory(QStringLiteral("Work"), QStringLiteral("123456"), QStringLiteral("0F2A45"))
            .record;
    CollectionRenameModel rename(store());
    rename.begin(work);
    EXPECT_EQ(rename.name(), QStringLiteral("Work"));
    EXPECT_DOUBLE_EQ(rename.fraction(), CollectionPalette::fraction(u"123456"));
    rename.setName(QStringLiteral("  Day job  "));
    EXPECT_TRUE(rename.save());
    EXPECT_FALSE(rename.isEditing());
    EXPECT_EQ(work->name(), QStringLiteral("Day job"));
    EXPECT_EQ(work->colorHex(), QStringLiteral("123456"));
    EXPECT_EQ(work->headerColorHex(), QStringLiteral("0F2A45"));

    rename.begin(work);
    rename.setFraction(0);
    EXPECT_TRUE(rename.save());
    EXPECT_EQ(work->colorHex(), QStringLiteral("FF3B30"));
    EXPECT_EQ(work->headerColorHex(), QStringLiteral("CC2F26"));

    // Cancel changes nothing.
    rename.begin(work);
    rename.setName(QStringLiteral("Other"));
    rename.setFraction(1);
    rename.cancel();
    EXPECT_EQ(work->name(), QStringLiteral("Day job"));
    EXPECT_EQ(work->colorHex(), QStringLiteral("FF3B30"));
}

TEST_F(CollectionEditorsTest, NamesTheStoreRefusesCannotBeSavedAndARefusalStaysOpen) {
    auto work = collection(QStringLiteral("Work"));
    CollectionRenameModel rename(store());
    rename.begin(work);
    for (const char* blank : {"", "   ", "\t", " \n ", "\n"}) {
        rename.setName(QString::fromLatin1(blank));
        EXPECT_FALSE(rename.canSave()) << blank;
        EXPECT_FALSE(rename.save());
        EXPECT_TRUE(rename.isEditing());
    }
    rename.setName(QStringLiteral("two words"));
    EXPECT_TRUE(rename.canSave());

    // The collection went away meanwhile: the store refuses and the editor says why.
    store().deleteCategory(work);
    EXPECT_FALSE(rename.save());
    EXPECT_TRUE(rename.isEditing());
    EXPECT_EQ(rename.errorMessage(), QStringLiteral("This collection no longer exists."));
    rename.cancel();
    EXPECT_TRUE(rename.errorMessage().isEmpty());
}

TEST_F(CollectionEditorsTest, NewCollectionTrimsAndKeepsTheFormWhenTheStoreFails) {
    qreal next = 0;
    NewCollectionModel form(store(), [&] { return next; });
    form.begin();
    EXPECT_TRUE(form.name().isEmpty());
    form.setName(QStringLiteral("   "));
    EXPECT_FALSE(form.create());
    EXPECT_TRUE(form.isEditing());
    EXPECT_EQ(form.name(), QStringLiteral("   "));

    form.setName(QStringLiteral("  Follow ups  "));
    EXPECT_TRUE(form.create());
    EXPECT_FALSE(form.isEditing());
    EXPECT_TRUE(form.name().isEmpty());
    ASSERT_EQ(store().categories().size(), 1u);
    EXPECT_EQ(store().categories()[0]->name(), QStringLiteral("Follow ups"));
    EXPECT_EQ(store().categories()[0]->colorHex(), QStringLiteral("FF3B30"));
    EXPECT_EQ(store().categories()[0]->headerColorHex(), QStringLiteral("CC2F26"));

    // A full disk: the form keeps what was typed and shows the store's sentence.
    next = 1;
    form.begin();
    form.setName(QStringLiteral("Later"));
    m_container->database().exec(
        QStringLiteral("CREATE TRIGGER fail_insert BEFORE INSERT ON \"TemplateCategory\" BEGIN "
                       "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    EXPECT_FALSE(form.create());
    EXPECT_TRUE(form.isEditing());
    EXPECT_EQ(form.name(), QStringLiteral("Later"));
    EXPECT_DOUBLE_EQ(form.fraction(), 1);
    EXPECT_FALSE(form.errorMessage().isEmpty());
}

TEST_F(CollectionEditorsTest, TileTexts) {
    auto none = collection(QStringLiteral("Empty"));
    auto one = collection(QStringLiteral("One"), {QStringLiteral("a")});
    auto two = collection(QStringLiteral("Two words"), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(CollectionTileText::accessibleLabel(*none, false, false),
              QStringLiteral("Empty, 0 templates"));
    EXPECT_EQ(CollectionTileText::accessibleLabel(*one, true, true),
              QStringLiteral("One, 1 template, selected"));
    EXPECT_EQ(CollectionTileText::accessibleLabel(*two, true, false),
              QStringLiteral("Two words, 2 templates, not selected"));
    EXPECT_EQ(CollectionTileText::identifier(*two), QStringLiteral("collectionTile_Two words"));
    EXPECT_EQ(CollectionTileText::deleteMessage(*one),
              QStringLiteral("This will delete \"One\" and all 1 template inside it."));
    EXPECT_EQ(CollectionTileText::favoritesAccessibleLabel(0),
              QStringLiteral("Favorite Templates, 0 templates"));
}

// ---- Template grids
// ------------------------------------------------------------------------------

class TemplateGridModelTest : public LibraryTest {
protected:
    std::unique_ptr<TemplateGridModel> grid(TemplateGridModel::Mode mode,
                                            std::shared_ptr<TemplateCategory> category = {}) {
        return std::make_unique<TemplateGridModel>(
            TemplateGridModel::Dependencies{store(),
                                            m_clock,
                                            m_defaults,
                                            m_notifications,
                                            [this](const Template& item) {
                                                if (item.title().isEmpty()) {
                                                    throw Error(QStringLiteral("paste"), 1,
                                                                QStringLiteral("Nothing to copy."));
                                                }
                                                copied << item.title();
                                            },
                                            {}},
            mode, std::move(category));
    }
    QStringList copied;
};

TEST_F(TemplateGridModelTest, SelectionActionsFollowTheSelection) {
    auto work = collection(QStringLiteral("Work"),
                           {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto g = grid(TemplateGridModel::Mode::collection, work);
    const auto a = titled(*work, "A");
    const auto b = titled(*work, "B");
    const auto c = titled(*work, "C");
    store().bulkPinTemplates({a->persistentModelID(), b->persistentModelID()});
    store().selection().setIsActive(true);

    struct Case {
        QList<std::shared_ptr<Template>> selected;
        QStringList expected;
    };
    const Case cases[] = {
        {{}, {"Duplicate", "Delete"}},
        {{a, b, c}, {"Favorite", "Unfavorite", "Duplicate", "Delete"}},
        {{a, b}, {"Unfavorite", "Duplicate", "Delete"}},
        {{c}, {"Favorite", "Duplicate", "Delete"}},
    };
    for (const Case& k : cases) {
        IdentifierSet ids;
        for (const auto& item : k.selected) {
            ids.insert(item->persistentModelID());
        }
        store().selection().selectAll(ids);
        EXPECT_EQ(labels(g->selectionActions()), k.expected);
    }
    // With a second collection, Move is offered; in the favourites as soon as one exists.
    auto home = collection(QStringLiteral("Home"));
    EXPECT_EQ(labels(g->selectionActions()),
              (QStringList{"Favorite", "Duplicate", "Move", "Delete"}));
    auto favorites = grid(TemplateGridModel::Mode::favorites);
    EXPECT_EQ(favorites->actionsBuilder().destinations().size(), 2u);

    // Favorite pins, logs the count and leaves selection mode.
    store().selection().selectAll({c->persistentModelID()});
    action(g->selectionActions(), "Favorite").handler();
    EXPECT_TRUE(c->isPinned());
    EXPECT_FALSE(store().selection().isActive());
    EXPECT_TRUE(m_log.lines().contains(QStringLiteral("Selection favorite {count=1}")));

    // Move opens the menu, then moves to the chosen destination and leaves selection mode.
    store().selection().setIsActive(true);
    store().selection().selectAll({a->persistentModelID(), b->persistentModelID()});
    QSignalSpy move(g.get(), &TemplateGridModel::moveRequested);
    action(g->selectionActions(), "Move").handler();
    ASSERT_EQ(move.count(), 1);
    EXPECT_TRUE(store().selection().isActive());
    g->actionsBuilder().moveSelection(home);
    EXPECT_EQ(titles(store().filteredTemplates(*home)), (QStringList{"A", "B"}));
    EXPECT_FALSE(store().selection().isActive());
}

TEST_F(TemplateGridModelTest, SelectAllAndDeleteTakeOnlyTheVisibleTemplates) {
    auto work = collection(QStringLiteral("Work"), {QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                                    QStringLiteral("Alpine")});
    auto g = grid(TemplateGridModel::Mode::collection, work);
    g->enterSelectionMode();
    g->selectAll();
    EXPECT_EQ(g->selectedCount(), 3);

    // A search hides Beta after it was selected: it no longer counts and is not deleted.
    store().setSearchText(QStringLiteral("Alp"));
    EXPECT_EQ(titles(g->visibleTemplates()), (QStringList{"Alpha", "Alpine"}));
    EXPECT_EQ(g->selectedCount(), 2);
    EXPECT_TRUE(g->allSelected());
    action(g->selectionActions(), "Delete").handler();
    ASSERT_TRUE(g->isDeleteConfirmationShown());
    const DeleteConfirmation ask = g->deleteSelectedConfirmation();
    EXPECT_EQ(ask.title, QStringLiteral("Delete Templates"));
    EXPECT_EQ(ask.message, QStringLiteral("This will permanently delete 2 templates."));
    EXPECT_EQ(ask.confirmLabel, QStringLiteral("Delete 2"));
    g->confirmDeleteSelected();
    store().setSearchText(QString());
    EXPECT_EQ(titles(g->visibleTemplates()), QStringList{"Beta"});
    EXPECT_FALSE(store().selection().isActive());

    // Select all selects only what the grid shows now.
    g->enterSelectionMode();
    store().setSearchText(QStringLiteral("zzz"));
    g->selectAll();
    EXPECT_TRUE(store().selection().selectedIDs().isEmpty());
    EXPECT_FALSE(g->allSelected());
    EXPECT_TRUE(g->showsEmptyState());
}

TEST_F(TemplateGridModelTest, TheGridShowsEveryTemplateTheStoreFinds) {
    // Matches that only the locale-aware search sees: another spelling of the same accent, a
    // character that folds to the letters typed.
    auto work = collection(QStringLiteral("Work"),
                           {QStringLiteral("Cafe\u0301 menu"), QStringLiteral("MA\u017FS mail"),
                            QStringLiteral("0 \u212Aelvin"), QStringLiteral("Plain")});
    auto g = grid(TemplateGridModel::Mode::collection, work);
    const struct {
        QString search;
        QStringList shown;
    } cases[] = {
        {QStringLiteral("caf\u00E9"), {QStringLiteral("Cafe\u0301 menu")}},
        {QStringLiteral("mass"), {QStringLiteral("MA\u017FS mail")}},
        {QStringLiteral("KELVIN"), {QStringLiteral("0 \u212Aelvin")}},
        {QStringLiteral("  plain "), {}},
        {QStringLiteral("plain"), {QStringLiteral("Plain")}},
    };
    for (const auto& c : cases) {
        store().setSearchText(c.search);
        EXPECT_EQ(titles(g->visibleTemplates()), c.shown) << qPrintable(c.search);
        EXPECT_EQ(titles(g->visibleTemplates()), titles(store().filteredTemplates(*work)))
            << qPrintable(c.search);
        EXPECT_EQ(g->showsEmptyState(), c.shown.isEmpty()) << qPrintable(c.search);
    }
}

TEST_F(TemplateGridModelTest, WhiteSpaceSearchAndHeader) {
    auto work = collection(QStringLiteral("Work"), {QStringLiteral("One")});
    auto g = grid(TemplateGridModel::Mode::collection, work);
    EXPECT_EQ(g->emptyState().message, QStringLiteral("Templates in \"Work\" will appear here."));
    store().setSearchText(QStringLiteral("nothing"));
    EXPECT_TRUE(g->showsEmptyState());
    EXPECT_EQ(g->headerCount(), 1) << "the header counts every template of the collection";

    auto favorites = grid(TemplateGridModel::Mode::favorites);
    store().setSearchText(QString());
    EXPECT_TRUE(favorites->showsEmptyState());
    EXPECT_EQ(favorites->titleAccessibleLabel(), QStringLiteral("Favorite Templates, 0 templates"));
    store().bulkPinTemplates({titled(*work, "One")->persistentModelID()});
    EXPECT_EQ(favorites->titleAccessibleLabel(), QStringLiteral("Favorite Templates, 1 template"));

    // Back leaves the view, never selection mode.
    store().setSelectedCategory(work);
    store().selection().setIsActive(true);
    g->back();
    EXPECT_FALSE(store().selectedCategory());
    EXPECT_TRUE(store().selection().isActive());
}

TEST_F(TemplateGridModelTest, OverlayTimersAndOneOpenOverlay) {
    auto work = collection(QStringLiteral("Work"), {QStringLiteral("A"), QStringLiteral("B")});
    auto g = grid(TemplateGridModel::Mode::collection, work);
    auto other = grid(TemplateGridModel::Mode::favorites);
    const auto a = titled(*work, "A");
    const auto b = titled(*work, "B");

    // Leaving an open card closes it after 2.5 s unless the pointer comes back.
    g->activate(a);
    EXPECT_TRUE(g->isOverlayOpen(*a));
    g->hoverChanged(a, false);
    m_clock.advanceSeconds(2.4);
    g->hoverChanged(a, true);
    m_clock.advanceSeconds(5);
    EXPECT_TRUE(g->isOverlayOpen(*a));
    g->hoverChanged(a, false);
    m_clock.advanceSeconds(2.5);
    EXPECT_FALSE(g->isOverlayOpen(*a));

    // One open overlay in the whole application: another grid's card closes this one.
    g->activate(a);
    other->activate(b);
    EXPECT_FALSE(g->isOverlayOpen(*a));
    EXPECT_TRUE(other->isOverlayOpen(*b));
    // A second click closes without announcing anything.
    other->activate(b);
    EXPECT_FALSE(other->overlayId());

    // Copy records a use, shows "Copied" and closes 1.5 s later.
    g->activate(a);
    g->copy(a);
    EXPECT_EQ(copied, QStringList{"A"});
    EXPECT_EQ(a->usageCount(), 1);
    EXPECT_TRUE(g->isCopied(*a));
    m_clock.advanceSeconds(1.4);
    EXPECT_TRUE(g->isCopied(*a));
    m_clock.advanceSeconds(0.1);
    EXPECT_FALSE(g->overlayId());

    // A failed copy logs, records nothing and keeps the overlay open.
    a->setTitle(QString());
    g->activate(a);
    g->copy(a);
    EXPECT_EQ(a->usageCount(), 1);
    EXPECT_TRUE(g->isOverlayOpen(*a));
    EXPECT_FALSE(g->isCopied(*a));
    EXPECT_TRUE(m_log.lines().contains(
        QStringLiteral("Failed to copy template to clipboard {error=Nothing to copy.}")));

    // Escape and selection mode close it; in selection mode a click toggles the selection.
    EXPECT_TRUE(g->escape());
    EXPECT_FALSE(g->escape());
    g->activate(b);
    g->enterSelectionMode();
    EXPECT_FALSE(g->overlayId());
    g->activate(b);
    EXPECT_TRUE(g->isSelected(*b));
    EXPECT_FALSE(g->overlayId());
}

TEST_F(TemplateGridModelTest, CardAccessibility) {
    auto work = collection(QStringLiteral("Work"), {QStringLiteral("Hi")});
    const auto hi = titled(*work, "Hi");
    EXPECT_EQ(TemplateCardText::accessibleLabel(*hi, false, false, QStringLiteral("Work")),
              QStringLiteral("Hi, Work"));
    EXPECT_EQ(TemplateCardText::accessibleLabel(*hi, true, true, QString()),
              QStringLiteral("Hi, selected, "));
    EXPECT_EQ(TemplateCardText::accessibleHint(true, true),
              QStringLiteral("Double-tap to deselect."));
    EXPECT_EQ(TemplateCardText::actionName(false, false, false),
              QStringLiteral("Add to Favorites"));
    EXPECT_EQ(TemplateCardText::actionName(false, false, true),
              QStringLiteral("Remove from Favorites"));
    EXPECT_EQ(TemplateCardText::actionName(true, false, true), QStringLiteral("Select"));
    EXPECT_EQ(TemplateCardText::actionName(true, true, false), QStringLiteral("Deselect"));

    auto g = grid(TemplateGridModel::Mode::collection, work);
    g->toggleFavorite(hi);
    EXPECT_TRUE(hi->isPinned());
    g->toggleFavorite(hi);
    EXPECT_FALSE(hi->isPinned());
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("favorite=false")).size(), 1);
}

// ---- Drag reordering
// -----------------------------------------------------------------------------

class ReorderDragTest : public LibraryTest {};

TEST_F(ReorderDragTest, LiveReorderDropAndEveryOtherEnd) {
    auto a = collection(QStringLiteral("A"));
    auto b = collection(QStringLiteral("B"));
    auto c = collection(QStringLiteral("C"));
    int changes = 0;
    ReorderDrag<TemplateCategory> drag(
        m_clock,
        [this](const auto& dragged, const auto& target) {
            store().reorderCategories(dragged, target);
        },
        [&] { ++changes; });

    // Over its own tile nothing moves.
    drag.start(a);
    drag.enter(a);
    EXPECT_FALSE(drag.hasChangedLocation());
    EXPECT_FALSE(drag.isPlaceholder(a.get()));

    // From 0 onto 2 it lands at 2; the moved item is drawn as an empty slot.
    drag.enter(c);
    EXPECT_EQ(names(store().categories()), (QStringList{"B", "C", "A"}));
    EXPECT_TRUE(drag.isPlaceholder(a.get()));
    EXPECT_TRUE(drag.drop());
    EXPECT_FALSE(drag.active());
    EXPECT_EQ(drag.justDropped(), a);
    m_clock.advanceSeconds(0.34);
    EXPECT_TRUE(drag.isPlaceholder(a.get()));
    m_clock.advanceSeconds(0.01);
    EXPECT_FALSE(drag.justDropped());

    // Released outside every target, or cancelled: the drag ends all the same.
    drag.start(a);
    drag.enter(b);
    EXPECT_EQ(names(store().categories()), (QStringList{"A", "B", "C"}));
    drag.end();
    EXPECT_FALSE(drag.active());
    EXPECT_FALSE(drag.hasChangedLocation());
    EXPECT_FALSE(drag.isPlaceholder(a.get()));

    // A drop with no drag (text from elsewhere) is accepted and moves nothing.
    EXPECT_TRUE(drag.drop());
    EXPECT_EQ(names(store().categories()), (QStringList{"A", "B", "C"}));

    // A second drop soon after keeps its own pause.
    drag.start(b);
    drag.drop();
    m_clock.advanceSeconds(0.2);
    drag.start(c);
    drag.drop();
    m_clock.advanceSeconds(0.2);
    EXPECT_EQ(drag.justDropped(), c);
    m_clock.advanceSeconds(0.15);
    EXPECT_FALSE(drag.justDropped());
    EXPECT_GT(changes, 0);
}

TEST_F(ReorderDragTest, TemplateGridEndsItsDragWhenSelectionModeStarts) {
    auto work = collection(QStringLiteral("Work"), {QStringLiteral("A"), QStringLiteral("B")});
    TemplateGridModel g({store(), m_clock, m_defaults, m_notifications, {}, {}},
                        TemplateGridModel::Mode::collection, work);
    ASSERT_TRUE(g.canDrag());
    g.drag().start(titled(*work, "A"));
    g.drag().enter(titled(*work, "B"));
    EXPECT_EQ(titles(store().filteredTemplates(*work)), (QStringList{"B", "A"}));
    g.enterSelectionMode();
    EXPECT_FALSE(g.canDrag());
    EXPECT_FALSE(g.drag().active());
    EXPECT_FALSE(g.drag().isPlaceholder(titled(*work, "A").get()));
}

} // namespace
