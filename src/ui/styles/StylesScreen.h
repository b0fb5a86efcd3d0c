#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QHBoxLayout;

namespace penwick {

class PWSelectionToolbarView;
class PWSortButton;
class PWUtilityBar;
class StyleCardGrid;
class StylesScreenModel;

// The styles library: the utility bar with the search field and "New Style", the channel pills,
// then the grid of style cards, the empty-library block or the no-matches state. Every action
// goes to the view-model; confirmations and failures are the platform's standard alerts.
class StylesScreen final : public QWidget {
    Q_OBJECT
public:
    explicit StylesScreen(StylesScreenModel& model, QWidget* parent = nullptr);
    ~StylesScreen() override;

    StylesScreenModel& model() const { return m_model; }
    StyleCardGrid* grid() const { return m_grid; }
    PWSelectionToolbarView* selectionToolbar() const { return m_toolbar; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void rebuildPills();
    void showMenu(const std::shared_ptr<class Style>& style, QPoint globalPosition);
    void askToDelete();
    void askToBulkDelete();
    QHBoxLayout* buildMenuButtons();
    void refreshSelection();
    void showFailure();

    StylesScreenModel& m_model;
    PWUtilityBar* m_bar = nullptr;
    QWidget* m_pillStrip = nullptr;
    PWSortButton* m_sort = nullptr;
    QWidget* m_selectionRow = nullptr;
    PWSelectionToolbarView* m_toolbar = nullptr;
    QHBoxLayout* m_pills = nullptr;
    QStackedWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    StyleCardGrid* m_grid = nullptr;
    QWidget* m_emptyLibrary = nullptr;
    QWidget* m_noMatches = nullptr;
    QStringList m_shownPills;
    std::optional<QString> m_shownChannel;
    bool m_alertOpen = false;
};

} // namespace penwick
