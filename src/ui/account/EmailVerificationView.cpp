#include "ui/account/EmailVerificationView.h"

#include "ui/account/AccountWidgets.h"
#include "ui/account/EmailVerificationViewModel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace penwick {

using namespace account;

namespace {
// A button whose label carries a spinner before its text while busy.
QPushButton* spinnerButton(BusyIndicator*& spinner, const QColor& spinnerColor, QWidget* parent) {
    auto* button = new QPushButton(parent);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(16, 0, 0, 0);
    spinner = new BusyIndicator(14, spinnerColor, button);
    layout->addWidget(spinner, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    spinner->hide();
    return button;
}
} // namespace

EmailVerificationView::EmailVerificationView(EmailVerificationViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new AuthBackdrop(this);
    outer->addWidget(backdrop);
    auto* card = new Card(380, 40, 16, 24);
    backdrop->setCard(card);
    QVBoxLayout* content = card->content();

    auto* header = new QVBoxLayout;
    header->setSpacing(12);
    auto* badge = new SymbolView(QStringLiteral("envelope"), 28, Qt::white, card);
    badge->setBacking(SymbolView::Backing::roundedSquare, hex("1A1A1A"), 64, 16);
    header->addWidget(badge, 0, Qt::AlignHCenter);
    header->addWidget(
        makeLabel(QStringLiteral("Verify your email"), 22, QFont::Bold, hex("1D1D1F"), card));
    auto* addressBlock = new QVBoxLayout;
    addressBlock->setSpacing(4);
    QLabel* sentTo = makeLabel(QStringLiteral("We sent a verification link to"), 15, QFont::Normal,
                               hex("6E6E73"), card);
    sentTo->setWordWrap(true);
    addressBlock->addWidget(sentTo);
    m_address = makeLabel(QString(), 15, QFont::DemiBold, hex("1D1D1F"), card);
    addressBlock->addWidget(m_address);
    header->addLayout(addressBlock);
    content->addLayout(header);

    auto* messages = new QVBoxLayout;
    messages->setSpacing(12);
    m_error = new MessageRow(QStringLiteral("exclamationmark.circle.fill"), hex("FF3B30"),
                             hex("FFF0EF"), 8, card);
    m_success = new MessageRow(QStringLiteral("checkmark.circle.fill"), hex("34C759"),
                               hex("E6F7EE"), 8, card);
    messages->addWidget(m_error);
    messages->addWidget(m_success);
    content->addLayout(messages);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    m_check = spinnerButton(m_checkSpinner, Qt::white, card);
    m_check->setObjectName(QStringLiteral("auth_button_verifyEmail"));
    m_check->setAccessibleDescription(QStringLiteral("Checks if your email has been verified"));
    ButtonLook checkLook;
    checkLook.fill = hex("1C1C1E");
    checkLook.text = Qt::white;
    checkLook.radius = 12;
    checkLook.weight = QFont::Bold;
    styleButton(m_check, checkLook);
    m_check->setDefault(true);
    m_check->setAutoDefault(true);
    connect(m_check, &QPushButton::clicked, this, &EmailVerificationView::check);
    // Return checks, as the default button of the screen; a running check ignores it.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &EmailVerificationView::check);
    }
    buttons->addWidget(m_check);

    m_resend = spinnerButton(m_resendSpinner, hex("007AFF"), card);
    m_resend->setObjectName(QStringLiteral("auth_button_resendEmail"));
    m_resend->setAccessibleDescription(
        QStringLiteral("Sends another verification email to your address"));
    ButtonLook resendLook;
    resendLook.fill = hex("F2F2F7");
    resendLook.text = hex("1C1C1E");
    resendLook.border = hex("1C1C1E");
    resendLook.radius = 12;
    resendLook.fontSize = 15;
    resendLook.weight = QFont::Medium;
    resendLook.disabledText = hex("AEAEB2");
    styleButton(m_resend, resendLook);
    connect(m_resend, &QPushButton::clicked, this, [this] {
        spawn([model = QPointer<EmailVerificationViewModel>(&m_model)]() -> Task<void> {
            if (model) {
                co_await model->resendVerification();
            }
        });
    });
    buttons->addWidget(m_resend);
    m_capNotice =
        makeLabel(QStringLiteral("Maximum resend attempts reached. Please check your spam folder."),
                  11, QFont::Normal, hex("6E6E73"), card);
    m_capNotice->setWordWrap(true);
    buttons->addWidget(m_capNotice);
    content->addLayout(buttons);

    auto* signOut = new QPushButton(QStringLiteral("Sign Out"), card);
    signOut->setObjectName(QStringLiteral("auth_button_signOut"));
    signOut->setAccessibleDescription(QStringLiteral("Signs out and returns to the login screen"));
    styleLinkButton(signOut, hex("6E6E73"), 13, QFont::Normal);
    connect(signOut, &QPushButton::clicked, &m_model, &EmailVerificationViewModel::signOut);
    content->addWidget(signOut, 0, Qt::AlignHCenter);

    for (auto signal : {&EmailVerificationViewModel::isCheckingChanged,
                        &EmailVerificationViewModel::isResendingChanged,
                        &EmailVerificationViewModel::errorMessageChanged,
                        &EmailVerificationViewModel::successMessageChanged,
                        &EmailVerificationViewModel::resendCountChanged,
                        &EmailVerificationViewModel::cooldownRemainingChanged}) {
        connect(&m_model, signal, this, &EmailVerificationView::refresh);
    }
    refresh();
}

void EmailVerificationView::check() {
    if (m_model.isChecking()) {
        return;
    }
    spawn([model = QPointer<EmailVerificationViewModel>(&m_model)]() -> Task<void> {
        if (model) {
            co_await model->checkVerification();
        }
    });
}

void EmailVerificationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    spawn([model = QPointer<EmailVerificationViewModel>(&m_model)]() -> Task<void> {
        if (model) {
            co_await model->appear();
        }
    });
}

void EmailVerificationView::refresh() {
    m_address->setText(m_model.address());
    m_error->setMessage(m_model.errorMessage(), QStringLiteral("Error: "));
    m_success->setMessage(m_model.successMessage(), QStringLiteral("Success: "));
    m_check->setText(m_model.isChecking() ? QStringLiteral("Checking...")
                                          : QStringLiteral("I've Verified My Email"));
    m_check->setAccessibleName(m_check->text());
    m_check->setEnabled(!m_model.isChecking());
    m_checkSpinner->setVisible(m_model.isChecking());
    m_resend->setText(m_model.resendTitle());
    m_resend->setAccessibleName(m_resend->text());
    m_resend->setEnabled(m_model.canResend());
    m_resendSpinner->setVisible(m_model.isResending());
    m_capNotice->setVisible(m_model.capReached());
}

} // namespace penwick
