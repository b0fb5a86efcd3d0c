#include "ui/account/LocalIdentityDialog.h"

#include "ui/account/AccountWidgets.h"
#include "ui/account/AuthView.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace penwick {

using namespace account;

LocalIdentityDialog::LocalIdentityDialog(QWidget* parent)
    : QDialog(parent), m_email(new QLineEdit(this)), m_name(new QLineEdit(this)),
      m_continue(nullptr) {
    setWindowTitle(QStringLiteral("Sign in with Google"));
    setObjectName(QStringLiteral("localIdentityDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    QLabel* intro = makeLabel(QStringLiteral("Choose the Google account to continue with. This "
                                             "copy of Penwick keeps its accounts on this "
                                             "computer."),
                              13, QFont::Normal, hex("6E6E73"), this);
    intro->setWordWrap(true);
    intro->setAlignment(Qt::AlignLeft);
    layout->addWidget(intro);
    const LocalIdentity system = LocalIdentity::fromSystemAccount();
    m_email->setObjectName(QStringLiteral("localIdentity_email"));
    m_email->setText(proposedAddress(system.email));
    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_name->setObjectName(QStringLiteral("localIdentity_name"));
    m_name->setText(system.displayName);
    m_name->setPlaceholderText(QStringLiteral("Name"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Email"), m_email);
    form->addRow(QStringLiteral("Name"), m_name);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_continue = buttons->addButton(QStringLiteral("Continue"), QDialogButtonBox::AcceptRole);
    m_continue->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_email, &QLineEdit::textChanged, this, &LocalIdentityDialog::refresh);
    refresh();
    m_email->selectAll();
    m_email->setFocus();
    setFixedWidth(420);
}

QString LocalIdentityDialog::proposedAddress(const QString& systemEmail) {
    if (AuthViewModel::isValidEmail(systemEmail))
        return systemEmail;
    // "user@localhost" has no dot in its domain, which the address check refuses; the
    // conventional full name of this computer's own host passes it.
    return systemEmail.section(QLatin1Char('@'), 0, 0) + QStringLiteral("@localhost.localdomain");
}

void LocalIdentityDialog::refresh() {
    m_continue->setEnabled(AuthViewModel::isValidEmail(m_email->text()));
}

LocalIdentity LocalIdentityDialog::identityFor(const QString& email, const QString& displayName) {
    LocalIdentity identity;
    identity.email = email.trimmed().toLower();
    identity.displayName = displayName.trimmed();
    identity.subject = QString::fromLatin1(
        QCryptographicHash::hash(identity.email.toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(21));
    return identity;
}

LocalIdentity LocalIdentityDialog::identity() const {
    return identityFor(m_email->text(), m_name->text());
}

Task<std::optional<LocalIdentity>> chooseLocalIdentity(QPointer<QWidget> parent) {
    const QPointer<LocalIdentityDialog> dialog = new LocalIdentityDialog(parent);
    dialog->setWindowModality(Qt::WindowModal);
    // Read when the user accepts, before anything can take the dialog away.
    auto chosen = std::make_shared<std::optional<LocalIdentity>>();
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [raw = dialog.data(), chosen] { *chosen = raw->identity(); });
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) {
        dialog->deleteLater();
    }
    co_return *chosen;
}

} // namespace penwick
