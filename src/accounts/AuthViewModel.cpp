#include "accounts/AuthViewModel.h"

#include "accounts/AuthService.h"
#include "foundation/Clock.h"

#include <QPointer>

#include <cmath>

namespace penwick {

namespace {
// Space characters other than line breaks, at both ends.
QString trimHorizontal(const QString& text) {
    auto isHorizontal = [](QChar c) {
        return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r') &&
               c != QChar(0x0b) && c != QChar(0x0c) && c != QChar(0x85) && c != QChar(0x2028) &&
               c != QChar(0x2029);
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontal(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isHorizontal(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}
} // namespace

AuthViewModel::AuthViewModel(AuthService& authService, UserDefaults& defaults, const Clock& clock,
                             QObject* parent)
    : QObject(parent), m_authService(authService), m_clock(clock), m_rateLimiter(defaults, clock) {}

void AuthViewModel::applyInitialMode(InitialMode mode) {
    switch (mode) {
    case InitialMode::signIn:
        break;
    case InitialMode::signUp:
        m_isSignUp.setValue(true);
        break;
    case InitialMode::forgotPassword:
        m_showForgotPassword.setValue(true);
        break;
    }
}

void AuthViewModel::toggleMode() {
    m_isSignUp.setValue(!m_isSignUp.value());
    m_errorMessage.setValue(std::optional<QString>());
    m_successMessage.setValue(std::optional<QString>());
}

void AuthViewModel::backToSignIn() {
    m_showForgotPassword.setValue(false);
    m_resetSent.setValue(false);
    m_errorMessage.setValue(std::optional<QString>());
    m_successMessage.setValue(std::optional<QString>());
}

bool AuthViewModel::isValidEmail(const QString& text) {
    const QString trimmed = trimHorizontal(text);
    const qsizetype at = trimmed.indexOf(QLatin1Char('@'));
    if (at < 0) {
        return false;
    }
    const QString local = trimmed.left(at);
    const QString domain = trimmed.mid(at + 1);
    return !local.isEmpty() && !domain.isEmpty() && domain.contains(QLatin1Char('.'));
}

QString AuthViewModel::resetKey(const QString& email) {
    return QStringLiteral("resetPw_") + trimHorizontal(email.toLower());
}

Task<void> AuthViewModel::sendPasswordReset() {
    m_errorMessage.setValue(std::optional<QString>());
    m_successMessage.setValue(std::optional<QString>());
    if (m_email.value().isEmpty()) {
        m_errorMessage.setValue(std::optional(QStringLiteral("Please enter your email address")));
        co_return;
    }
    if (!isValidEmail(m_email)) {
        m_errorMessage.setValue(
            std::optional(QStringLiteral("Please enter a valid email address")));
        co_return;
    }
    if (const auto end = m_rateLimiter.lockoutEnd(resetKey(m_email))) {
        const double remaining = double(m_clock.currentDateTime().msecsTo(*end)) / 1000.0;
        const auto seconds = qint64(std::ceil(remaining));
        m_errorMessage.setValue(std::optional(
            QStringLiteral("Too many reset requests. Try again in %1s.").arg(seconds)));
        co_return;
    }
    QPointer<AuthViewModel> self(this);
    m_isLoading.setValue(true);
    // The address as checked, not as typed: a stray space would send the mail nowhere.
    const QString address = trimHorizontal(m_email);
    std::optional<QString> failure;
    try {
        co_await m_authService.providerManager().email().requestPasswordReset(address);
    } catch (const Error& error) {
        failure = error.userMessage();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // Not counted: the user did not get a mail and may try again at once.
        m_errorMessage.setValue(std::optional(resetFailedMessage()));
        m_isLoading.setValue(false);
        co_return;
    }
    m_rateLimiter.recordAttempt(resetKey(address), kResetRequestLimit, kResetLockoutCapSeconds);
    m_resetSent.setValue(true);
    m_isLoading.setValue(false);
}

Task<void> AuthViewModel::signInWithGoogle() {
    QPointer<AuthViewModel> self(this);
    m_isGoogleLoading.setValue(true);
    m_errorMessage.setValue(std::optional<QString>());
    std::optional<QString> failure;
    try {
        co_await m_authService.signInWithGoogle();
    } catch (const AuthError& error) {
        failure = error.userMessage();
    } catch (const Error& error) {
        failure = error.userMessage();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_errorMessage.setValue(failure);
    }
    m_isGoogleLoading.setValue(false);
}

} // namespace penwick
