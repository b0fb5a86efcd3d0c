#pragma once

#include "ui/settings/SettingsPageBuilder.h"
#include "ui/settings/SettingsViewModel.h"

#include <QWidget>

#include <functional>

namespace penwick {

class SettingsManager;
class SettingsWriteThrough;
class ShortcutBindingModel;
class PermissionManager;

// The General tab: its card list, and in its place the page of the route on top of the view
// model's General stack (HelperWick, Snippet Expansion, Voice Dictation, Templates, Data &
// Storage). Each time it comes on screen the settings manager and the pages' preferences are
// read again from the user defaults, so values changed elsewhere show as stored.
class GeneralTabPage final : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        SettingsViewModel* viewModel = nullptr;
        SettingsWriteThrough* preferences = nullptr;
        SettingsManager* settings = nullptr; // the manager switches; absent in some tests
        // The Data & Storage page; a short note stands in when none is given.
        std::function<QWidget*()> makeDataPage;
        // The helper panel's shortcut, named in the HelperWick page.
        ShortcutBindingModel* helperShortcut = nullptr;
        // Whether keys of other programs can be watched and typed; the controls that need it
        // are disabled, under a notice, while it is missing. Absent counts as granted.
        PermissionManager* permissions = nullptr;
    };

    GeneralTabPage(Dependencies dependencies, QWidget* parent = nullptr);

    // The page shown now: the card list, or the route's page.
    QWidget* currentPage() const;
    QWidget* pageFor(GeneralRoute route);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    QWidget* buildPage(GeneralRoute route);
    QWidget* buildHelperWick();
    QWidget* buildSnippetExpansion();
    QWidget* buildVoiceDictation();

    Dependencies m_d;
    SettingsRouteFrame<GeneralRoute> m_frame;
};

} // namespace penwick
