#include "ui/account/AuthView.h"

#include "ui/account/AccountWidgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace penwick {

using namespace account;

namespace {
MessageRow* errorRow(QWidget* parent) {
    return new MessageRow(QStringLiteral("exclamationmark.circle.fill"), hex("FF3B30"),
                          hex("FFF0EF"), 8, parent);
}

QWidget* centred(QWidget* child, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(child);
    layout->addStretch(1);
    return row;
}
} // namespace

AuthView::AuthView(AuthViewModel& model, AuthViewModel::InitialMode initialMode, QWidget* parent)
    : QWidget(parent), m_model(model), m_initialMode(initialMode) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new AuthBackdrop(this);
    layout->addWidget(backdrop);
    // Both cards sit in the middle; one of them shows.
    auto* cards = new QWidget(backdrop);
    m_cardsLayout = new QVBoxLayout(cards);
    m_cardsLayout->setContentsMargins(24, 24, 24, 24);
    m_signInCard = buildSignInCard();
    m_cardsLayout->addWidget(m_signInCard, 0, Qt::AlignHCenter);
    backdrop->setCard(cards);

    for (auto signal : {&AuthViewModel::isSignUpChanged, &AuthViewModel::showForgotPasswordChanged,
                        &AuthViewModel::isLoadingChanged, &AuthViewModel::isGoogleLoadingChanged,
                        &AuthViewModel::errorMessageChanged, &AuthViewModel::resetSentChanged,
                        &AuthViewModel::emailChanged}) {
        connect(&m_model, signal, this, &AuthView::refresh);
    }
    refresh();
}

QWidget* AuthView::buildSignInCard() {
    auto* card = new Card(332, 44, 20, 28);
    card->setPadding(44, 48, 44, 36);
    QVBoxLayout* content = card->content();

    auto* header = new QVBoxLayout;
    header->setSpacing(18);
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull()) {
        auto* icon = new QLabel(card);
        icon->setPixmap(appIcon.pixmap(72, 72));
        icon->setAlignment(Qt::AlignCenter);
        header->addWidget(icon);
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(6);
    names->addWidget(makeLabel(QStringLiteral("Penwick"), 26, QFont::DemiBold, hex("1A1A1A")));
    names->addWidget(makeLabel(QStringLiteral("Your words, wherever you write"), 14, QFont::Normal,
                               hex("6E6E73")));
    header->addLayout(names);
    content->addLayout(header);

    auto* divider = new QWidget(card);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, hex("E5E5EA"));
    divider->setPalette(dividerPalette);
    content->addWidget(divider);

    auto* lower = new QVBoxLayout;
    lower->setSpacing(24);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    m_title = makeLabel(QString(), 20, QFont::DemiBold, hex("1A1A1A"), card);
    m_title->setWordWrap(true);
    m_subtitle = makeLabel(QString(), 13, QFont::Normal, hex("6E6E73"), card);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    lower->addLayout(titles);

    // The Google button, with the spinner laid over its centre while the sign-in runs.
    auto* googleHolder = new QWidget(card);
    auto* stack = new QStackedLayout(googleHolder);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_google = new QPushButton(QStringLiteral("Continue with Google"), googleHolder);
    m_google->setObjectName(QStringLiteral("auth_button_continueWithGoogle"));
    m_google->setAccessibleName(QStringLiteral("Continue with Google"));
    ButtonLook look;
    look.fill = Qt::white;
    look.text = hex("1D1D1F");
    look.border = hex("E5E5EA");
    look.radius = 12;
    look.height = 46;
    look.weight = QFont::Medium;
    look.disabledText = QColor(0x1D, 0x1D, 0x1F, 128);
    styleButton(m_google, look);
    // The Google logo is not among our resources: the globe stands in, as for a missing logo.
    SymbolView globe(QStringLiteral("globe"), 18, hex("1D1D1F"));
    globe.setAttribute(Qt::WA_TranslucentBackground);
    QPixmap logo(globe.size() * 2);
    logo.setDevicePixelRatio(2);
    logo.fill(Qt::transparent);
    globe.render(&logo, QPoint(), QRegion(), QWidget::DrawChildren);
    m_google->setIcon(QIcon(logo));
    m_google->setIconSize(QSize(18, 18));
    auto* spinnerHolder = new QWidget(googleHolder);
    spinnerHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* spinnerLayout = new QHBoxLayout(spinnerHolder);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    m_googleSpinner = new BusyIndicator(18, hex("6E6E73"), spinnerHolder);
    spinnerLayout->addWidget(m_googleSpinner, 0, Qt::AlignCenter);
    stack->addWidget(m_google);
    stack->addWidget(spinnerHolder);
    spinnerHolder->raise();
    lower->addWidget(googleHolder);
    connect(m_google, &QPushButton::clicked, this, [this] {
        spawn([model = QPointer<AuthViewModel>(&m_model)]() -> Task<void> {
            if (model) {
                co_await model->signInWithGoogle();
            }
        });
    });

    m_signInError = errorRow(card);
    lower->addWidget(m_signInError);

    auto* toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(4);
    toggleRow->addStretch(1);
    m_togglePrompt = makeLabel(QString(), 13, QFont::Normal, hex("8C8C8C"), card);
    m_toggle = new QPushButton(card);
    m_toggle->setObjectName(QStringLiteral("auth_button_toggleForm"));
    styleLinkButton(m_toggle, hex("007AFF"), 13, QFont::DemiBold);
    connect(m_toggle, &QPushButton::clicked, &m_model, &AuthViewModel::toggleMode);
    toggleRow->addWidget(m_togglePrompt);
    toggleRow->addWidget(m_toggle);
    toggleRow->addStretch(1);
    lower->addLayout(toggleRow);
    content->addLayout(lower);
    return card;
}

QWidget* AuthView::buildResetCard() {
    auto* card = new Card(380, 40, 16, 24);
    m_resetPages = new QStackedWidget(card);
    card->content()->addWidget(m_resetPages);

    // The form.
    auto* form = new QWidget(m_resetPages);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(24);
    auto* badge = new SymbolView(QStringLiteral("key.horizontal"), 28, hex("1A1A1A"), form);
    badge->setBacking(SymbolView::Backing::roundedSquare, hex("FFF8E1"), 64, 16);
    formLayout->addWidget(centred(badge, form));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(
        makeLabel(QStringLiteral("Reset your password"), 22, QFont::Bold, hex("1A1A1A"), form));
    texts->addWidget(centred(makeParagraph(QStringLiteral("Enter your email address and we'll "
                                                          "send you a link to reset your "
                                                          "password."),
                                           14, hex("8C8C8C"), 300, form),
                             form));
    formLayout->addLayout(texts);
    m_email = new QLineEdit(form);
    m_email->setObjectName(QStringLiteral("auth_field_Email"));
    m_email->setPlaceholderText(QStringLiteral("Email"));
    styleField(m_email, hex("F5F5F7"), hex("E5E5EA"), 10, 42, 14);
    connect(m_email, &QLineEdit::textEdited, &m_model, &AuthViewModel::setEmail);
    connect(m_email, &QLineEdit::returnPressed, this, &AuthView::sendReset);
    formLayout->addWidget(m_email);
    m_resetError = errorRow(form);
    formLayout->addWidget(m_resetError);
    m_send = new QPushButton(QStringLiteral("Send Reset Link"), form);
    m_send->setObjectName(QStringLiteral("auth_button_sendResetLink"));
    m_send->setAccessibleDescription(
        QStringLiteral("Sends a password reset link to the entered email"));
    ButtonLook sendLook;
    sendLook.fill = hex("1C1C1E");
    sendLook.text = Qt::white;
    sendLook.radius = 12;
    sendLook.weight = QFont::Bold;
    sendLook.disabledFill = QColor(0x1C, 0x1C, 0x1E, 191);
    styleButton(m_send, sendLook);
    m_send->setDefault(true);
    connect(m_send, &QPushButton::clicked, this, &AuthView::sendReset);
    formLayout->addWidget(m_send);
    m_formBack = new QPushButton(QStringLiteral("\u2190  Back to Sign In"), form);
    m_formBack->setAccessibleDescription(QStringLiteral("Returns to the sign in form"));
    styleLinkButton(m_formBack, hex("007AFF"), 13, QFont::Medium);
    connect(m_formBack, &QPushButton::clicked, &m_model, &AuthViewModel::backToSignIn);
    formLayout->addWidget(m_formBack, 0, Qt::AlignHCenter);
    m_resetPages->addWidget(form);

    // The confirmation.
    auto* sent = new QWidget(m_resetPages);
    auto* sentLayout = new QVBoxLayout(sent);
    sentLayout->setContentsMargins(0, 0, 0, 0);
    sentLayout->setSpacing(24);
    auto* sentBadge = new SymbolView(QStringLiteral("checkmark.circle"), 32, hex("34C759"), sent);
    sentBadge->setBacking(SymbolView::Backing::circle, hex("D4EDDA"), 64);
    sentLayout->addWidget(centred(sentBadge, sent));
    sentLayout->addWidget(
        makeLabel(QStringLiteral("Check your inbox"), 22, QFont::Bold, hex("1A1A1A"), sent));
    sentLayout->addWidget(centred(makeParagraph(QStringLiteral("Password reset email sent. Check "
                                                               "your inbox for a link to reset "
                                                               "your password."),
                                                14, hex("8C8C8C"), 300, sent),
                                  sent));
    auto* notice = new MessageRow(QStringLiteral("envelope.badge.shield.half.filled"),
                                  hex("34C759"), hex("E6F7EE"), 8, sent);
    notice->setMessage(QStringLiteral(
        "If an account exists with this email, you'll receive a reset link shortly."));
    sentLayout->addWidget(notice);
    auto* sentBack = new QPushButton(QStringLiteral("\u2190  Back to Sign In"), sent);
    sentBack->setAccessibleDescription(QStringLiteral("Returns to the sign in form"));
    styleLinkButton(sentBack, hex("007AFF"), 13, QFont::Medium);
    connect(sentBack, &QPushButton::clicked, &m_model, &AuthViewModel::backToSignIn);
    sentLayout->addWidget(sentBack, 0, Qt::AlignHCenter);
    m_resetPages->addWidget(sent);
    return card;
}

void AuthView::sendReset() {
    if (m_model.isLoading()) {
        return;
    }
    spawn([model = QPointer<AuthViewModel>(&m_model)]() -> Task<void> {
        if (model) {
            co_await model->sendPasswordReset();
        }
    });
}

void AuthView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model.applyInitialMode(m_initialMode);
}

void AuthView::refresh() {
    const bool signUp = m_model.isSignUp();
    m_title->setText(signUp ? QStringLiteral("Create your account")
                            : QStringLiteral("Log in to your account"));
    m_subtitle->setText(signUp ? QStringLiteral("Get started with Penwick for free")
                               : QStringLiteral("Continue with your Google account"));
    m_togglePrompt->setText(signUp ? QStringLiteral("Already have an account?")
                                   : QStringLiteral("Don't have an account?"));
    m_toggle->setText(signUp ? QStringLiteral("Log in") : QStringLiteral("Sign up"));
    m_toggle->setAccessibleDescription(signUp ? QStringLiteral("Switches to the log in form")
                                              : QStringLiteral("Switches to the sign up form"));
    const bool busy = m_model.isGoogleLoading() || m_model.isLoading();
    m_google->setEnabled(!busy);
    m_toggle->setEnabled(!busy);
    m_googleSpinner->setVisible(m_model.isGoogleLoading());
    m_signInError->setMessage(m_model.errorMessage(), QStringLiteral("Error: "));

    m_signInCard->setVisible(!m_model.showForgotPassword());
    // The reset card is built the first time it shows: the sign-in screen is on the way to
    // the main window's first frame.
    if (!m_resetCard) {
        if (!m_model.showForgotPassword())
            return;
        m_resetCard = buildResetCard();
        m_cardsLayout->addWidget(m_resetCard, 0, Qt::AlignHCenter);
    }
    m_resetCard->setVisible(m_model.showForgotPassword());
    m_resetPages->setCurrentIndex(m_model.resetSent() ? 1 : 0);
    if (m_email->text() != m_model.email()) {
        m_email->setText(m_model.email());
    }
    m_email->setEnabled(!m_model.isLoading());
    m_send->setEnabled(!m_model.isLoading());
    m_send->setText(m_model.isLoading() ? QStringLiteral("Sending...")
                                        : QStringLiteral("Send Reset Link"));
    m_formBack->setEnabled(!m_model.isLoading());
    m_resetError->setMessage(m_model.errorMessage(), QStringLiteral("Error: "));
}

} // namespace penwick
