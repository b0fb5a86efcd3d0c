#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace penwick {

class OnboardingViewModel;

namespace account {
class BusyIndicator;
} // namespace account

// The first-run choice: create an organization, join one through its invitation link, or go on
// in the personal workspace. All behaviour is the model's.
class OnboardingView final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(OnboardingViewModel& model, QWidget* parent = nullptr);

private:
    struct Form {
        QLineEdit* field = nullptr;
        QPushButton* primary = nullptr;
        account::BusyIndicator* spinner = nullptr;
    };
    QWidget* buildOptionCard(const QString& symbol, const QString& title,
                             const QString& description, int option);
    QWidget* buildForm(const QString& symbol, const QString& placeholder, const QString& title,
                       Form& form);
    void refresh();

    OnboardingViewModel& m_model;
    QStackedWidget* m_choice = nullptr;
    Form m_create;
    Form m_join;
    QLabel* m_error = nullptr;
    QPushButton* m_skip = nullptr;
};

} // namespace penwick
