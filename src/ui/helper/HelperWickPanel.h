#pragma once

#include "helper/HelperWickCoordinator.h"
#include "helper/HelperWickTween.h"
#include "kit/PWFloatingPanelBase.h"
#include "templates/TemplateStore.h"

#include <QPropertyNotifier>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace penwick {

class HelperToolsHost;
class HelperWickSearchController;
class HelperWickSearchView;
class HelperWickViewModel;

// The helper panel: the search view (search field, strips of template and collection cards, empty
// states, footer hints) over the view model, and for a captured selection the tools host (the
// tools grid and the open tool's screen). It re-fits to the view's size
// whenever the content changes, keeping its top edge.
class HelperWickPanel final : public PWFloatingPanelBase {
    Q_OBJECT
public:
    HelperWickPanel(HelperWickViewModel& model, HelperWickCoordinator::PanelCallbacks callbacks,
                    const Options& options, QWidget* parent = nullptr);
    ~HelperWickPanel() override;

    QLineEdit* searchField() const;
    HelperWickSearchView* searchView() const { return m_view; }
    HelperWickSearchController& searchController() const { return *m_searchController; }
    HelperToolsHost* toolsHost() const { return m_tools; }

    void settle() override;

private:
    // The Reply to This screen for the view model's current draft-reply state.
    QWidget* makeDraftReplyScreen(QWidget* parent);
    void refit();

    HelperWickViewModel& m_model;
    HelperWickCoordinator::PanelCallbacks m_callbacks;
    std::unique_ptr<HelperWickSearchController> m_searchController;
    HelperToolsHost* m_tools;
    HelperWickSearchView* m_view;
};

// The dimmed backdrop over every screen, behind the helper panel. It takes neither the focus nor
// clicks. Windows blend only under a compositing manager; without one a backdrop would hide the
// screen instead of dimming it, so none is shown. Given a scheduler, the backdrop fades in and
// out over 0.15 s; a dismissed set fades while a new one can already be shown.
class ScreenDimmingWindows final : public QObject, public DimmingWindow {
    Q_OBJECT
public:
    explicit ScreenDimmingWindows(std::function<bool()> canBlend, QObject* parent = nullptr);
    ScreenDimmingWindows(Scheduler& scheduler, std::function<bool()> canBlend,
                         QObject* parent = nullptr);
    ~ScreenDimmingWindows() override;

    void showAll() override;
    void dismissAll() override;
    int visibleCount() const;

private:
    std::function<bool()> m_canBlend;
    QList<QPointer<QWidget>> m_windows;
    bool m_loggedNoBlend = false;
    Scheduler* m_scheduler = nullptr;
    std::unique_ptr<HelperWickTween> m_fadeIn;
    std::vector<std::unique_ptr<HelperWickTween>> m_fadesOut;
    // Windows of dismissed sets still fading out.
    QList<QPointer<QWidget>> m_fading;
};

} // namespace penwick
