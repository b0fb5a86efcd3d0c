#pragma once

#include "accounts/AuthViewModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace penwick {

namespace account {
class BusyIndicator;
class MessageRow;
} // namespace account

// The sign-in screen: the Google sign-in card in its log-in and sign-up wording, and the password
// reset card, which only a screen opened in that mode shows. Every change of the model is shown
// as it comes; the view keeps no state of its own.
class AuthView final : public QWidget {
    Q_OBJECT
public:
    AuthView(AuthViewModel& model, AuthViewModel::InitialMode initialMode,
             QWidget* parent = nullptr);

    AuthViewModel& model() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSignInCard();
    QWidget* buildResetCard();
    void refresh();
    void sendReset();

    AuthViewModel& m_model;
    AuthViewModel::InitialMode m_initialMode;
    QWidget* m_signInCard = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QWidget* m_resetCard = nullptr;
    // Sign-in card.
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_google = nullptr;
    account::BusyIndicator* m_googleSpinner = nullptr;
    account::MessageRow* m_signInError = nullptr;
    QLabel* m_togglePrompt = nullptr;
    QPushButton* m_toggle = nullptr;
    // Reset card.
    QStackedWidget* m_resetPages = nullptr;
    QLineEdit* m_email = nullptr;
    account::MessageRow* m_resetError = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_formBack = nullptr;
};

} // namespace penwick
