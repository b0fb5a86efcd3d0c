#include "ui/account/EmailVerificationViewModel.h"

#include "accounts/AuthService.h"

#include <QPointer>

#include <cmath>

namespace penwick {

namespace {
QString uidOf(const AuthService& auth) {
    return auth.currentUser() ? auth.currentUser()->uid() : QString();
}

QString messageOf(const std::exception& error) {
    if (const auto* known = dynamic_cast<const Error*>(&error)) {
        return known->userMessage();
    }
    return QString::fromUtf8(error.what());
}
} // namespace

EmailVerificationViewModel::EmailVerificationViewModel(AuthService& auth,
                                                       VerificationMailLedger& ledger,
                                                       Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_auth(auth), m_scheduler(scheduler), m_entry(ledger.entry(uidOf(auth))) {
    m_resendCount = m_entry->resendCount;
    if (coolingDown()) {
        tick();
    }
}

EmailVerificationViewModel::~EmailVerificationViewModel() {
    if (m_tick) {
        m_scheduler.cancel(*m_tick);
    }
}

QString EmailVerificationViewModel::address() const {
    const AuthUserPtr& user = m_auth.currentUser();
    if (user && user->email() && !user->email()->isEmpty()) {
        return *user->email();
    }
    return QStringLiteral("your email");
}

bool EmailVerificationViewModel::coolingDown() const {
    return m_entry->cooldownUntil && m_scheduler.now() < *m_entry->cooldownUntil;
}

QString EmailVerificationViewModel::resendTitle() const {
    if (m_isResending) {
        return QStringLiteral("Sending...");
    }
    if (m_cooldownRemaining >= 1) {
        return QStringLiteral("Try again in %1s").arg(m_cooldownRemaining.value());
    }
    return QStringLiteral("Resend Email");
}

Task<void> EmailVerificationViewModel::appear() {
    if (m_entry->firstMailSent) {
        co_return;
    }
    const QPointer<EmailVerificationViewModel> self(this);
    const std::shared_ptr<VerificationMailLedger::Entry> entry = m_entry;
    const bool sent = co_await m_auth.sendVerificationEmail();
    if (sent) {
        // The ledger outlives the screen: a mail that went out counts even if the screen went.
        entry->firstMailSent = true;
    }
    if (!self) {
        co_return;
    }
    if (!sent) {
        m_errorMessage = firstMailFailedMessage();
    }
}

Task<void> EmailVerificationViewModel::checkVerification() {
    if (m_isChecking) {
        co_return;
    }
    const QPointer<EmailVerificationViewModel> self(this);
    m_errorMessage = std::nullopt;
    m_successMessage = std::nullopt;
    m_isChecking = true;
    std::optional<QString> failure;
    try {
        co_await m_auth.checkEmailVerified();
    } catch (const std::exception& error) {
        failure = messageOf(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_errorMessage = failure;
    }
    m_isChecking = false;
}

Task<void> EmailVerificationViewModel::resendVerification() {
    if (!canResend()) {
        co_return;
    }
    const QPointer<EmailVerificationViewModel> self(this);
    const std::shared_ptr<VerificationMailLedger::Entry> entry = m_entry;
    m_errorMessage = std::nullopt;
    m_successMessage = std::nullopt;
    m_isResending = true;
    std::optional<QString> failure;
    try {
        co_await m_auth.resendVerificationEmail();
    } catch (const std::exception& error) {
        failure = messageOf(error);
    }
    if (!failure) {
        // Counted in the ledger even when the screen went meanwhile: the mail went out.
        ++entry->resendCount;
        if (entry->resendCount >= kResendLimit) {
            entry->cooldownUntil = deadlineAfter(m_scheduler.now(), seconds(kCooldownSeconds));
        }
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_errorMessage = failure;
    } else {
        m_resendCount = entry->resendCount;
        m_successMessage = QStringLiteral("Verification email sent!");
        if (coolingDown()) {
            tick();
        }
    }
    m_isResending = false;
}

void EmailVerificationViewModel::tick() {
    m_tick.reset();
    if (!coolingDown()) {
        m_entry->cooldownUntil.reset();
        m_cooldownRemaining = 0;
        return;
    }
    const double left =
        std::chrono::duration<double>(*m_entry->cooldownUntil - m_scheduler.now()).count();
    m_cooldownRemaining = int(std::ceil(left));
    scheduleTick();
}

void EmailVerificationViewModel::scheduleTick() {
    const QPointer<EmailVerificationViewModel> self(this);
    m_tick = m_scheduler.postAfter(seconds(1), [self] {
        if (self) {
            self->tick();
        }
    });
}

void EmailVerificationViewModel::signOut() {
    try {
        m_auth.signOut();
    } catch (const std::exception&) {
        m_errorMessage = QStringLiteral("Could not sign out. Please try again.");
    }
}

} // namespace penwick
