#pragma once

#include "accounts/AuthRateLimiter.h"
#include "foundation/Task.h"

#include <QObject>
#include <QProperty>
#include <QString>

#include <optional>

namespace penwick {

class AuthService;
class Clock;
class UserDefaults;

// The sign-in screen's state and actions: Google sign-in and the rate-limited password reset.
// The form's two fields (the e-mail text and whether the reset form shows) are written by the
// view; everything else changes only through the intents. An equal write notifies nobody.
class AuthViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged BINDABLE bindableEmail)
    Q_PROPERTY(bool isSignUp READ isSignUp NOTIFY isSignUpChanged BINDABLE bindableIsSignUp)
    Q_PROPERTY(bool showForgotPassword READ showForgotPassword WRITE setShowForgotPassword NOTIFY
                   showForgotPasswordChanged BINDABLE bindableShowForgotPassword)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged BINDABLE bindableIsLoading)
    Q_PROPERTY(bool isGoogleLoading READ isGoogleLoading NOTIFY isGoogleLoadingChanged BINDABLE
                   bindableIsGoogleLoading)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged
                   BINDABLE bindableErrorMessage)
    Q_PROPERTY(std::optional<QString> successMessage READ successMessage NOTIFY
                   successMessageChanged BINDABLE bindableSuccessMessage)
    Q_PROPERTY(bool resetSent READ resetSent NOTIFY resetSentChanged BINDABLE bindableResetSent)
public:
    enum class InitialMode { signIn, signUp, forgotPassword };

    static constexpr int kResetRequestLimit = 3;
    static constexpr double kResetLockoutCapSeconds = 900;

    AuthViewModel(AuthService& authService, UserDefaults& defaults, const Clock& clock,
                  QObject* parent = nullptr);

    const QString& email() const { return m_email.value(); }
    void setEmail(const QString& value) { m_email = value; }
    QBindable<QString> bindableEmail() { return &m_email; }
    bool isSignUp() const { return m_isSignUp; }
    QBindable<bool> bindableIsSignUp() const { return &m_isSignUp; }
    bool showForgotPassword() const { return m_showForgotPassword; }
    void setShowForgotPassword(bool value) { m_showForgotPassword = value; }
    QBindable<bool> bindableShowForgotPassword() { return &m_showForgotPassword; }
    bool isLoading() const { return m_isLoading; }
    QBindable<bool> bindableIsLoading() const { return &m_isLoading; }
    bool isGoogleLoading() const { return m_isGoogleLoading; }
    QBindable<bool> bindableIsGoogleLoading() const { return &m_isGoogleLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage.value(); }
    QBindable<std::optional<QString>> bindableErrorMessage() const { return &m_errorMessage; }
    const std::optional<QString>& successMessage() const { return m_successMessage.value(); }
    QBindable<std::optional<QString>> bindableSuccessMessage() const { return &m_successMessage; }
    bool resetSent() const { return m_resetSent; }
    QBindable<bool> bindableResetSent() const { return &m_resetSent; }

    void applyInitialMode(InitialMode mode);
    void toggleMode();
    void backToSignIn();
    Task<void> signInWithGoogle();
    Task<void> sendPasswordReset();

    static bool isValidEmail(const QString& text);
    static QString resetFailedMessage() {
        return QStringLiteral("Could not send the password reset email. Please try again.");
    }
    static QString resetKey(const QString& email);

Q_SIGNALS:
    void emailChanged();
    void isSignUpChanged();
    void showForgotPasswordChanged();
    void isLoadingChanged();
    void isGoogleLoadingChanged();
    void errorMessageChanged();
    void successMessageChanged();
    void resetSentChanged();

private:
    AuthService& m_authService;
    const Clock& m_clock;
    AuthRateLimiter m_rateLimiter;
    Q_OBJECT_BINDABLE_PROPERTY(AuthViewModel, QString, m_email, &AuthViewModel::emailChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AuthViewModel, bool, m_isSignUp, false,
                                         &AuthViewModel::isSignUpChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AuthViewModel, bool, m_showForgotPassword, false,
                                         &AuthViewModel::showForgotPasswordChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AuthViewModel, bool, m_isLoading, false,
                                         &AuthViewModel::isLoadingChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AuthViewModel, bool, m_isGoogleLoading, false,
                                         &AuthViewModel::isGoogleLoadingChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AuthViewModel, std::optional<QString>, m_errorMessage,
                               &AuthViewModel::errorMessageChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AuthViewModel, std::optional<QString>, m_successMessage,
                               &AuthViewModel::successMessageChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AuthViewModel, bool, m_resetSent, false,
                                         &AuthViewModel::resetSentChanged)
};

} // namespace penwick
