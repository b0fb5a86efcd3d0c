#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace penwick {

class ContentViewModel;
class PWSidebarView;
class TeamSwitcherViewModel;
class WorkspaceManager;

// The signed-in main window: the sidebar beside a white content panel with the screen of the
// active destination, over the current workspace's background gradient. Input to both is off
// while a full-window layer is up. The templates screen is built with the view; every other
// destination's screen on its first visit, so a sign-in builds (and styles) only what it shows.
class ContentView final : public QWidget {
    Q_OBJECT
public:
    // Builds the templates destination's screen (the template library, from the composition
    // root); without one the destination is an empty panel.
    using ScreenFactory = std::function<QWidget*(QWidget* parent)>;

    // Builds the Learn layer over the window for one visit; it calls `dismiss` to be removed.
    using LayerFactory = std::function<QWidget*(QWidget* parent, std::function<void()> dismiss)>;

    ContentView(ContentViewModel& model, WorkspaceManager& workspaces,
                ScreenFactory makeTemplatesScreen = {}, QWidget* parent = nullptr);

    // Offers Learn in the sidebar, built by `makeLearn` each time it is opened.
    void setLearnLayer(LayerFactory makeLearn);
    // Builds the styles destination's screen in place of its placeholder (from the composition
    // root), when the destination is first shown.
    void setStylesScreen(ScreenFactory makeStylesScreen);
    // The Learn layer shown now, or null.
    QWidget* learnLayer() const { return m_learn; }
    // Offers Settings in the sidebar, its window built by `makeSettings` each time it is opened.
    void setSettingsLayer(LayerFactory makeSettings);
    // The settings window shown now, or null.
    QWidget* settingsLayer() const { return m_settings; }
    ~ContentView() override;

    PWSidebarView* sidebar() const { return m_sidebar; }
    // The screen the content panel shows now.
    QWidget* currentScreen() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // The screen of `screen`, built now if this is its first visit.
    QWidget* screenOf(int screen);
    void updateLearnLayer();
    void updateSettingsLayer();

    ContentViewModel& m_model;
    TeamSwitcherViewModel* m_switcher = nullptr;
    PWSidebarView* m_sidebar = nullptr;
    QWidget* m_panel = nullptr;
    QStackedWidget* m_screens = nullptr;
    QWidget* m_templates = nullptr;
    ScreenFactory m_makeStyles;
    // The other destinations' screens once built, by ContentViewModel::Screen.
    QHash<int, QWidget*> m_built;
    LayerFactory m_makeLearn;
    QPointer<QWidget> m_learn;
    LayerFactory m_makeSettings;
    QPointer<QWidget> m_settings;
};

} // namespace penwick
