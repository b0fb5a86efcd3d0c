#pragma once

#include "templates/TemplateStore.h"

#include <QAbstractListModel>
#include <QSize>

#include <memory>

namespace penwick {

// A card of a strip, and the open collection's narrow back card before its templates.
inline constexpr QSize kHelperWickCardSize(188, 100);
inline constexpr QSize kHelperWickBackCardSize(31, 100);

// A strip's items: templates or collections, copied once per change of the list. The open
// collection's strip starts with its back card, so there a row is the selection's position.
class HelperWickStripModel final : public QAbstractListModel {
public:
    TemplateList templates;
    TemplateCategoryList categories;
    bool holdsCategories = false;
    bool backCard = false;

    int rowCount(const QModelIndex& parent = {}) const override;
    bool isBackCard(int row) const { return backCard && row == 0; }
    // The template or collection drawn at `row`; `back` for the back card.
    const void* itemAt(int row, const void* back) const;
    // The template drawn at `row`; null for the back card and the collections.
    std::shared_ptr<Template> templateAt(int row) const;
    QVariant data(const QModelIndex& index, int role) const override;
    void reset(TemplateList t, TemplateCategoryList c, bool categoryList, bool withBackCard);
};

} // namespace penwick
