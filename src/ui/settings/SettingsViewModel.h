#pragma once

#include "foundation/Scheduler.h"
#include "foundation/Task.h"
#include "settings/SettingsTab.h"
#include "templates/ImportDropZoneState.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace penwick {

class AnalyticsEvent;
class AuthService;
class PermissionManager;
class SettingsManager;
class Keychain;
class KeyGrabber;
class PWHotkeyManager;
class PWHotkeyStore;
class UserDefaults;
class UpdaterManager;

// Sub-pages a settings tab can push above its root page.
enum class ProfileRoute { editName, changeEmail, team };
enum class ToolsRoute { translate, saveAsTextTemplate, fixGrammar, draftReply };
enum class GeneralRoute { templates, snippetExpansion, helperWick, voiceDictation, data };

// The analytics key ("snippet_expansion") and header title ("Snippet Expansion") of a route.
QString routeKey(GeneralRoute route);
QString routeKey(ToolsRoute route);
QString routeTitle(GeneralRoute route);
QString routeTitle(ToolsRoute route);

// The state behind one settings window: the per-tab back and forward stacks, the inner modals
// (profile edits) and their fields. Made afresh for every window; main thread only. Every
// change of what a view shows emits `changed`; an assignment of the value held emits nothing.
class SettingsViewModel final : public QObject {
    Q_OBJECT
public:
    explicit SettingsViewModel(AuthService* authService, QObject* parent = nullptr);

    AuthService* authService() const { return m_auth; }

    // Inner modals.
    bool showEditNameModal() const { return m_showEditName; }
    bool showChangeEmailModal() const { return m_showChangeEmail; }
    bool showEmailSuccessModal() const { return m_showEmailSuccess; }
    bool showRuleEditorModal() const { return m_showRuleEditor; }
    void setShowRuleEditorModal(bool show);
    bool isInnerModalPresented() const;
    // Closes whichever inner modal is open; a running save is left to finish.
    void dismissInnerModals();

    // The edit-name sheet: the field starts from the stored name ("" without a profile).
    void openEditNameModal();
    const QString& editedName() const { return m_editedName; }
    void setEditedName(const QString& name);
    // Whether "Save" can run: a name left once tabs and spaces are trimmed, and no save running.
    bool canSaveName() const;
    const std::optional<QString>& nameError() const { return m_nameError; }
    bool isLoadingProfileAction() const { return m_loading; }
    // Renames the account and saves the profile. True once saved, which closes the sheet; on
    // a failure the sheet stays open with the reason in `nameError`. A second call while one
    // runs, or one with nothing to save, answers false at once.
    Task<bool> saveDisplayName();

    // The change-e-mail sheet: opening it empties both fields and the error line.
    void presentChangeEmail();
    const QString& newEmailAddress() const { return m_newEmail; }
    void setNewEmailAddress(const QString& address);
    const QString& emailChangePassword() const { return m_emailPassword; }
    void setEmailChangePassword(const QString& password);
    const std::optional<QString>& emailChangeError() const { return m_emailError; }
    const QString& emailSuccessAddress() const { return m_emailSuccessAddress; }
    // "Update Email" is offered while both fields hold text (as typed) and nothing runs.
    bool canChangeEmail() const;
    // Checks the password again, then has the verification mail sent to the new address; only
    // once it went out does the notice replace the sheet. Every failure says what happened and
    // leaves the sheet open. A call while one runs answers false at once.
    Task<bool> changeEmail();

    // Navigation. Only profile, general and tools have stacks; for the other tabs every query
    // answers false and every command does nothing.
    bool canGoBack(SettingsTab tab) const;
    bool canGoForward(SettingsTab tab) const;
    void goBack(SettingsTab tab);
    void goForward(SettingsTab tab);
    void navigateTools(ToolsRoute route);
    void navigateGeneral(GeneralRoute route);
    void resetNavigation();
    const std::vector<GeneralRoute>& generalStack() const { return m_general; }
    const std::vector<ToolsRoute>& toolsStack() const { return m_tools; }
    const std::vector<ProfileRoute>& profileStack() const { return m_profile; }

Q_SIGNALS:
    void changed();
    // The top of the General or Tools back stack changed (pushed, popped, emptied).
    void generalStackChanged();
    void toolsStackChanged();

private:
    template <typename T> void setFlag(T& field, const T& value);
    template <typename R>
    static void moveTop(std::vector<R>& from, std::vector<R>& to, bool& moved);
    void step(SettingsTab tab, bool forward);

    AuthService* m_auth;
    bool m_showEditName = false;
    bool m_showChangeEmail = false;
    bool m_showEmailSuccess = false;
    bool m_showRuleEditor = false;
    QString m_editedName;
    std::optional<QString> m_nameError;
    QString m_newEmail;
    QString m_emailPassword;
    std::optional<QString> m_emailError;
    QString m_emailSuccessAddress;
    bool m_loading = false;
    std::vector<ProfileRoute> m_profile, m_profileForward;
    std::vector<ToolsRoute> m_tools, m_toolsForward;
    std::vector<GeneralRoute> m_general, m_generalForward;
};

// What the settings window does apart from drawing: its selected tab, how it is dismissed, and
// what it reports to analytics (opening, closing with dwell time and method, tabs and pages
// viewed, the account actions). Main thread only.
class SettingsWindowModel final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        AuthService* authService = nullptr;
        SettingsManager* settings = nullptr;      // its analytics service may be unset
        Scheduler* scheduler = nullptr;           // dwell time
        UpdaterManager* updater = nullptr;        // the About page's update rows
        PermissionManager* permissions = nullptr; // the pages' PermissionStatusView
        // Erases everything Penwick keeps on this computer and starts it afresh (Data &
        // Storage's "Reset All Data"); none leaves the row without effect.
        std::function<void()> resetAllData;
        // The pages' preferences; without it the General and Tools tabs show no pages.
        UserDefaults* defaults = nullptr;
        // The AI provider card: the keychain for the API key, and what applies saved settings.
        Keychain* keychain = nullptr;
        std::function<void()> applyAIProvider;
        // The environment whose PENWICK_AI_* variables steer the AI service.
        QProcessEnvironment processEnvironment = {};
        // The global hotkeys the Shortcuts tab records; without them it shows them read-only.
        PWHotkeyStore* hotkeyStore = nullptr;
        PWHotkeyManager* hotkeyManager = nullptr;
        KeyGrabber* hotkeyGrabber = nullptr;
        // Data & Storage's import: an importer into the current workspace's templates (none
        // while there is no store); without it the page offers no import.
        std::function<ImportDropZoneState::Importer()> templateImporter;
    };

    // `onDismiss` asks the host to remove the window; the closing is reported when the host
    // calls `disappeared`.
    SettingsWindowModel(Dependencies dependencies, std::function<void()> onDismiss,
                        std::optional<SettingsTab> initialTab = std::nullopt,
                        QObject* parent = nullptr);

    SettingsViewModel& viewModel() { return m_viewModel; }
    SettingsTab selectedTab() const { return m_selected; }
    const QString& dismissMethod() const { return m_dismissMethod; }
    // The header's title: the top sub-page of General or Tools, else "Settings".
    QString pageTitle() const;
    std::optional<QString> signOutError() const { return m_signOutError; }

    void appeared();
    void disappeared();
    // Selecting a tab (the profile row included) returns every tab to its root page.
    void selectTab(SettingsTab tab);
    void goBack();
    void goForward();
    // Dismissal: an inner modal goes first for the backdrop and Escape; the close button
    // closes the whole window.
    void backdropClicked();
    void escapePressed();
    void closeClicked();
    // "Save" of the edit-name sheet; reports the change only once it is saved.
    Task<void> saveName();
    // "Update Email" of the change-e-mail sheet; reported on the click, whatever follows.
    Task<void> changeEmail();
    // Signs out and closes the window; a sign-out that fails leaves it open with the reason.
    void signOut();

Q_SIGNALS:
    void changed();

private:
    void track(const AnalyticsEvent& event);
    void onStackChanged(const QString& tab, const std::optional<QString>& topKey);

    Dependencies m_dependencies;
    std::function<void()> m_onDismiss;
    SettingsViewModel m_viewModel;
    SettingsTab m_selected;
    QString m_dismissMethod = QStringLiteral("close_button");
    std::optional<QString> m_signOutError;
    MonoTime m_openedAt{};
    bool m_shown = false;
};

} // namespace penwick
