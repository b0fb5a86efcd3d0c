#include "ui/settings/SettingsViewModel.h"

#include "accounts/AuthService.h"
#include "accounts/AuthTypes.h"
#include "foundation/Error.h"
#include "logging/AnalyticsEvent.h"
#include "logging/AnalyticsService.h"
#include "model/UserProfile.h"
#include "platform/cloud/AuthClient.h"
#include "settings/SettingsManager.h"

#include <QPointer>

namespace penwick {

QString routeKey(GeneralRoute route) {
    switch (route) {
    case GeneralRoute::templates:
        return QStringLiteral("templates");
    case GeneralRoute::snippetExpansion:
        return QStringLiteral("snippet_expansion");
    case GeneralRoute::helperWick:
        return QStringLiteral("helper_wick");
    case GeneralRoute::voiceDictation:
        return QStringLiteral("voice_dictation");
    case GeneralRoute::data:
        return QStringLiteral("data");
    }
    return {};
}

QString routeKey(ToolsRoute route) {
    switch (route) {
    case ToolsRoute::translate:
        return QStringLiteral("translate");
    case ToolsRoute::saveAsTextTemplate:
        return QStringLiteral("save_as_text_template");
    case ToolsRoute::fixGrammar:
        return QStringLiteral("fix_grammar");
    case ToolsRoute::draftReply:
        return QStringLiteral("draft_reply");
    }
    return {};
}

QString routeTitle(GeneralRoute route) {
    switch (route) {
    case GeneralRoute::templates:
        return QStringLiteral("Templates");
    case GeneralRoute::snippetExpansion:
        return QStringLiteral("Snippet Expansion");
    case GeneralRoute::helperWick:
        return QStringLiteral("HelperWick");
    case GeneralRoute::voiceDictation:
        return QStringLiteral("Voice Dictation");
    case GeneralRoute::data:
        return QStringLiteral("Data & Storage");
    }
    return {};
}

QString routeTitle(ToolsRoute route) {
    switch (route) {
    case ToolsRoute::translate:
        return QStringLiteral("Translate");
    case ToolsRoute::saveAsTextTemplate:
        return QStringLiteral("Save as Text Template");
    case ToolsRoute::fixGrammar:
        return QStringLiteral("Fix Grammar");
    case ToolsRoute::draftReply:
        return QStringLiteral("Reply to This");
    }
    return {};
}

// ---- SettingsViewModel

SettingsViewModel::SettingsViewModel(AuthService* authService, QObject* parent)
    : QObject(parent), m_auth(authService) {}

template <typename T> void SettingsViewModel::setFlag(T& field, const T& value) {
    if (field != value) {
        field = value;
        Q_EMIT changed();
    }
}

void SettingsViewModel::setShowRuleEditorModal(bool show) {
    setFlag(m_showRuleEditor, show);
}

bool SettingsViewModel::isInnerModalPresented() const {
    return m_showEditName || m_showChangeEmail || m_showEmailSuccess || m_showRuleEditor;
}

void SettingsViewModel::dismissInnerModals() {
    // The password typed into a closed sheet is not kept.
    setFlag(m_emailPassword, QString());
    setFlag(m_showEditName, false);
    setFlag(m_showChangeEmail, false);
    setFlag(m_showEmailSuccess, false);
    setFlag(m_showRuleEditor, false);
}

void SettingsViewModel::openEditNameModal() {
    const auto profile = m_auth ? m_auth->userProfile() : nullptr;
    setEditedName(profile ? profile->displayName() : QString());
    setFlag(m_nameError, std::optional<QString>());
    setFlag(m_showEditName, true);
}

void SettingsViewModel::setEditedName(const QString& name) {
    setFlag(m_editedName, name);
}

bool SettingsViewModel::canSaveName() const {
    return !m_loading && !trimmedOfSpaces(m_editedName).isEmpty();
}

Task<bool> SettingsViewModel::saveDisplayName() {
    if (!canSaveName() || !m_auth) {
        co_return false;
    }
    QPointer<SettingsViewModel> self(this);
    setFlag(m_loading, true);
    setFlag(m_nameError, std::optional<QString>());
    std::optional<QString> failure;
    try {
        co_await m_auth->updateDisplayName(m_editedName);
    } catch (const Error& error) {
        failure = error.userMessage();
    } catch (const std::exception&) {
        failure = QStringLiteral("Your name could not be saved. Try again.");
    }
    if (!self) {
        co_return false;
    }
    setFlag(m_loading, false);
    if (failure) {
        setFlag(m_nameError, failure);
        co_return false;
    }
    setFlag(m_showEditName, false);
    co_return true;
}

void SettingsViewModel::presentChangeEmail() {
    setFlag(m_newEmail, QString());
    setFlag(m_emailPassword, QString());
    setFlag(m_emailError, std::optional<QString>());
    setFlag(m_showChangeEmail, true);
}

void SettingsViewModel::setNewEmailAddress(const QString& address) {
    setFlag(m_newEmail, address);
}

void SettingsViewModel::setEmailChangePassword(const QString& password) {
    setFlag(m_emailPassword, password);
}

bool SettingsViewModel::canChangeEmail() const {
    return !m_loading && !m_newEmail.isEmpty() && !m_emailPassword.isEmpty();
}

namespace {

// What the sheet says when the password check fails.
QString passwordCheckFailure(const Error& error) {
    if (error.domain() == AuthClientError::kDomain) {
        switch (error.code()) {
        case AuthClientError::WrongPassword:
        case AuthClientError::InvalidCredential:
        case AuthClientError::UserMismatch:
            return QStringLiteral("Incorrect password. Please try again.");
        case AuthClientError::TooManyRequests:
            return QStringLiteral("Too many attempts. Please wait a few minutes and try again.");
        case AuthClientError::NetworkError:
            return QStringLiteral(
                "Couldn't reach the server. Check your connection and try again.");
        default:
            break;
        }
    }
    return error.userMessage();
}

// What the sheet says when the verification mail could not be sent.
QString mailFailure(const Error& error) {
    if (error.domain() == AuthClientError::kDomain) {
        switch (error.code()) {
        case AuthClientError::EmailAlreadyInUse:
            return QStringLiteral("Another account already uses this email address.");
        case AuthClientError::InvalidEmail:
            return QStringLiteral("Please enter a valid email address.");
        case AuthClientError::NetworkError:
            return QStringLiteral("The verification email could not be sent. Check your "
                                  "connection and try again.");
        default:
            break;
        }
    }
    return QStringLiteral("The verification email could not be sent: %1").arg(error.userMessage());
}

} // namespace

Task<bool> SettingsViewModel::changeEmail() {
    if (m_loading || !m_auth) {
        co_return false;
    }
    QPointer<SettingsViewModel> self(this);
    setFlag(m_emailError, std::optional<QString>());
    setFlag(m_loading, true);
    const QString address = trimmedOfSpaces(m_newEmail);
    if (!address.contains(QLatin1Char('@')) || !address.contains(QLatin1Char('.'))) {
        setFlag(m_emailError, std::optional(QStringLiteral("Please enter a valid email address.")));
        setFlag(m_loading, false);
        co_return false;
    }
    const auto profile = m_auth->userProfile();
    const QString current = profile ? profile->email() : QString();
    std::optional<QString> failure;
    try {
        co_await m_auth->reauthenticate(current, m_emailPassword);
    } catch (const Error& error) {
        failure = passwordCheckFailure(error);
    } catch (const std::exception&) {
        failure = QStringLiteral("Your password could not be checked. Try again.");
    }
    if (!self) {
        co_return false;
    }
    if (!failure) {
        try {
            co_await m_auth->requestEmailChange(address);
        } catch (const Error& error) {
            failure = mailFailure(error);
        } catch (const std::exception&) {
            failure = QStringLiteral("The verification email could not be sent. Try again.");
        }
        if (!self) {
            co_return false;
        }
    }
    if (failure) {
        setFlag(m_emailError, failure);
        setFlag(m_loading, false);
        co_return false;
    }
    setFlag(m_emailSuccessAddress, address);
    setFlag(m_emailPassword, QString());
    setFlag(m_showChangeEmail, false);
    setFlag(m_showEmailSuccess, true);
    setFlag(m_loading, false);
    co_return true;
}

bool SettingsViewModel::canGoBack(SettingsTab tab) const {
    switch (tab) {
    case SettingsTab::profile:
        return !m_profile.empty();
    case SettingsTab::general:
        return !m_general.empty();
    case SettingsTab::tools:
        return !m_tools.empty();
    default:
        return false;
    }
}

bool SettingsViewModel::canGoForward(SettingsTab tab) const {
    switch (tab) {
    case SettingsTab::profile:
        return !m_profileForward.empty();
    case SettingsTab::general:
        return !m_generalForward.empty();
    case SettingsTab::tools:
        return !m_toolsForward.empty();
    default:
        return false;
    }
}

template <typename R>
void SettingsViewModel::moveTop(std::vector<R>& from, std::vector<R>& to, bool& moved) {
    if (from.empty()) {
        moved = false;
        return;
    }
    to.push_back(from.back());
    from.pop_back();
    moved = true;
}

void SettingsViewModel::goBack(SettingsTab tab) {
    step(tab, false);
}

void SettingsViewModel::goForward(SettingsTab tab) {
    step(tab, true);
}

void SettingsViewModel::step(SettingsTab tab, bool forward) {
    // Back moves a tab's top page onto its forward stack; forward moves it back again.
    const auto move = [forward](auto& back, auto& ahead) {
        bool moved = false;
        forward ? moveTop(ahead, back, moved) : moveTop(back, ahead, moved);
        return moved;
    };
    bool moved = false;
    switch (tab) {
    case SettingsTab::profile:
        moved = move(m_profile, m_profileForward);
        break;
    case SettingsTab::general:
        moved = move(m_general, m_generalForward);
        if (moved)
            Q_EMIT generalStackChanged();
        break;
    case SettingsTab::tools:
        moved = move(m_tools, m_toolsForward);
        if (moved)
            Q_EMIT toolsStackChanged();
        break;
    default:
        break;
    }
    if (moved)
        Q_EMIT changed();
}

void SettingsViewModel::navigateTools(ToolsRoute route) {
    m_tools.push_back(route);
    m_toolsForward.clear();
    Q_EMIT toolsStackChanged();
    Q_EMIT changed();
}

void SettingsViewModel::navigateGeneral(GeneralRoute route) {
    m_general.push_back(route);
    m_generalForward.clear();
    Q_EMIT generalStackChanged();
    Q_EMIT changed();
}

void SettingsViewModel::resetNavigation() {
    const bool general = !m_general.empty();
    const bool tools = !m_tools.empty();
    m_profile.clear();
    m_profileForward.clear();
    m_tools.clear();
    m_toolsForward.clear();
    m_general.clear();
    m_generalForward.clear();
    if (general)
        Q_EMIT generalStackChanged();
    if (tools)
        Q_EMIT toolsStackChanged();
    Q_EMIT changed();
}

// ---- SettingsWindowModel

SettingsWindowModel::SettingsWindowModel(Dependencies dependencies, std::function<void()> onDismiss,
                                         std::optional<SettingsTab> initialTab, QObject* parent)
    : QObject(parent), m_dependencies(dependencies), m_onDismiss(std::move(onDismiss)),
      m_viewModel(dependencies.authService), m_selected(initialTab.value_or(SettingsTab::general)) {
    connect(&m_viewModel, &SettingsViewModel::changed, this, &SettingsWindowModel::changed);
    connect(&m_viewModel, &SettingsViewModel::generalStackChanged, this, [this] {
        const auto& stack = m_viewModel.generalStack();
        onStackChanged(QStringLiteral("general"),
                       stack.empty() ? std::nullopt : std::optional(routeKey(stack.back())));
    });
    connect(&m_viewModel, &SettingsViewModel::toolsStackChanged, this, [this] {
        const auto& stack = m_viewModel.toolsStack();
        onStackChanged(QStringLiteral("tools"),
                       stack.empty() ? std::nullopt : std::optional(routeKey(stack.back())));
    });
}

void SettingsWindowModel::track(const AnalyticsEvent& event) {
    AnalyticsService* analytics =
        m_dependencies.settings ? m_dependencies.settings->analyticsService() : nullptr;
    if (analytics) {
        analytics->track(event);
    }
}

void SettingsWindowModel::onStackChanged(const QString& tab, const std::optional<QString>& key) {
    if (m_shown && key) {
        track(analytics::screenViewed{QStringLiteral("settings_") + tab + QLatin1Char('_') + *key});
    }
}

QString SettingsWindowModel::pageTitle() const {
    if (m_selected == SettingsTab::general && !m_viewModel.generalStack().empty()) {
        return routeTitle(m_viewModel.generalStack().back());
    }
    if (m_selected == SettingsTab::tools && !m_viewModel.toolsStack().empty()) {
        return routeTitle(m_viewModel.toolsStack().back());
    }
    return QStringLiteral("Settings");
}

void SettingsWindowModel::appeared() {
    if (m_shown) {
        return;
    }
    m_shown = true;
    if (m_dependencies.scheduler) {
        m_openedAt = m_dependencies.scheduler->now();
    }
    track(analytics::settingsOpened{QStringLiteral("sidebar"), settingsTabName(m_selected)});
    if (m_dependencies.settings) {
        m_dependencies.settings->trackSettingsTabViewed(m_selected);
    }
}

void SettingsWindowModel::disappeared() {
    if (!m_shown) {
        return;
    }
    m_shown = false;
    qint64 dwell = 0;
    if (m_dependencies.scheduler) {
        dwell = std::chrono::duration_cast<std::chrono::milliseconds>(
                    m_dependencies.scheduler->now() - m_openedAt)
                    .count();
    }
    track(analytics::settingsClosed{dwell, settingsTabName(m_selected), m_dismissMethod});
}

void SettingsWindowModel::selectTab(SettingsTab tab) {
    m_viewModel.resetNavigation();
    if (tab == m_selected) {
        return;
    }
    m_selected = tab;
    if (m_shown && m_dependencies.settings) {
        m_dependencies.settings->trackSettingsTabViewed(tab);
    }
    Q_EMIT changed();
}

void SettingsWindowModel::goBack() {
    m_viewModel.goBack(m_selected);
}

void SettingsWindowModel::goForward() {
    m_viewModel.goForward(m_selected);
}

void SettingsWindowModel::backdropClicked() {
    if (m_viewModel.isInnerModalPresented()) {
        m_viewModel.dismissInnerModals();
        return;
    }
    if (m_onDismiss)
        m_onDismiss();
}

void SettingsWindowModel::escapePressed() {
    if (m_viewModel.isInnerModalPresented()) {
        m_viewModel.dismissInnerModals();
        return;
    }
    m_dismissMethod = QStringLiteral("escape");
    if (m_onDismiss)
        m_onDismiss();
}

void SettingsWindowModel::closeClicked() {
    m_dismissMethod = QStringLiteral("close_button");
    if (m_onDismiss)
        m_onDismiss();
}

Task<void> SettingsWindowModel::saveName() {
    QPointer<SettingsWindowModel> self(this);
    const bool saved = co_await m_viewModel.saveDisplayName();
    if (self && saved) {
        track(analytics::settingsActionPerformed{QStringLiteral("display_name_changed"),
                                                 std::nullopt});
    }
}

Task<void> SettingsWindowModel::changeEmail() {
    if (m_viewModel.isLoadingProfileAction()) {
        co_return;
    }
    track(
        analytics::settingsActionPerformed{QStringLiteral("email_change_requested"), std::nullopt});
    co_await m_viewModel.changeEmail();
}

void SettingsWindowModel::signOut() {
    if (!m_dependencies.authService) {
        return;
    }
    track(analytics::settingsActionPerformed{QStringLiteral("sign_out"), std::nullopt});
    QPointer<SettingsWindowModel> self(this);
    try {
        m_dependencies.authService->signOut();
    } catch (const Error& error) {
        m_signOutError = error.userMessage();
        Q_EMIT changed();
        return;
    } catch (const std::exception&) {
        m_signOutError = QStringLiteral("You could not be signed out. Try again.");
        Q_EMIT changed();
        return;
    }
    if (!self) {
        return;
    }
    m_signOutError.reset();
    m_dismissMethod = QStringLiteral("sign_out");
    if (m_onDismiss)
        m_onDismiss();
}

} // namespace penwick
