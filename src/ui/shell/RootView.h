#pragma once

#include "accounts/AuthTypes.h"

#include <QObject>
#include <QProperty>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedWidget;

namespace penwick {

// What the root of the main window shows: the signed-in main window while the user is signed
// in, else the account page for the state.
class RootViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(penwick::AuthState authState READ authState WRITE setAuthState NOTIFY
                   authStateChanged BINDABLE bindableAuthState)
public:
    enum class Page { account, content };

    explicit RootViewModel(QObject* parent = nullptr) : QObject(parent) {}

    AuthState authState() const { return m_authState; }
    void setAuthState(AuthState state) { m_authState = state; }
    QBindable<AuthState> bindableAuthState() { return &m_authState; }

    Page page() const {
        return m_authState.value() == AuthState::authenticated ? Page::content : Page::account;
    }
    // The line the account page shows for the state.
    static QString accountStatus(AuthState state);

Q_SIGNALS:
    void authStateChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(RootViewModel, AuthState, m_authState, AuthState::loading,
                                         &RootViewModel::authStateChanged)
};

// The root of the main window. The signed-in content is built anew for each sign-in (its state
// lives as long as the sign-in) by `makeContent`; the account page stands where the sign-in gate
// and the account screens go (their wiring point).
class RootView final : public QWidget {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*(QWidget* parent)>;

    RootView(RootViewModel& model, ContentFactory makeContent, QWidget* parent = nullptr);

    // The signed-in content, or null while signed out.
    QWidget* content() const { return m_content; }

private:
    void refresh();

    RootViewModel& m_model;
    ContentFactory m_makeContent;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_account = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_content = nullptr;
};

} // namespace penwick
