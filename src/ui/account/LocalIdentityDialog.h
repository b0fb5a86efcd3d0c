#pragma once

#include "foundation/Task.h"
#include "platform/cloud/LocalIdentity.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QLineEdit;
class QPushButton;

namespace penwick {

// The embedded backends' stand-in for Google's browser step: the person logged in to this
// computer, or another local identity typed in. Nothing leaves the machine. The app installs
// chooseLocalIdentity() as the chooser of its LocalGoogleSignInClient.
class LocalIdentityDialog final : public QDialog {
    Q_OBJECT
public:
    explicit LocalIdentityDialog(QWidget* parent = nullptr);

    // The identity for what is typed; the subject is derived from the address, so the same
    // address is the same Google account at every sign-in.
    LocalIdentity identity() const;
    static LocalIdentity identityFor(const QString& email, const QString& displayName);
    // The address the dialog proposes for the computer's own account: one that Continue takes.
    static QString proposedAddress(const QString& systemEmail);

private:
    void refresh();

    QLineEdit* m_email;
    QLineEdit* m_name;
    QPushButton* m_continue;
};

// Shows the dialog over `parent` and answers the chosen identity, or nothing when it was
// cancelled or `parent` went meanwhile.
Task<std::optional<LocalIdentity>> chooseLocalIdentity(QPointer<QWidget> parent);

} // namespace penwick
