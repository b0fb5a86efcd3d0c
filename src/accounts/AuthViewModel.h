#pragma once

#include "accounts/AuthRateLimiter.h"
#include "foundation/Task.h"

#include <QObject>
#include <QString>

#include <optional>

namespace penwick {

class AuthService;
class Clock;
class UserDefaults;

// The sign-in screen's state and actions: Google sign-in and the rate-limited password reset.
class AuthViewModel : public QObject {
    Q_OBJECT
public:
    enum class InitialMode { signIn, signUp, forgotPassword };

    static constexpr int kResetRequestLimit = 3;
    static constexpr double kResetLockoutCapSeconds = 900;

    AuthViewModel(AuthService& authService, UserDefaults& defaults, const Clock& clock,
                  QObject* parent = nullptr);

    const QString& email() const { return m_email; }
    bool isSignUp() const { return m_isSignUp; }
    bool showForgotPassword() const { return m_showForgotPassword; }
    bool isLoading() const { return m_isLoading; }
    bool isGoogleLoading() const { return m_isGoogleLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& successMessage() const { return m_successMessage; }
    bool resetSent() const { return m_resetSent; }

    void setEmail(const QString& value);
    void setShowForgotPassword(bool value);

    void applyInitialMode(InitialMode mode);
    void toggleMode();
    void backToSignIn();
    Task<void> signInWithGoogle();
    Task<void> sendPasswordReset();

    static bool isValidEmail(const QString& text);
    static QString resetKey(const QString& email);

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T& field, const T& value);

    AuthService& m_authService;
    const Clock& m_clock;
    AuthRateLimiter m_rateLimiter;
    QString m_email;
    bool m_isSignUp = false;
    bool m_showForgotPassword = false;
    bool m_isLoading = false;
    bool m_isGoogleLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_successMessage;
    bool m_resetSent = false;
};

} // namespace penwick
