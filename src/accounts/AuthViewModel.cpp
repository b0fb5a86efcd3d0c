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

template <typename T> void AuthViewModel::assign(T& field, const T& value) {
    if (field == value) {
        return;
    }
    field = value;
    Q_EMIT changed();
}

void AuthViewModel::setEmail(const QString& value) {
    assign(m_email, value);
}

void AuthViewModel::setShowForgotPassword(bool value) {
    assign(m_showForgotPassword, value);
}

void AuthViewModel::applyInitialMode(InitialMode mode) {
    switch (mode) {
    case InitialMode::signIn:
        break;
    case InitialMode::signUp:
        assign(m_isSignUp, true);
        break;
    case InitialMode::forgotPassword:
        assign(m_showForgotPassword, true);
        break;
    }
}

void AuthViewModel::toggleMode() {
    assign(m_isSignUp, !m_isSignUp);
    assign(m_errorMessage, std::optional<QString>());
    assign(m_successMessage, std::optional<QString>());
}

void AuthViewModel::backToSignIn() {
    assign(m_showForgotPassword, false);
    assign(m_resetSent, false);
    assign(m_errorMessage, std::optional<QString>());
    assign(m_successMessage, std::optional<QString>());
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
    assign(m_errorMessage, std::optional<QString>());
    assign(m_successMessage, std::optional<QString>());
    if (m_email.isEmpty()) {
        assign(m_errorMessage, std::optional(QStringLiteral("Please enter your email address")));
        co_return;
    }
    if (!isValidEmail(m_email)) {
        assign(m_errorMessage, std::optional(QStringLiteral("Please enter a valid email address")));
        co_return;
    }
    if (const auto end = m_rateLimiter.lockoutEnd(resetKey(m_email))) {
        const double remaining = double(m_clock.currentDateTime().msecsTo(*end)) / 1000.0;
        const auto seconds = qint64(std::ceil(remaining));
        assign(m_errorMessage,
               std::optional(
                   QStringLiteral("Too many reset requests. Try again in %1s.").arg(seconds)));
        co_return;
    }
    QPointer<AuthViewModel> self(this);
    assign(m_isLoading, true);
    const QString typed = m_email;
    co_await m_authService.providerManager().email().sendPasswordReset(typed);
    if (!self) {
        co_return;
    }
    m_rateLimiter.recordAttempt(resetKey(m_email), kResetRequestLimit, kResetLockoutCapSeconds);
    assign(m_resetSent, true);
    assign(m_isLoading, false);
}

Task<void> AuthViewModel::signInWithGoogle() {
    QPointer<AuthViewModel> self(this);
    assign(m_isGoogleLoading, true);
    assign(m_errorMessage, std::optional<QString>());
    std::optional<QString> failure;
    AuthUserPtr user;
    try {
        user = co_await m_authService.providerManager().google().signIn();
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
        assign(m_errorMessage, failure);
    } else {
        m_authService.setCurrentUser(user);
    }
    assign(m_isGoogleLoading, false);
}

} // namespace penwick
