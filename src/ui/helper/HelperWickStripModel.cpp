#include "ui/helper/HelperWickStripModel.h"

#include "helper/HelperWickSearchController.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "ui/helper/HelperToolModels.h"

namespace penwick {

namespace {

// What a screen reader reads of a template after its title: the start of its text, cut at a
// word near 100 characters.
QString spokenPreview(const Template& item) {
    constexpr qsizetype kLength = 100;
    QString text = item.body().left(400).simplified();
    if (text.size() <= kLength)
        return text;
    qsizetype cut = text.lastIndexOf(QLatin1Char(' '), kLength);
    if (cut < kLength / 2)
        cut = kLength;
    return text.left(cut) + QStringLiteral("…");
}

} // namespace

int HelperWickStripModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return int(holdsCategories ? categories.size() : templates.size()) + (backCard ? 1 : 0);
}

const void* HelperWickStripModel::itemAt(int row, const void* back) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    if (isBackCard(row))
        return back;
    if (holdsCategories)
        return categories.at(std::size_t(row)).get();
    return templateAt(row).get();
}

std::shared_ptr<Template> HelperWickStripModel::templateAt(int row) const {
    const int at = row - (backCard ? 1 : 0);
    if (holdsCategories || at < 0 || at >= int(templates.size()))
        return nullptr;
    return templates.at(std::size_t(at));
}

QVariant HelperWickStripModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto row = std::size_t(index.row());
    if (isBackCard(index.row())) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Back to Collections");
        if (role == Qt::AccessibleDescriptionRole)
            return QStringLiteral("Double-tap to go back");
        if (role == Qt::UserRole)
            return helperWickId(u"category-detail.back");
        if (role == Qt::SizeHintRole)
            return kHelperWickBackCardSize;
        return {};
    }
    if (role == Qt::DisplayRole) {
        if (!holdsCategories)
            return templateAt(index.row())->title();
        return categories.at(row)->name();
    }
    if (role == Qt::AccessibleTextRole) {
        if (!holdsCategories)
            return templateAt(index.row())->title();
        return categories.at(row)->name() + QStringLiteral(", ") +
               HelperWickSearchController::templateCountText(
                   qsizetype(categories.at(row)->sortedTemplates().size()));
    }
    if (role == Qt::AccessibleDescriptionRole) {
        if (!holdsCategories)
            return spokenPreview(*templateAt(index.row()));
        return QStringLiteral("Double-tap to open collection");
    }
    if (role == Qt::UserRole) {
        return helperWickId(holdsCategories ? u"collection-card." : u"template-card.") +
               data(index, Qt::DisplayRole).toString();
    }
    if (role == Qt::SizeHintRole)
        return kHelperWickCardSize;
    return {};
}

void HelperWickStripModel::reset(TemplateList t, TemplateCategoryList c, bool categoryList,
                                 bool withBackCard) {
    beginResetModel();
    templates = std::move(t);
    categories = std::move(c);
    holdsCategories = categoryList;
    backCard = withBackCard;
    endResetModel();
}

} // namespace penwick
