#include "ui/account/AuthGate.h"

#include "accounts/AuthService.h"
#include "accounts/AuthViewModel.h"
#include "kit/KeyboardFocus.h"
#include "logging/ScreenTracking.h"
#include "organizations/AcceptInvitationViewModel.h"
#include "ui/account/AcceptInvitationView.h"
#include "ui/account/AccountWidgets.h"
#include "ui/account/AuthView.h"
#include "ui/account/EmailVerificationView.h"
#include "ui/account/KeyRecoveryView.h"
#include "ui/account/KeyRecoveryViewModel.h"
#include "ui/account/OnboardingView.h"
#include "ui/account/OnboardingViewModel.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace penwick {

using namespace account;
using Screen = AuthGateViewModel::Screen;

AuthGate::AuthGate(Dependencies deps, QWidget* parent)
    : QWidget(parent), m_deps(deps),
      m_model(deps.auth, deps.workspaces, deps.invites, deps.scheduler) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_screens = new QStackedWidget(this);
    layout->addWidget(m_screens);
    m_loading = buildLoading();
    m_screens->addWidget(m_loading);
    connect(&m_model, &AuthGateViewModel::screenChanged, this, &AuthGate::showScreen);
    connect(&m_model, &AuthGateViewModel::loadingTimedOutChanged, this, &AuthGate::refreshLoading);
    connect(&m_model, &AuthGateViewModel::loadingFaceShownChanged, this, &AuthGate::refreshLoading);
    connect(&m_model, &AuthGateViewModel::invitationChanged, this, &AuthGate::updateInvitation);
    showScreen();
}

AuthGate::~AuthGate() = default;

QWidget* AuthGate::buildLoading() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("gate_loading"));
    page->setAutoFillBackground(true);
    return page;
}

void AuthGate::buildLoadingFace() {
    QWidget* page = m_loading;
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(16);
    layout->addStretch(1);
    auto* spinner = new BusyIndicator(24, hex("86868B"), page);
    spinner->setObjectName(QStringLiteral("gate_spinner"));
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    QLabel* waiting =
        makeLabel(QStringLiteral("Loading..."), 12, QFont::Normal, hex("6E6E73"), page);
    waiting->setObjectName(QStringLiteral("gate_loadingText"));
    layout->addWidget(waiting);
    auto* failed = new SymbolView(QStringLiteral("wifi.exclamationmark"), 32, hex("6E6E73"), page);
    failed->setObjectName(QStringLiteral("gate_failedSymbol"));
    layout->addWidget(failed, 0, Qt::AlignHCenter);
    QLabel* failedText =
        makeLabel(QStringLiteral("Unable to connect"), 15, QFont::Medium, hex("1D1D1F"), page);
    failedText->setObjectName(QStringLiteral("gate_failedText"));
    layout->addWidget(failedText);
    auto* retry = new QPushButton(QStringLiteral("Retry"), page);
    retry->setObjectName(QStringLiteral("gate_retry"));
    ButtonLook look;
    look.fill = hex("007AFF");
    look.text = Qt::white;
    look.radius = 8;
    look.height = 34;
    look.fontSize = 15;
    look.weight = QFont::Medium;
    look.horizontalPadding = 24;
    styleButton(retry, look);
    connect(retry, &QPushButton::clicked, &m_model, &AuthGateViewModel::retry);
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void AuthGate::refreshLoading() {
    m_loading->setAccessibleName(m_model.loadingTimedOut()
                                     ? QStringLiteral("Unable to connect to Penwick")
                                     : QStringLiteral("Loading Penwick"));
    // Until the wait has lasted a moment the page stays as empty as the window was.
    if (!m_model.loadingFaceShown() && !m_loadingFaceBuilt) {
        return;
    }
    if (!std::exchange(m_loadingFaceBuilt, true)) {
        buildLoadingFace();
    }
    const bool face = m_model.loadingFaceShown();
    const bool failed = m_model.loadingTimedOut();
    m_loading->findChild<QWidget*>(QStringLiteral("gate_spinner"))->setVisible(face && !failed);
    m_loading->findChild<QWidget*>(QStringLiteral("gate_loadingText"))->setVisible(face && !failed);
    m_loading->findChild<QWidget*>(QStringLiteral("gate_failedSymbol"))->setVisible(failed);
    m_loading->findChild<QWidget*>(QStringLiteral("gate_failedText"))->setVisible(failed);
    m_loading->findChild<QWidget*>(QStringLiteral("gate_retry"))->setVisible(failed);
}

void AuthGate::setMainContent(QWidget* content) {
    if (m_mainContent == content) {
        return;
    }
    if (m_mainContent) {
        m_screens->removeWidget(m_mainContent);
        m_mainContent->deleteLater();
    }
    m_mainContent = content;
    if (content) {
        m_screens->addWidget(content);
    }
    if (m_model.screen() == Screen::main) {
        showScreen();
    }
}

void AuthGate::setContentFactory(ContentFactory makeContent) {
    m_makeContent = std::move(makeContent);
    if (m_model.screen() == Screen::main && m_makeContent) {
        setMainContent(m_makeContent(m_screens));
    }
}

QWidget* AuthGate::currentScreen() const {
    return m_screens->currentWidget();
}

void AuthGate::showScreen() {
    const Screen screen = m_model.screen();
    // The screen of the state left goes with its model; the next one starts afresh.
    if (m_screen) {
        m_screens->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
        m_screen = nullptr;
    }
    QWidget* next = nullptr;
    QString screenName;
    switch (screen) {
    case Screen::loading:
        refreshLoading();
        next = m_loading;
        break;
    case Screen::signIn: {
        auto* model = new AuthViewModel(m_deps.auth, m_deps.defaults, m_deps.clock);
        auto* view = new AuthView(*model, AuthViewModel::InitialMode::signIn);
        model->setParent(view);
        next = m_screen = view;
        screenName = ScreenNames::auth();
        break;
    }
    case Screen::emailVerification: {
        auto* model = new EmailVerificationViewModel(m_deps.auth, m_mailLedger, m_deps.scheduler);
        auto* view = new EmailVerificationView(*model);
        model->setParent(view);
        next = m_screen = view;
        screenName = ScreenNames::emailVerification();
        break;
    }
    case Screen::onboarding: {
        auto* model = new OnboardingViewModel(m_deps.auth, m_deps.workspaces, m_deps.organizations);
        auto* view = new OnboardingView(*model);
        model->setParent(view);
        next = m_screen = view;
        screenName = ScreenNames::onboarding();
        break;
    }
    case Screen::main:
        if (!m_mainContent && m_makeContent) {
            m_mainContent = m_makeContent(m_screens);
            m_screens->addWidget(m_mainContent);
        }
        if (!m_mainContent) {
            auto* placeholder = new QWidget;
            placeholder->setObjectName(QStringLiteral("gate_mainPlaceholder"));
            m_mainContent = placeholder;
            m_screens->addWidget(placeholder);
        }
        next = m_mainContent;
        break;
    }
    if (next != m_loading && next != m_mainContent) {
        m_screens->addWidget(next);
        if (m_deps.analytics) {
            trackScreen(next, screenName, m_deps.analytics);
        }
    }
    m_screens->setCurrentWidget(next);
    const bool mainShown = screen == Screen::main;
    if (!mainShown)
        focusFirstControl(*next);
    if (!mainShown && m_keyRecoveryView) {
        m_keyRecoveryView->deleteLater();
        m_keyRecoveryView = nullptr;
        updateCovered();
    }
    if (!mainShown && m_makeContent && m_mainContent) {
        // The content of a sign-in goes with it.
        m_screens->removeWidget(m_mainContent);
        m_mainContent->deleteLater();
        m_mainContent = nullptr;
    }
    if (mainShown != m_mainShown) {
        m_mainShown = mainShown;
        Q_EMIT mainContentShownChanged(mainShown);
    }
}

void AuthGate::focusFirstControl(QWidget& screen) {
    // Qt gives a window's first control the keyboard only as the window turns active, which may
    // have been over the loading face, which has none: the screen that replaces it takes it.
    const QWidget* focused = window()->focusWidget();
    if (focused && focused->isVisible() && (screen.isAncestorOf(focused) || !isAncestorOf(focused)))
        return;
    const QList<QWidget*> stops = KeyboardFocus::tabStops(screen);
    if (!stops.isEmpty())
        stops.constFirst()->setFocus(Qt::OtherFocusReason);
}

void AuthGate::openInvitation(const InviteLinkParams& link) {
    m_model.setPendingInvite(link);
}

void AuthGate::updateInvitation() {
    if (m_invitationView) {
        m_invitationView->hide();
        m_invitationView->deleteLater();
        m_invitationView = nullptr;
    }
    AcceptInvitationViewModel* invitation = m_model.invitation();
    if (!invitation) {
        updateCovered();
        return;
    }
    const QPointer<AuthGateViewModel> gate(&m_model);
    auto* view = new AcceptInvitationView(
        *invitation, m_deps.clock,
        [gate] {
            if (gate) {
                gate->dismissInvitation();
            }
        },
        this);
    view->setObjectName(QStringLiteral("gate_invitation"));
    view->setGeometry(rect());
    view->show();
    view->raise();
    m_invitationView = view;
    updateCovered();
}

void AuthGate::updateCovered() {
    const bool covered = m_invitationView || m_keyRecoveryView;
    if (covered != m_covered) {
        m_covered = covered;
        Q_EMIT contentCoveredChanged(covered);
    }
}

void AuthGate::showKeyRecovery() {
    if (m_keyRecoveryView || m_model.screen() != Screen::main) {
        return;
    }
    auto* model =
        new KeyRecoveryViewModel(m_deps.keyRecovery, m_deps.auth, m_deps.workspaces, m_deps.sync);
    const QPointer<AuthGate> self(this);
    auto* view = new KeyRecoveryView(
        *model,
        [self] {
            if (self && self->m_keyRecoveryView) {
                self->m_keyRecoveryView->hide();
                self->m_keyRecoveryView->deleteLater();
                self->m_keyRecoveryView = nullptr;
                self->updateCovered();
            }
        },
        this);
    model->setParent(view);
    view->setObjectName(QStringLiteral("gate_keyRecovery"));
    view->setGeometry(rect());
    view->show();
    view->raise();
    if (m_invitationView) {
        m_invitationView->raise();
    }
    m_keyRecoveryView = view;
    updateCovered();
}

void AuthGate::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* overlay : {m_keyRecoveryView.data(), m_invitationView.data()}) {
        if (overlay) {
            overlay->setGeometry(rect());
        }
    }
}

} // namespace penwick
