#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace penwick {

class PasteService;
class TeamSettingsViewModel;

// The Team tab's page: a placeholder announcing team management. Behind it, each invitation
// link published in the view model's `lastInviteDeepLink` after the page is shown is copied to
// the clipboard as plain text once, and the field is emptied again; a copy that fails is logged.
class TeamSettingsView final : public QWidget {
    Q_OBJECT
public:
    enum class TeamField { orgName, orgSlug, inviteEmail };

    // Keeps `viewModel` (made a child of the page) for as long as the page lives.
    TeamSettingsView(TeamSettingsViewModel* viewModel, std::function<void()> onDismiss,
                     PasteService* pasteService, QWidget* parent = nullptr);

    TeamSettingsViewModel& viewModel() const { return *m_viewModel; }

private:
    void copyInviteLink();

    TeamSettingsViewModel* m_viewModel;
    std::function<void()> m_onDismiss;
    QPointer<PasteService> m_paste;
};

} // namespace penwick
