#pragma once

#include "foundation/Scheduler.h"
#include "foundation/Task.h"

#include <QObject>
#include <QProperty>
#include <QString>
#include <map>
#include <memory>

#include <optional>

namespace penwick {

class AuthService;

// What the verification screen has spent on one account during this session: the resends that
// succeeded, the end of the cooldown after the last allowed one, and whether the mail the screen
// sends on its own went out. Held by the gate for the life of the session, so showing the screen
// again neither resets the cap nor sends another mail.
class VerificationMailLedger {
public:
    struct Entry {
        int resendCount = 0;
        std::optional<MonoTime> cooldownUntil;
        bool firstMailSent = false;
    };
    // Shared with the screens and their running sends, which may end after the ledger.
    std::shared_ptr<Entry> entry(const QString& uid) {
        auto& slot = m_entries[uid];
        if (!slot) {
            slot = std::make_shared<Entry>();
        }
        return slot;
    }

private:
    std::map<QString, std::shared_ptr<Entry>> m_entries;
};

// The e-mail verification screen's state and actions. Main thread; an equal write notifies
// nobody. Check and resend each run on their own and each disables only its own button.
class EmailVerificationViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged BINDABLE bindableIsChecking)
    Q_PROPERTY(
        bool isResending READ isResending NOTIFY isResendingChanged BINDABLE bindableIsResending)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged
                   BINDABLE bindableErrorMessage)
    Q_PROPERTY(std::optional<QString> successMessage READ successMessage NOTIFY
                   successMessageChanged BINDABLE bindableSuccessMessage)
    Q_PROPERTY(
        int resendCount READ resendCount NOTIFY resendCountChanged BINDABLE bindableResendCount)
    Q_PROPERTY(int cooldownRemaining READ cooldownRemaining NOTIFY cooldownRemainingChanged BINDABLE
                   bindableCooldownRemaining)
public:
    static constexpr int kResendLimit = 3;
    static constexpr int kCooldownSeconds = 60;

    EmailVerificationViewModel(AuthService& auth, VerificationMailLedger& ledger,
                               Scheduler& scheduler, QObject* parent = nullptr);
    ~EmailVerificationViewModel() override;

    bool isChecking() const { return m_isChecking; }
    QBindable<bool> bindableIsChecking() const { return &m_isChecking; }
    bool isResending() const { return m_isResending; }
    QBindable<bool> bindableIsResending() const { return &m_isResending; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage.value(); }
    QBindable<std::optional<QString>> bindableErrorMessage() const { return &m_errorMessage; }
    const std::optional<QString>& successMessage() const { return m_successMessage.value(); }
    QBindable<std::optional<QString>> bindableSuccessMessage() const { return &m_successMessage; }
    int resendCount() const { return m_resendCount; }
    QBindable<int> bindableResendCount() const { return &m_resendCount; }
    int cooldownRemaining() const { return m_cooldownRemaining; }
    QBindable<int> bindableCooldownRemaining() const { return &m_cooldownRemaining; }

    // The address line: the signed-in user's address, or "your email".
    QString address() const;
    bool capReached() const { return m_resendCount >= kResendLimit; }
    bool coolingDown() const;
    bool canResend() const { return !m_isResending && !coolingDown() && !capReached(); }
    // "Sending...", "Try again in Ns" or "Resend Email".
    QString resendTitle() const;

    // The screen came into view: sends the verification mail, once per account and session.
    Task<void> appear();
    Task<void> checkVerification();
    Task<void> resendVerification();
    void signOut();

    static QString firstMailFailedMessage() {
        return QStringLiteral("Could not send verification email. Tap Resend to try again.");
    }

Q_SIGNALS:
    void isCheckingChanged();
    void isResendingChanged();
    void errorMessageChanged();
    void successMessageChanged();
    void resendCountChanged();
    void cooldownRemainingChanged();

private:
    void scheduleTick();
    void tick();

    AuthService& m_auth;
    Scheduler& m_scheduler;
    const std::shared_ptr<VerificationMailLedger::Entry> m_entry;
    std::optional<TimerId> m_tick;

    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EmailVerificationViewModel, bool, m_isChecking, false,
                                         &EmailVerificationViewModel::isCheckingChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EmailVerificationViewModel, bool, m_isResending, false,
                                         &EmailVerificationViewModel::isResendingChanged)
    Q_OBJECT_BINDABLE_PROPERTY(EmailVerificationViewModel, std::optional<QString>, m_errorMessage,
                               &EmailVerificationViewModel::errorMessageChanged)
    Q_OBJECT_BINDABLE_PROPERTY(EmailVerificationViewModel, std::optional<QString>, m_successMessage,
                               &EmailVerificationViewModel::successMessageChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EmailVerificationViewModel, int, m_resendCount, 0,
                                         &EmailVerificationViewModel::resendCountChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(EmailVerificationViewModel, int, m_cooldownRemaining, 0,
                                         &EmailVerificationViewModel::cooldownRemainingChanged)
};

} // namespace penwick
