#include "ui/settings/SettingsEmailChange.h"

#include "accounts/AuthService.h"
#include "foundation/Task.h"
#include "kit/DesignTokens.h"
#include "kit/PWButtons.h"
#include "model/UserProfile.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/SettingsViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace penwick {

namespace {

QLabel* text(const QString& value, int size, QFont::Weight weight, const char* color,
             QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setFont(Tokens::font(size, weight));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(QLatin1String(color)));
    label->setPalette(palette);
    return label;
}

QWidget* buttonRow(QWidget* parent) {
    auto* footer = new QWidget(parent);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch(1);
    return footer;
}

} // namespace

ChangeEmailSheet::ChangeEmailSheet(SettingsWindowModel& model) : m_model(model) {
    SettingsViewModel& vm = model.viewModel();
    m_body = new QWidget();
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const auto profile = vm.authService() ? vm.authService()->userProfile() : nullptr;
    m_current = text(
        QStringLiteral("Current email: %1").arg(profile ? profile->email() : QStringLiteral("—")),
        13, QFont::Normal, "#6E6E73", m_body);
    m_current->setObjectName(QStringLiteral("settings_email_current"));
    column->addWidget(m_current);

    m_address = new SettingsTextField(QStringLiteral("New Email Address"),
                                      QStringLiteral("Enter new email address"), m_body);
    m_address->edit()->setObjectName(QStringLiteral("settings_field_newEmail"));
    m_address->edit()->setText(vm.newEmailAddress());
    QObject::connect(m_address->edit(), &QLineEdit::textEdited, m_body,
                     [&model](const QString& t) { model.viewModel().setNewEmailAddress(t); });
    column->addWidget(m_address);

    auto* passwordBox = new QWidget(m_body);
    auto* passwordColumn = new QVBoxLayout(passwordBox);
    passwordColumn->setContentsMargins(0, 0, 0, 0);
    passwordColumn->setSpacing(6);
    passwordColumn->addWidget(
        text(QStringLiteral("Current Password"), 12, QFont::Medium, "#3C3C43", passwordBox));
    m_password = new QLineEdit(passwordBox);
    m_password->setObjectName(QStringLiteral("settings_field_emailPassword"));
    m_password->setAccessibleName(QStringLiteral("Current Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("••••••••"));
    m_password->setFixedHeight(38);
    m_password->setMinimumWidth(400);
    m_password->setFont(Tokens::font(13, QFont::Normal));
    m_password->setText(vm.emailChangePassword());
    QObject::connect(m_password, &QLineEdit::textEdited, m_body,
                     [&model](const QString& t) { model.viewModel().setEmailChangePassword(t); });
    passwordColumn->addWidget(m_password);
    column->addWidget(passwordBox);

    m_errorLine = new QWidget(m_body);
    m_errorLine->setAutoFillBackground(true);
    QPalette errorPalette = m_errorLine->palette();
    errorPalette.setColor(QPalette::Window, QColor(QLatin1String("#FFF0F0")));
    m_errorLine->setPalette(errorPalette);
    auto* errorRow = new QHBoxLayout(m_errorLine);
    errorRow->setContentsMargins(10, 8, 10, 8);
    errorRow->setSpacing(6);
    errorRow->addWidget(text(QStringLiteral("!"), 12, QFont::Bold, "#FF3B30", m_errorLine));
    m_error = text(QString(), 11, QFont::Medium, "#FF3B30", m_errorLine);
    m_error->setObjectName(QStringLiteral("settings_email_error"));
    errorRow->addWidget(m_error, 1);
    column->addWidget(m_errorLine);

    m_footer = buttonRow(nullptr);
    auto* cancel = new PWButton(
        QStringLiteral("Cancel"), PWButtonStyle::secondary, false,
        [&model] { model.viewModel().dismissInnerModals(); }, PWButton::defaultStyle(), m_footer);
    cancel->setIdentifier(QStringLiteral("settings_button_cancel"));
    m_footer->layout()->addWidget(cancel);
    QPointer<QWidget> guard(m_body);
    m_update = new PWButton(
        QStringLiteral("Update Email"), PWButtonStyle::primary, false,
        [&model, guard] {
            if (!guard) {
                return;
            }
            QPointer<SettingsWindowModel> target(&model);
            spawn([target]() -> Task<void> {
                if (target) {
                    co_await target->changeEmail();
                }
            });
        },
        PWButton::defaultStyle(), m_footer);
    m_update->setIdentifier(QStringLiteral("settings_button_updateEmail"));
    m_footer->layout()->addWidget(m_update);
    refresh();
}

QLineEdit* ChangeEmailSheet::firstField() const {
    return m_address->edit();
}

void ChangeEmailSheet::refresh() {
    SettingsViewModel& vm = m_model.viewModel();
    if (m_address->edit()->text() != vm.newEmailAddress()) {
        m_address->edit()->setText(vm.newEmailAddress());
    }
    if (m_password->text() != vm.emailChangePassword()) {
        m_password->setText(vm.emailChangePassword());
    }
    const auto error = vm.emailChangeError();
    m_error->setText(error.value_or(QString()));
    m_errorLine->setVisible(error.has_value());
    m_password->setStyleSheet(
        error ? QStringLiteral("QLineEdit { border: 1.5px solid #FF3B30; border-radius: 8px;"
                               " background: white; color: #1D1D1F; padding: 0 12px; }")
              : QStringLiteral("QLineEdit { border: 1px solid #E5E5EA; border-radius: 8px;"
                               " background: white; color: #1D1D1F; padding: 0 12px; }"));
    if (m_update) {
        m_update->setDisabled(!vm.canChangeEmail());
    }
}

EmailSuccessNotice::EmailSuccessNotice(SettingsWindowModel& model) {
    m_body = new QWidget();
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* band = new QWidget(m_body);
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, QColor(QLatin1String("#ECEDF0")));
    band->setPalette(palette);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(8);
    row->addWidget(text(QStringLiteral("✉"), 12, QFont::Normal, "#5F6A7D", band), 0, Qt::AlignTop);
    auto* notice = text(QStringLiteral("Verification email sent to %1. Your email will update "
                                       "once verified.")
                            .arg(model.viewModel().emailSuccessAddress()),
                        12, QFont::Medium, "#5F6A7D", band);
    notice->setObjectName(QStringLiteral("settings_email_notice"));
    notice->setMinimumWidth(340);
    row->addWidget(notice, 1);
    column->addWidget(band);
    m_footer = buttonRow(nullptr);
    auto* done = new PWButton(
        QStringLiteral("Done"), PWButtonStyle::primary, false,
        [&model] { model.viewModel().dismissInnerModals(); }, PWButton::defaultStyle(), m_footer);
    done->setIdentifier(QStringLiteral("settings_button_done"));
    m_footer->layout()->addWidget(done);
}

} // namespace penwick
