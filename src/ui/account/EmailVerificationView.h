#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace penwick {

class EmailVerificationViewModel;

namespace account {
class BusyIndicator;
class MessageRow;
} // namespace account

// The screen of a signed-in account whose address is not verified yet: check, resend within the
// cap and cooldown, or sign out. It sends the verification mail itself when it first appears for
// an account.
class EmailVerificationView final : public QWidget {
    Q_OBJECT
public:
    explicit EmailVerificationView(EmailVerificationViewModel& model, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void check();

    EmailVerificationViewModel& m_model;
    QLabel* m_address = nullptr;
    account::MessageRow* m_error = nullptr;
    account::MessageRow* m_success = nullptr;
    QPushButton* m_check = nullptr;
    account::BusyIndicator* m_checkSpinner = nullptr;
    QPushButton* m_resend = nullptr;
    account::BusyIndicator* m_resendSpinner = nullptr;
    QLabel* m_capNotice = nullptr;
};

} // namespace penwick
