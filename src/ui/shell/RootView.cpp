#include "ui/shell/RootView.h"

#include "ui/design/DesignTokens.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace penwick {

QString RootViewModel::accountStatus(AuthState state) {
    switch (state) {
    case AuthState::loading:
        return QStringLiteral("Starting…");
    case AuthState::unauthenticated:
        return QStringLiteral("Sign in to use Penwick.");
    case AuthState::emailVerification:
        return QStringLiteral("Check your inbox to verify your email address.");
    case AuthState::onboarding:
        return QStringLiteral("Finishing your account setup…");
    case AuthState::authenticated:
        break;
    }
    return {};
}

RootView::RootView(RootViewModel& model, ContentFactory makeContent, QWidget* parent)
    : QWidget(parent), m_model(model), m_makeContent(std::move(makeContent)) {
    setObjectName(QStringLiteral("root_view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    m_account = new QWidget(m_pages);
    m_account->setObjectName(QStringLiteral("account_page"));
    auto* column = new QVBoxLayout(m_account);
    column->addStretch(1);
    auto* name = new QLabel(QStringLiteral("Penwick"), m_account);
    name->setFont(Tokens::font(24, QFont::Bold));
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    m_status = new QLabel(m_account);
    m_status->setFont(Tokens::font(14));
    m_status->setAlignment(Qt::AlignHCenter);
    m_status->setObjectName(QStringLiteral("account_status"));
    column->addWidget(m_status);
    column->addStretch(1);
    m_pages->addWidget(m_account);

    connect(&model, &RootViewModel::authStateChanged, this, &RootView::refresh);
    refresh();
}

void RootView::refresh() {
    if (m_model.page() == RootViewModel::Page::content) {
        if (!m_content) {
            m_content = m_makeContent(m_pages);
            m_pages->addWidget(m_content);
        }
        m_pages->setCurrentWidget(m_content);
        return;
    }
    m_status->setText(RootViewModel::accountStatus(m_model.authState()));
    m_pages->setCurrentWidget(m_account);
    if (m_content) {
        // Signing out ends the signed-in window; the next sign-in starts from a fresh one.
        m_pages->removeWidget(m_content);
        m_content->deleteLater();
        m_content = nullptr;
    }
}

} // namespace penwick
