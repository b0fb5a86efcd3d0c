#include "ui/account/OnboardingViewModel.h"

#include "accounts/AuthService.h"
#include "model/Organization.h"
#include "model/WorkspaceManager.h"
#include "organizations/OrganizationService.h"
#include "platform/store/ModelContainer.h"

#include <QPointer>

namespace penwick {

OnboardingViewModel::OnboardingViewModel(AuthService& authService,
                                         WorkspaceManager& workspaceManager,
                                         OrganizationService& organizationService, QObject* parent)
    : QObject(parent), m_authService(authService), m_workspaceManager(workspaceManager),
      m_organizationService(organizationService) {}

QString OnboardingViewModel::slugFor(const QString& name) {
    const QString lowered = name.toLower();
    QString out;
    for (const char32_t c : lowered.toUcs4()) {
        if (c == U' ' || c == U'-') {
            out += QLatin1Char('-');
        } else if (QChar::isLetterOrNumber(c)) {
            out += QString::fromUcs4(&c, 1);
        }
    }
    return out;
}

Task<void> OnboardingViewModel::createOrganization() {
    if (m_isLoading) {
        co_return;
    }
    const QPointer<OnboardingViewModel> self(this);
    m_isLoading = true;
    m_errorMessage = std::nullopt;
    const AuthUserPtr user = m_authService.currentUser();
    if (!user) {
        m_errorMessage = QStringLiteral("Not signed in");
        m_isLoading = false;
        co_return;
    }
    const QString name = m_orgName;
    std::shared_ptr<Organization> organization;
    std::optional<QString> failure;
    try {
        organization = co_await m_organizationService.createOrganization(
            name, slugFor(name), user->uid(), user->displayName().value_or(QStringLiteral("User")),
            user->email().value_or(QString()), m_workspaceManager.container().mainContext());
    } catch (const Error& error) {
        failure = error.userMessage();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_errorMessage = failure;
        m_isLoading = false;
        co_return;
    }
    co_await m_authService.createInitialKeyBackup(organization->firestoreId(), 1);
    if (!self) {
        co_return;
    }
    m_workspaceManager.setAvailableWorkspaces({Workspace::personal()});
    m_workspaceManager.setCurrentWorkspace(Workspace::personal());
    if (const auto blocker = m_authService.onboardingBlocker()) {
        m_errorMessage = *blocker;
    } else {
        m_authService.completeOnboarding();
    }
    m_isLoading = false;
}

Task<void> OnboardingViewModel::joinOrganization() {
    m_isLoading = true;
    m_errorMessage = std::nullopt;
    m_errorMessage = joinNotice();
    m_isLoading = false;
    co_return;
}

void OnboardingViewModel::skipToPersonalWorkspace() {
    if (const auto blocker = m_authService.onboardingBlocker()) {
        m_errorMessage = *blocker;
        return;
    }
    m_errorMessage = std::nullopt;
    m_authService.completeOnboarding();
}

} // namespace penwick
