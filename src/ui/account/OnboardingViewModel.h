#pragma once

#include "foundation/Task.h"

#include <QObject>
#include <QProperty>
#include <QString>

#include <optional>

namespace penwick {

class AuthService;
class OrganizationService;
class WorkspaceManager;

// The onboarding screen's state and actions: create an organization, the notice that joining
// goes through the invitation link, and going on in the personal workspace. Main thread; an
// equal write notifies nobody; no operation throws, a failure lands in `errorMessage`.
class OnboardingViewModel : public QObject {
    Q_OBJECT
public:
    enum class OnboardingOption { createOrg, joinOrg };
    Q_ENUM(OnboardingOption)

private:
    Q_PROPERTY(std::optional<penwick::OnboardingViewModel::OnboardingOption> selectedOption READ
                   selectedOption WRITE setSelectedOption NOTIFY selectedOptionChanged BINDABLE
                       bindableSelectedOption)
    Q_PROPERTY(QString orgName READ orgName WRITE setOrgName NOTIFY orgNameChanged BINDABLE
                   bindableOrgName)
    Q_PROPERTY(QString inviteCode READ inviteCode WRITE setInviteCode NOTIFY inviteCodeChanged
                   BINDABLE bindableInviteCode)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged BINDABLE bindableIsLoading)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged
                   BINDABLE bindableErrorMessage)

public:
    OnboardingViewModel(AuthService& authService, WorkspaceManager& workspaceManager,
                        OrganizationService& organizationService, QObject* parent = nullptr);

    const std::optional<OnboardingOption>& selectedOption() const {
        return m_selectedOption.value();
    }
    void setSelectedOption(const std::optional<OnboardingOption>& value) {
        m_selectedOption = value;
    }
    QBindable<std::optional<OnboardingOption>> bindableSelectedOption() {
        return &m_selectedOption;
    }
    const QString& orgName() const { return m_orgName.value(); }
    void setOrgName(const QString& value) { m_orgName = value; }
    QBindable<QString> bindableOrgName() { return &m_orgName; }
    const QString& inviteCode() const { return m_inviteCode.value(); }
    void setInviteCode(const QString& value) { m_inviteCode = value; }
    QBindable<QString> bindableInviteCode() { return &m_inviteCode; }
    bool isLoading() const { return m_isLoading; }
    QBindable<bool> bindableIsLoading() const { return &m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage.value(); }
    QBindable<std::optional<QString>> bindableErrorMessage() const { return &m_errorMessage; }

    AuthService& authService() const { return m_authService; }

    // Creates the organization named `orgName`, backs its key up, leaves the user in the
    // personal workspace and completes onboarding. A second start while one runs does nothing:
    // it would make a second organization with its own key and slug.
    Task<void> createOrganization();
    Task<void> joinOrganization();
    // The skip link: completes onboarding, or says why that cannot happen now.
    void skipToPersonalWorkspace();

    // The organization's slug from its name as typed: lower-cased, each U+0020 made "-", then
    // everything but letters, numbers and "-" dropped. No trimming, no collapsing.
    static QString slugFor(const QString& name);
    static QString joinNotice() {
        return QStringLiteral(
            "Open the invite link you received to join. Direct code entry coming soon.");
    }

Q_SIGNALS:
    void selectedOptionChanged();
    void orgNameChanged();
    void inviteCodeChanged();
    void isLoadingChanged();
    void errorMessageChanged();

private:
    AuthService& m_authService;
    WorkspaceManager& m_workspaceManager;
    OrganizationService& m_organizationService;

    Q_OBJECT_BINDABLE_PROPERTY(OnboardingViewModel, std::optional<OnboardingOption>,
                               m_selectedOption, &OnboardingViewModel::selectedOptionChanged)
    Q_OBJECT_BINDABLE_PROPERTY(OnboardingViewModel, QString, m_orgName,
                               &OnboardingViewModel::orgNameChanged)
    Q_OBJECT_BINDABLE_PROPERTY(OnboardingViewModel, QString, m_inviteCode,
                               &OnboardingViewModel::inviteCodeChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(OnboardingViewModel, bool, m_isLoading, false,
                                         &OnboardingViewModel::isLoadingChanged)
    Q_OBJECT_BINDABLE_PROPERTY(OnboardingViewModel, std::optional<QString>, m_errorMessage,
                               &OnboardingViewModel::errorMessageChanged)
};

} // namespace penwick
