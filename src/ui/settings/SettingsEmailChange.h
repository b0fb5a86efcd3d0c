#pragma once

#include <QPointer>

class QLabel;
class QLineEdit;
class QWidget;

namespace penwick {

class PWButton;
class SettingsTextField;
class SettingsWindowModel;

// The "Change Email" sheet: the current address, the new address, the current password, the
// error line, and "Cancel" / "Update Email". The fields write through to the view model;
// `refresh` brings the rest up to date with it.
class ChangeEmailSheet final {
public:
    explicit ChangeEmailSheet(SettingsWindowModel& model);
    QWidget* body() const { return m_body; }
    QWidget* footer() const { return m_footer; }
    QLineEdit* firstField() const;
    void refresh();

private:
    SettingsWindowModel& m_model;
    QWidget* m_body;
    QWidget* m_footer;
    QLabel* m_current;
    SettingsTextField* m_address;
    QLineEdit* m_password;
    QWidget* m_errorLine;
    QLabel* m_error;
    QPointer<PWButton> m_update;
};

// The "Email Updated" notice: names the address the verification mail went to, with "Done".
class EmailSuccessNotice final {
public:
    explicit EmailSuccessNotice(SettingsWindowModel& model);
    QWidget* body() const { return m_body; }
    QWidget* footer() const { return m_footer; }

private:
    QWidget* m_body;
    QWidget* m_footer;
};

} // namespace penwick
