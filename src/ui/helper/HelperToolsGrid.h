#pragma once

#include "ui/helper/HelperToolModels.h"

#include <QPropertyNotifier>
#include <QScrollArea>

#include <vector>

class QGridLayout;

namespace penwick {

class HelperToolCard;

// The screen of the helper panel's content area while a selection is captured and no tool is
// open: "Tools" and a three-column grid of tool cards. The mouse and the keyboard share one
// selection (the grid model decides which card looks selected); a keyboard move centres its card,
// a mouse move never scrolls.
class HelperToolsGrid final : public QScrollArea {
    Q_OBJECT
public:
    HelperToolsGrid(HelperWickSearchController& controller, Scheduler& scheduler,
                    CursorPosition cursor, QWidget* parent = nullptr);
    ~HelperToolsGrid() override;

    HelperToolsGridModel& model() { return m_model; }
    QList<HelperToolCard*> cards() const { return m_cards; }
    HelperToolCard* card(HelperWickToolType tool) const;

    QSize sizeHint() const override;
    // Takes the height of every card's row; done on each show, and by a hidden panel that lays
    // itself out before it is shown.
    void fitContent();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildCards();
    void refreshLooks();
    void followSelection();

    HelperToolsGridModel m_model;
    QWidget* m_body;
    QGridLayout* m_grid;
    QList<HelperToolCard*> m_cards;
    QList<HelperWickToolType> m_shownTools;
    std::vector<QPropertyNotifier> m_notifiers;
};

} // namespace penwick
