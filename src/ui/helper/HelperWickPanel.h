#pragma once

#include "helper/HelperWickCoordinator.h"
#include "templates/TemplateStore.h"
#include "ui/helper/PWFloatingPanelBase.h"

#include <QPropertyNotifier>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace penwick {

class HelperWickViewModel;

// The helper panel: a search field bound to the view model's search text, the templates of the
// active section (or the search's results), the fix-grammar and translate tools for a captured
// selection, and the copied confirmation. Up and Down move the selection, Return chooses.
class HelperWickPanel final : public PWFloatingPanelBase {
    Q_OBJECT
public:
    HelperWickPanel(HelperWickViewModel& model, HelperWickCoordinator::PanelCallbacks callbacks,
                    const Options& options, QWidget* parent = nullptr);
    ~HelperWickPanel() override;

    QLineEdit* searchField() const { return m_search; }
    QListWidget* templateList() const { return m_list; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TemplateList visibleTemplates() const;
    void refreshTemplates();
    void refreshTools();
    void chooseSelected();
    void moveSelection(int delta);

    HelperWickViewModel& m_model;
    HelperWickCoordinator::PanelCallbacks m_callbacks;
    QLineEdit* m_search;
    QListWidget* m_list;
    QLabel* m_captured;
    QLabel* m_status;
    QLabel* m_copied;
    QPushButton* m_fixGrammar;
    QComboBox* m_languages;
    QPushButton* m_translate;
    std::vector<QPropertyNotifier> m_notifiers;
};

// The dimmed backdrop over every screen, behind the helper panel. It takes neither the focus nor
// clicks. Windows blend only under a compositing manager; without one a backdrop would hide the
// screen instead of dimming it, so none is shown.
class ScreenDimmingWindows final : public QObject, public DimmingWindow {
    Q_OBJECT
public:
    explicit ScreenDimmingWindows(std::function<bool()> canBlend, QObject* parent = nullptr);
    ~ScreenDimmingWindows() override;

    void showAll() override;
    void dismissAll() override;
    int visibleCount() const;

private:
    std::function<bool()> m_canBlend;
    QList<QPointer<QWidget>> m_windows;
};

} // namespace penwick
