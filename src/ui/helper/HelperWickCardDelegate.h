#pragma once

#include "helper/HelperWickTypes.h"

#include <QStyledItemDelegate>

class QRectF;

namespace penwick {

class HelperWickSearchController;
class HelperWickStripModel;
class Template;
class TemplateCategory;

// Paints a strip's cards: a template's collection dot, title, three lines of its text and its
// uses (or the copied mark, blended in and out); a collection's tinted card with its count; the
// open collection's back card. The controller says which card is selected and how copied.
class HelperWickCardDelegate final : public QStyledItemDelegate {
public:
    HelperWickCardDelegate(HelperWickSearchController& controller, HelperWickSection section,
                           HelperWickStripModel& model, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    void paintTemplate(QPainter& p, const QRectF& card, const Template& item, int row) const;
    void paintCategory(QPainter& p, const QRectF& card, const TemplateCategory& category,
                       int row) const;
    void paintBackCard(QPainter& p, const QRectF& card) const;

    HelperWickSearchController& m_controller;
    HelperWickSection m_section;
    HelperWickStripModel& m_model;
};

} // namespace penwick
