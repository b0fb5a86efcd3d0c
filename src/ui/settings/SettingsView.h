#pragma once

#include "ui/settings/SettingsViewModel.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace penwick {

class PWControl;
class PWButton;
class PWCloseButton;
class PWElidedLabel;
class PWSettingsProfileRow;
class PWSidebarNavRow;
class SettingsTextField;
class SettingsWriteThrough;

// The settings window: a rounded panel over the main window's content on a dimmed backdrop,
// with the tab list and the profile row on the left and the selected tab's page on the right.
// Dialogs opened from the pages show inside the panel over a lighter backdrop.
//
// The host makes one for each visit, as a child of the widget it covers (it follows that
// widget's size, takes the keyboard focus and keeps Tab inside itself), and deletes it when
// `onDismiss` asks; the visit is reported as closed when it is hidden or deleted. Escape closes
// the open dialog first, then the window.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    SettingsView(SettingsWindowModel::Dependencies dependencies, std::function<void()> onDismiss,
                 QWidget* parent);
    ~SettingsView() override;

    SettingsWindowModel& model() { return *m_model; }
    QWidget* panel() const { return m_panel; }
    // The dialog shown now inside the panel, or null.
    QWidget* innerModal() const { return m_modal; }
    // Makes the picture at `path` the user's avatar, as choosing it in the file panel does.
    void choosePictureFile(const QString& path);
    // Selects `tab` on its root page and, with a `section` ("aiProvider"), scrolls the page to the
    // block named "settings_<tab>_<section>" and gives its first control the focus.
    static inline const QString kAIProviderSection = QStringLiteral("aiProvider");
    void goTo(SettingsTab tab, const QString& section = {});

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildSidebar(QWidget* sidebar);
    QWidget* buildProfilePage();
    QWidget* buildPlaceholderPage(SettingsTab tab);
    QWidget* buildTabPage(SettingsTab tab, const SettingsWindowModel::Dependencies& dependencies);
    void choosePicture();
    void refresh();
    void refreshProfile();
    void refreshModal();
    void layoutPanel();
    void giveFocusBack();
    // The keyboard goes where the next step is: the first control of the page that shows, else
    // that page's row in the sidebar.
    void focusShownPage();
    void revealSection(SettingsTab tab, const QString& section);

    SettingsWindowModel::Dependencies m_dependencies;
    SettingsWindowModel* m_model = nullptr;
    SettingsWriteThrough* m_preferences = nullptr;
    class ShortcutBindingModel* m_helperShortcut = nullptr;
    class SettingsDataPage* m_dataPage = nullptr;
    QWidget* m_panel = nullptr;
    PWCloseButton* m_close = nullptr;
    QLabel* m_title = nullptr;
    PWControl* m_back = nullptr;
    PWControl* m_forward = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::map<SettingsTab, QWidget*> m_pageOf;
    std::map<SettingsTab, PWSidebarNavRow*> m_navRows;
    PWSettingsProfileRow* m_profileRow = nullptr;
    PWElidedLabel* m_nameValue = nullptr;
    PWElidedLabel* m_emailValue = nullptr;
    class ProfileAvatar* m_badge = nullptr;
    QLabel* m_signOutError = nullptr;
    QLabel* m_pictureError = nullptr;
    // The inner modal host and what it shows.
    QWidget* m_modalHost = nullptr;
    QWidget* m_modal = nullptr;
    enum class Dialog {
        none,
        editName,
        changeEmail,
        emailSuccess,
        ruleEditor
    } m_dialog = Dialog::none;
    std::unique_ptr<class ChangeEmailSheet> m_emailSheet;
    class LinkRulesModel* m_linkRules = nullptr;
    QLineEdit* m_ruleName = nullptr;
    SettingsTextField* m_nameField = nullptr;
    QLabel* m_nameError = nullptr;
    PWButton* m_save = nullptr;
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_topLevel; // the main window, whose closing ends the visit
    bool m_visited = false;
};

} // namespace penwick
