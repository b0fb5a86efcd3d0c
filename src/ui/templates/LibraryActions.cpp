#include "ui/templates/LibraryActions.h"

#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "templates/TemplateStore.h"

namespace penwick {

namespace LibraryMenus {

void chooseSortMode(TemplateStore& store, UserDefaults& defaults, TemplateSortMode mode) {
    store.setSortMode(mode);
    TemplatePreferences::setSortMode(defaults, mode);
}

void chooseFilterAll(UserDefaults& defaults) {
    defaults.setValue(QString::fromLatin1(TemplatePreferences::kFilterModeKey),
                      rawValue(TemplateFilterMode::all));
}

} // namespace LibraryMenus

namespace {

QString decimal(qsizetype count) {
    return QString::number(qlonglong(count));
}

} // namespace

std::vector<std::shared_ptr<TemplateCategory>> TemplateSelectionActions::destinations() const {
    std::vector<std::shared_ptr<TemplateCategory>> out;
    for (const auto& category : store.categories()) {
        if (!currentCategory ||
            category->persistentModelID() != currentCategory->persistentModelID()) {
            out.push_back(category);
        }
    }
    return out;
}

void TemplateSelectionActions::moveSelection(
    const std::shared_ptr<TemplateCategory>& destination) const {
    const IdentifierSet ids = selected();
    Log::info(Log::Category::ui, QStringLiteral("Selection move"),
              {{QStringLiteral("count"), decimal(ids.size())},
               {QStringLiteral("destination"),
                destination ? TemplateStore::analyticsId(*destination) : QString()}});
    store.bulkMoveTemplates(ids, destination);
    store.selection().exitSelectionMode();
}

std::vector<SelectionActionItem> TemplateSelectionActions::build() const {
    // Which of the selected templates are favourites, read once for the list.
    bool anyPinned = false;
    bool anyUnpinned = false;
    const IdentifierSet ids = selected();
    if (!ids.isEmpty()) {
        for (const auto& category : store.categories()) {
            for (const auto& item : category->templates()) {
                if (ids.contains(item->persistentModelID())) {
                    (item->isPinned() ? anyPinned : anyUnpinned) = true;
                }
            }
        }
    }
    TemplateStore* s = &store;
    const auto selectedNow = selected;
    auto bulk = [s, selectedNow](const char* message,
                                 ChangeOutcome (TemplateStore::*operation)(const IdentifierSet&)) {
        return [s, selectedNow, message, operation] {
            const IdentifierSet now = selectedNow();
            Log::info(Log::Category::ui, QString::fromLatin1(message),
                      {{QStringLiteral("count"), decimal(now.size())}});
            (s->*operation)(now);
            s->selection().exitSelectionMode();
        };
    };

    std::vector<SelectionActionItem> out;
    if (anyUnpinned) {
        out.push_back({QStringLiteral("Favorite"), QStringLiteral("star"), false, true,
                       bulk("Selection favorite", &TemplateStore::bulkPinTemplates)});
    }
    if (anyPinned) {
        out.push_back({QStringLiteral("Unfavorite"), QStringLiteral("star.slash"), false, true,
                       bulk("Selection unfavorite", &TemplateStore::bulkUnpinTemplates)});
    }
    out.push_back({QStringLiteral("Duplicate"), QStringLiteral("doc.on.doc"), false, true,
                   bulk("Selection duplicate", &TemplateStore::bulkDuplicateTemplates)});
    auto places = destinations();
    if (!places.empty()) {
        const auto onMove = onMoveRequested;
        const TemplateSelectionActions self = *this;
        out.push_back(
            {QStringLiteral("Move"), QStringLiteral("folder"), false, true, [self, onMove] {
                 if (onMove) {
                     onMove(self.destinations());
                 }
             }});
    }
    const auto onDelete = onDeleteRequested;
    out.push_back(
        {QStringLiteral("Delete"), QStringLiteral("trash"), true, true, [selectedNow, onDelete] {
             if (!selectedNow().isEmpty() && onDelete) {
                 onDelete();
             }
         }});
    return out;
}

} // namespace penwick
