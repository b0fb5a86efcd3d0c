#pragma once

#include <QWidget>

class QStackedWidget;

namespace penwick {

class ContentViewModel;
class PWSidebarView;
class TeamSwitcherViewModel;
class WorkspaceManager;

// The signed-in main window: the sidebar beside a white content panel with the screen of the
// active destination, over the current workspace's background gradient. Input to both is off
// while a full-window layer is up.
class ContentView final : public QWidget {
    Q_OBJECT
public:
    ContentView(ContentViewModel& model, WorkspaceManager& workspaces, QWidget* parent = nullptr);
    ~ContentView() override;

    PWSidebarView* sidebar() const { return m_sidebar; }
    // The screen the content panel shows now.
    QWidget* currentScreen() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    ContentViewModel& m_model;
    TeamSwitcherViewModel* m_switcher = nullptr;
    PWSidebarView* m_sidebar = nullptr;
    QWidget* m_panel = nullptr;
    QStackedWidget* m_screens = nullptr;
    QWidget* m_templates = nullptr;
    QWidget* m_styles = nullptr;
    QWidget* m_playbook = nullptr;
    QWidget* m_tools = nullptr;
    QWidget* m_team = nullptr;
};

} // namespace penwick
