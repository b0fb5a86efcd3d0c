#include "ui/settings/SettingsView.h"
#include "kit/FocusScope.h"
#include "kit/KeyboardFocus.h"

#include "accounts/AuthService.h"
#include "foundation/Error.h"
#include "kit/DesignTokens.h"
#include "kit/PWButtons.h"
#include "kit/PWElidedLabel.h"
#include "model/UserProfile.h"
#include "ui/settings/EndpointSettingsModel.h"
#include "ui/settings/GeneralTabPage.h"
#include "ui/settings/LinkRulesModel.h"
#include "ui/settings/LinkRulesViews.h"
#include "ui/settings/ProfilePicture.h"
#include "ui/settings/SettingsAboutPage.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/SettingsDataPage.h"
#include "ui/settings/SettingsEmailChange.h"
#include "ui/settings/SettingsWriteThrough.h"
#include "ui/settings/ShortcutBindingModel.h"
#include "ui/settings/ShortcutsTabPage.h"
#include "ui/settings/ToolsTabPage.h"
#include "ui/shell/PWSidebarView.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace penwick {

namespace {

constexpr int kMaxWidth = 900;
constexpr int kMaxHeight = 640;
constexpr int kMargin = 40;

QColor hex(const char* value) {
    return QColor(QLatin1String(value));
}

QWidget* hairline(QWidget* parent, const char* color) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, hex(color));
    line->setPalette(palette);
    return line;
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QString tabTitle(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::profile:
        return QStringLiteral("Profile");
    case SettingsTab::team:
        return QStringLiteral("Team");
    case SettingsTab::general:
        return QStringLiteral("General");
    case SettingsTab::tools:
        return QStringLiteral("Tools");
    case SettingsTab::shortcuts:
        return QStringLiteral("Shortcuts");
    case SettingsTab::about:
        return QStringLiteral("About");
    }
    return {};
}

QString tabIcon(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::profile:
        return QStringLiteral("Icons/user");
    case SettingsTab::team:
        return QStringLiteral("Icons/users");
    case SettingsTab::general:
        return QStringLiteral("Icons/sliders-horizontal");
    case SettingsTab::tools:
        return QStringLiteral("Icons/lucide-wrench");
    case SettingsTab::shortcuts:
        return QStringLiteral("Icons/lucide-keyboard");
    case SettingsTab::about:
        return QStringLiteral("Icons/lucide-info");
    }
    return {};
}

// The white panel, rounded, with its shadow drawn by the overlay.
class Panel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent*) override {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 16, 16);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
    }
};

// A flat colour fill.
class Fill final : public QWidget {
public:
    Fill(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), m_color);
        painter.fillRect(QRect(width() - 1, 0, 1, height()), hex("#EBEBED"));
    }

private:
    QColor m_color;
};

// The lighter backdrop inside the panel behind a dialog; a click on it closes the dialog.
class InnerBackdrop final : public QWidget {
public:
    InnerBackdrop(std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), m_onClick(std::move(onClick)) {
        setObjectName(QStringLiteral("settings_inner_modal_backdrop"));
        setAccessibleName(QStringLiteral("Dismiss"));
        setAccessibleDescription(QStringLiteral("Dismisses this dialog"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 64));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) &&
            childAt(event->position().toPoint()) == nullptr) {
            m_onClick();
        }
    }

private:
    std::function<void()> m_onClick;
};

// The header's back or forward control: a chevron on a small outlined tile.
class HeaderArrow final : public PWControl {
public:
    HeaderArrow(bool forward, const QString& label, std::function<void()> action, QWidget* parent)
        : PWControl(parent), m_forward(forward), m_label(label), m_action(std::move(action)) {
        setAccessibleRole(QAccessible::Button);
        setFixedSize(26, 26);
        setToolTip(label);
    }
    // A disabled arrow says so to assistive technologies; its tooltip stays the same.
    QString accessibleText() const override {
        return isEnabled() ? m_label : m_label + QStringLiteral(", unavailable");
    }

protected:
    void onActivated() override { m_action(); }
    qreal focusRingRadius() const override { return 6; }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.4);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(tile, hasState(State::Hovered) ? hex("#F0F0F2") : QColor(Qt::white));
        painter.setPen(QPen(hex("#DDDDE1"), 1));
        painter.drawPath(tile);
        QPen pen(hex("#3C3C43"), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        const qreal d = m_forward ? 2.25 : -2.25;
        painter.drawPolyline(QPolygonF{QPointF(c.x() - d, c.y() - 4.5), QPointF(c.x() + d, c.y()),
                                       QPointF(c.x() - d, c.y() + 4.5)});
        painter.setOpacity(1.0);
        paintFocusRing(painter);
    }

private:
    bool m_forward;
    QString m_label;
    std::function<void()> m_action;
};

} // namespace

SettingsView::SettingsView(SettingsWindowModel::Dependencies dependencies,
                           std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settings_view"));
    setAccessibleName(QStringLiteral("Settings"));
    setFocusPolicy(Qt::StrongFocus);
    m_dependencies = dependencies;
    m_model = new SettingsWindowModel(dependencies, std::move(onDismiss), std::nullopt, this);
    if (dependencies.hotkeyStore) {
        m_helperShortcut =
            new ShortcutBindingModel(PWHotkeyAction::toggleHelperWick,
                                     {dependencies.hotkeyStore, dependencies.hotkeyManager,
                                      dependencies.hotkeyGrabber, dependencies.defaults},
                                     this);
    }
    if (dependencies.defaults) {
        m_preferences =
            new SettingsWriteThrough(*dependencies.defaults, dependencies.settings, this);
        if (dependencies.scheduler) {
            m_linkRules = new LinkRulesModel({dependencies.defaults,
                                              dependencies.scheduler,
                                              &m_model->viewModel(),
                                              m_preferences,
                                              {}},
                                             this);
        }
    }

    m_panel = new Panel(this);
    m_panel->setObjectName(QStringLiteral("settings_panel"));
    auto* row = new QHBoxLayout(m_panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* sidebar = new Fill(hex("#F7F7F9"), m_panel);
    sidebar->setFixedWidth(180);
    buildSidebar(sidebar);
    row->addWidget(sidebar);

    auto* content = new QWidget(m_panel);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(content);
    header->setFixedHeight(52);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 0, 20, 0);
    headerRow->setSpacing(6);
    m_back = new HeaderArrow(
        false, QStringLiteral("Back"), [this] { m_model->goBack(); }, header);
    m_back->setIdentifier(QStringLiteral("settings_button_back"));
    m_forward = new HeaderArrow(
        true, QStringLiteral("Forward"), [this] { m_model->goForward(); }, header);
    m_forward->setIdentifier(QStringLiteral("settings_button_forward"));
    headerRow->addWidget(m_back);
    headerRow->addWidget(m_forward);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("settings_header_title"));
    m_title->setFont(Tokens::font(15, QFont::DemiBold));
    headerRow->addSpacing(8);
    headerRow->addWidget(m_title, 1);
    column->addWidget(header);
    column->addWidget(hairline(content, "#E5E5EA"));
    m_pages = new QStackedWidget(content);
    column->addWidget(m_pages, 1);
    row->addWidget(content, 1);

    for (SettingsTab tab : {SettingsTab::profile, SettingsTab::general, SettingsTab::tools,
                            SettingsTab::shortcuts, SettingsTab::about}) {
        QWidget* page =
            tab == SettingsTab::profile ? buildProfilePage() : buildTabPage(tab, dependencies);
        auto* scroll = new QScrollArea(m_pages);
        // Not a stop of its own: Tab goes to the page's controls, which it scrolls into view.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(true);
        QPalette white = scroll->viewport()->palette();
        white.setColor(QPalette::Window, Qt::white);
        scroll->viewport()->setPalette(white);
        page->setAutoFillBackground(true);
        page->setPalette(white);
        scroll->setWidget(page);
        m_pages->addWidget(scroll);
        m_pageOf[tab] = scroll;
    }

    // General's Data & Storage page, shown while it tops the General tab's stack.
    m_dataPage =
        new SettingsDataPage(m_dependencies.resetAllData,
                             m_dependencies.templateImporter ? m_dependencies.templateImporter()
                                                             : ImportDropZoneState::Importer(),
                             m_dependencies.scheduler);
    m_dataPage->setAutoFillBackground(true);
    QPalette dataPalette = m_dataPage->palette();
    dataPalette.setColor(QPalette::Window, Qt::white);
    m_dataPage->setPalette(dataPalette);
    m_pages->addWidget(m_dataPage);

    m_modalHost = new InnerBackdrop([this] { m_model->backdropClicked(); }, m_panel);
    m_modalHost->hide();

    // Over the panel and its dialogs, so it closes the window even while a dialog is open.
    m_close = new PWCloseButton([this] { m_model->closeClicked(); }, QStringLiteral("Close"),
                                Qt::white, hex("#3C3C43"), PWCloseButton::defaultStyle(), this);
    m_close->setIdentifier(QStringLiteral("settings_button_close"));
    m_close->setAccessibleDescription(QStringLiteral("Closes settings"));

    connect(m_model, &SettingsWindowModel::changed, this, &SettingsView::refresh);
    if (AuthService* auth = dependencies.authService) {
        connect(auth, &AuthService::userProfileChanged, this, &SettingsView::refreshProfile);
    }
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    refreshProfile();
    refresh();
}

SettingsView::~SettingsView() {
    if (parentWidget()) {
        parentWidget()->removeEventFilter(this);
    }
    if (m_topLevel) {
        m_topLevel->removeEventFilter(this);
    }
    m_model->disappeared();
    giveFocusBack();
}

void SettingsView::buildSidebar(QWidget* sidebar) {
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = new QLabel(QStringLiteral("Settings"), sidebar);
    heading->setFont(Tokens::font(13, QFont::DemiBold));
    heading->setContentsMargins(52, 0, 14, 0);
    heading->setFixedHeight(52);
    column->addWidget(heading);
    column->addWidget(hairline(sidebar, "#E5E5EA"));
    auto* list = new QVBoxLayout();
    list->setContentsMargins(14, 16, 14, 0);
    list->setSpacing(4);
    for (SettingsTab tab :
         {SettingsTab::general, SettingsTab::tools, SettingsTab::shortcuts, SettingsTab::about}) {
        auto* row =
            new PWSidebarNavRow(tabIcon(tab), tabTitle(tab),
                                QStringLiteral("settings_nav_") + settingsTabName(tab), sidebar);
        connect(row, &PWControl::activated, this, [this, tab] { m_model->selectTab(tab); });
        list->addWidget(row);
        m_navRows[tab] = row;
    }
    column->addLayout(list);
    column->addStretch(1);
    m_profileRow = new PWSettingsProfileRow(sidebar);
    connect(m_profileRow, &PWControl::activated, this,
            [this] { m_model->selectTab(SettingsTab::profile); });
    auto* foot = new QHBoxLayout();
    foot->setContentsMargins(14, 10, 14, 10);
    foot->addWidget(m_profileRow);
    column->addLayout(foot);
}

namespace {
constexpr int kProfileValueWidth = 300;
} // namespace

QWidget* SettingsView::buildProfilePage() {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("settings_page_profile"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(40, 16, 40, 32);
    column->setSpacing(32);

    auto* profile = new SettingsSection(page);
    m_nameValue = new PWElidedLabel();
    m_nameValue->setObjectName(QStringLiteral("settings_profile_name"));
    // A long name or address gives way before the row's title and its explanation do.
    m_nameValue->setMaximumWidth(kProfileValueWidth);
    auto* name = new SettingsRow(
        QStringLiteral("Name"), QStringLiteral("How you appear in shared workspaces and invites."),
        makeValueWithChevron(m_nameValue), [this] { m_model->viewModel().openEditNameModal(); });
    name->setIdentifier(QStringLiteral("settings_row_Name"));
    profile->addRow(name);
    m_emailValue = new PWElidedLabel();
    m_emailValue->setObjectName(QStringLiteral("settings_profile_email"));
    m_emailValue->setMaximumWidth(kProfileValueWidth);
    m_emailValue->setFont(Tokens::font(13, QFont::Medium));
    setTextColor(m_emailValue, hex("#6E6E73"));
    // Only an account that signs in with a password can change its address here.
    auto* email =
        new SettingsRow(QStringLiteral("Email"),
                        QStringLiteral("The address tied to this account."), m_emailValue, [this] {
                            AuthService* auth = m_model->viewModel().authService();
                            if (auth && auth->hasPasswordProvider()) {
                                m_model->viewModel().presentChangeEmail();
                            }
                        });
    email->setIdentifier(QStringLiteral("settings_row_Email"));
    profile->addRow(email);
    m_badge = new ProfileAvatar(28);
    auto* badgeBox = new QWidget();
    auto* badgeRow = new QHBoxLayout(badgeBox);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->addWidget(makeValueWithChevron(nullptr));
    badgeRow->insertWidget(0, m_badge);
    auto* picture = new SettingsRow(QStringLiteral("Profile Picture"),
                                    QStringLiteral("Your avatar across Penwick."), badgeBox,
                                    [this] { choosePicture(); });
    picture->setIdentifier(QStringLiteral("settings_row_profilePicture"));
    profile->addRow(picture);
    column->addWidget(profile);
    m_pictureError = new QLabel(page);
    m_pictureError->setObjectName(QStringLiteral("settings_picture_error"));
    m_pictureError->setWordWrap(true);
    setTextColor(m_pictureError, hex("#FF3B30"));
    m_pictureError->hide();
    column->addWidget(m_pictureError);

    auto* signOutSection = new SettingsSection(page);
    auto* icon = new QLabel(QStringLiteral("⇥"));
    icon->setFont(Tokens::font(13, QFont::Medium));
    setTextColor(icon, hex("#FF3B30"));
    auto* signOut = new SettingsRow(QStringLiteral("Sign Out"),
                                    QStringLiteral("Sign out of your account on this computer."),
                                    icon, [this] { m_model->signOut(); });
    signOut->setTitleColor(hex("#FF3B30"));
    signOut->setIdentifier(QStringLiteral("settings_button_signOut"));
    signOutSection->addRow(signOut);
    column->addWidget(signOutSection);
    m_signOutError = new QLabel(page);
    m_signOutError->setObjectName(QStringLiteral("settings_signOut_error"));
    m_signOutError->setWordWrap(true);
    setTextColor(m_signOutError, hex("#FF3B30"));
    m_signOutError->hide();
    column->addWidget(m_signOutError);
    column->addStretch(1);
    return page;
}

void SettingsView::choosePicture() {
    AuthService* auth = m_model->viewModel().authService();
    if (!auth || !auth->currentUser()) {
        return;
    }
    QFileDialog dialog(this, QStringLiteral("Choose a Profile Picture"));
    dialog.setObjectName(QStringLiteral("settings_avatar_picker"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.heic)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QPointer<SettingsView> self(this);
    if (dialog.exec() != QDialog::Accepted || !self || dialog.selectedFiles().isEmpty()) {
        return;
    }
    choosePictureFile(dialog.selectedFiles().constFirst());
}

void SettingsView::choosePictureFile(const QString& path) {
    AuthService* auth = m_model->viewModel().authService();
    if (!auth || !auth->currentUser()) {
        return;
    }
    try {
        const QString stored =
            storeProfilePicture(path, profilePictureFolder(), auth->currentUser()->uid());
        auth->updateAvatarURL(stored);
        m_pictureError->hide();
    } catch (const Error& error) {
        m_pictureError->setText(error.userMessage());
        m_pictureError->show();
    } catch (const std::exception&) {
        m_pictureError->setText(QStringLiteral("Your picture could not be saved."));
        m_pictureError->show();
    }
}

void SettingsView::goTo(SettingsTab tab, const QString& section) {
    m_model->selectTab(tab);
    if (section.isEmpty())
        return;
    // Once the window that was just asked for is laid out, as a fresh one is only on the next
    // turn.
    const QPointer<SettingsView> self(this);
    QTimer::singleShot(0, this, [self, tab, section] {
        if (self)
            self->revealSection(tab, section);
    });
}

void SettingsView::revealSection(SettingsTab tab, const QString& section) {
    if (m_model->selectedTab() != tab)
        return;
    const auto page = m_pageOf.find(tab);
    auto* scroll = page == m_pageOf.end() ? nullptr : qobject_cast<QScrollArea*>(page->second);
    QWidget* block = scroll ? scroll->widget()->findChild<QWidget*>(QStringLiteral("settings_") +
                                                                    settingsTabName(tab) +
                                                                    QLatin1Char('_') + section)
                            : nullptr;
    if (!block)
        return;
    std::vector<QWidget*> chain;
    for (QWidget* w = block; w && w != this; w = w->parentWidget())
        chain.push_back(w);
    for (auto w = chain.rbegin(); w != chain.rend(); ++w)
        if ((*w)->layout())
            (*w)->layout()->activate();
    scroll->verticalScrollBar()->setValue(block->mapTo(scroll->widget(), QPoint()).y() - 16);
    for (QWidget* control : block->findChildren<QWidget*>()) {
        if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(block) &&
            control->isEnabled()) {
            control->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

QWidget* SettingsView::buildTabPage(SettingsTab tab,
                                    const SettingsWindowModel::Dependencies& dependencies) {
    if (m_preferences && tab == SettingsTab::general) {
        return new GeneralTabPage({&m_model->viewModel(),
                                   m_preferences,
                                   dependencies.settings,
                                   {},
                                   m_helperShortcut,
                                   dependencies.permissions});
    }
    if (m_preferences && tab == SettingsTab::tools) {
        EndpointSettingsModel* ai = nullptr;
        EndpointSettingsModel* speech = nullptr;
        if (dependencies.scheduler) {
            const EndpointSettingsModel::Dependencies services{dependencies.defaults,
                                                               dependencies.keychain,
                                                               dependencies.scheduler,
                                                               dependencies.applyAIProvider,
                                                               nullptr,
                                                               dependencies.processEnvironment};
            ai = new EndpointSettingsModel(EndpointSettingsModel::aiProvider(), services, this);
            speech =
                new EndpointSettingsModel(EndpointSettingsModel::speechToText(), services, this);
        }
        std::function<QWidget*()> rules;
        if (m_linkRules) {
            rules = [this] { return new LinkRulesBlock(*m_linkRules); };
        }
        return new ToolsTabPage({&m_model->viewModel(), m_preferences, ai, speech, rules});
    }
    if (tab == SettingsTab::shortcuts) {
        return new ShortcutsTabPage(m_helperShortcut, dependencies.hotkeyManager,
                                    dependencies.scheduler);
    }
    return buildPlaceholderPage(tab);
}

QWidget* SettingsView::buildPlaceholderPage(SettingsTab tab) {
    if (tab == SettingsTab::about) {
        return new SettingsAboutPage({m_dependencies.updater,
                                      m_dependencies.settings,
                                      SettingsAboutPage::configuredWebHost(),
                                      {}});
    }
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("settings_page_") + settingsTabName(tab));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(40, 24, 40, 32);
    auto* title = new QLabel(tabTitle(tab), page);
    title->setFont(Tokens::font(17, QFont::DemiBold));
    column->addWidget(title);
    if (tab == SettingsTab::general) {
        auto* data = new SettingsRow(
            QStringLiteral("Data & Storage"), QStringLiteral("Export, import and reset."),
            makeValueWithChevron(nullptr),
            [this] { m_model->viewModel().navigateGeneral(GeneralRoute::data); });
        data->setIdentifier(QStringLiteral("settings_general_card_data"));
        column->addWidget(data);
    }
    column->addStretch(1);
    return page;
}

void SettingsView::refreshProfile() {
    AuthService* auth = m_model->viewModel().authService();
    const auto profile = auth ? auth->userProfile() : nullptr;
    const std::optional<QString> name =
        profile ? std::optional(profile->displayName()) : std::nullopt;
    const QString picture = profile ? profile->avatarURL().value_or(QString()) : QString();
    m_profileRow->setDisplayName(name, picture);
    m_nameValue->setText(name.value_or(QStringLiteral("User")));
    m_emailValue->setText(profile ? profile->email() : QStringLiteral("—"));
    m_badge->setProfile(profile ? name : std::nullopt, picture);
}

void SettingsView::refresh() {
    const SettingsTab tab = m_model->selectedTab();
    for (auto& [rowTab, row] : m_navRows) {
        row->setActive(rowTab == tab);
    }
    m_profileRow->setActive(tab == SettingsTab::profile);
    SettingsViewModel& vm = m_model->viewModel();
    if (tab == SettingsTab::general && !vm.generalStack().empty() &&
        vm.generalStack().back() == GeneralRoute::data) {
        m_pages->setCurrentWidget(m_dataPage);
    } else if (auto found = m_pageOf.find(tab); found != m_pageOf.end()) {
        m_pages->setCurrentWidget(found->second);
    }
    m_title->setText(m_model->pageTitle());
    m_back->setEnabled(vm.canGoBack(tab));
    m_forward->setEnabled(vm.canGoForward(tab));
    const auto error = m_model->signOutError();
    m_signOutError->setText(error.value_or(QString()));
    m_signOutError->setVisible(error.has_value());
    refreshModal();
}

void SettingsView::refreshModal() {
    SettingsViewModel& vm = m_model->viewModel();
    Dialog wanted = vm.showEditNameModal()       ? Dialog::editName
                    : vm.showChangeEmailModal()  ? Dialog::changeEmail
                    : vm.showEmailSuccessModal() ? Dialog::emailSuccess
                                                 : Dialog::none;
    if (wanted == Dialog::none && vm.showRuleEditorModal() && m_linkRules) {
        wanted = Dialog::ruleEditor;
    }
    if (wanted != m_dialog) {
        if (m_modal) {
            m_modal->hide();
            m_modal->deleteLater();
            m_modal = nullptr;
            m_nameField = nullptr;
            m_ruleName = nullptr;
            m_nameError = nullptr;
            m_save = nullptr;
            m_emailSheet.reset();
        }
        m_dialog = wanted;
        if (wanted == Dialog::ruleEditor) {
            auto* editor = new RuleEditorView(*m_linkRules);
            m_modal = new PWSettingsModal(
                editor->title(), [this] { m_model->viewModel().dismissInnerModals(); },
                editor->content(), editor->footer(), m_modalHost);
            editor->setParent(m_modal);
            m_ruleName = editor->nameField();
        }
        if (wanted == Dialog::editName) {
            auto* body = new QWidget();
            auto* bodyColumn = new QVBoxLayout(body);
            bodyColumn->setContentsMargins(0, 0, 0, 0);
            m_nameField = new SettingsTextField(QStringLiteral("Name"),
                                                QStringLiteral("Enter your name"), body);
            m_nameField->edit()->setObjectName(QStringLiteral("settings_field_name"));
            m_nameField->edit()->setText(vm.editedName());
            connect(m_nameField->edit(), &QLineEdit::textEdited, this,
                    [this](const QString& text) { m_model->viewModel().setEditedName(text); });
            bodyColumn->addWidget(m_nameField);
            m_nameError = new QLabel(body);
            m_nameError->setObjectName(QStringLiteral("settings_name_error"));
            m_nameError->setWordWrap(true);
            setTextColor(m_nameError, hex("#FF3B30"));
            bodyColumn->addWidget(m_nameError);
            auto* footer = new QWidget();
            auto* buttons = new QHBoxLayout(footer);
            buttons->setContentsMargins(0, 0, 0, 0);
            buttons->setSpacing(10);
            buttons->addStretch(1);
            auto* cancel = new PWButton(
                QStringLiteral("Cancel"), PWButtonStyle::secondary, false,
                [this] { m_model->viewModel().dismissInnerModals(); }, PWButton::defaultStyle(),
                footer);
            cancel->setIdentifier(QStringLiteral("settings_button_cancel"));
            buttons->addWidget(cancel);
            m_save = new PWButton(
                QStringLiteral("Save"), PWButtonStyle::primary, false,
                [this] {
                    QPointer<SettingsView> self(this);
                    spawn([self]() -> Task<void> {
                        if (self)
                            co_await self->m_model->saveName();
                    });
                },
                PWButton::defaultStyle(), footer);
            m_save->setIdentifier(QStringLiteral("settings_button_save"));
            buttons->addWidget(m_save);
            m_modal = new PWSettingsModal(
                QStringLiteral("Edit Name"), [this] { m_model->viewModel().dismissInnerModals(); },
                body, footer, m_modalHost);
        } else if (wanted == Dialog::changeEmail) {
            m_emailSheet = std::make_unique<ChangeEmailSheet>(*m_model);
            m_modal = new PWSettingsModal(
                QStringLiteral("Change Email"),
                [this] { m_model->viewModel().dismissInnerModals(); }, m_emailSheet->body(),
                m_emailSheet->footer(), m_modalHost);
            m_modal->setObjectName(QStringLiteral("settings_modal_changeEmail"));
        } else if (wanted == Dialog::emailSuccess) {
            EmailSuccessNotice notice(*m_model);
            m_modal = new PWSettingsModal(
                QStringLiteral("Email Updated"),
                [this] { m_model->viewModel().dismissInnerModals(); }, notice.body(),
                notice.footer(), m_modalHost);
            m_modal->setObjectName(QStringLiteral("settings_modal_emailUpdated"));
        }
        if (m_modal) {
            // The card grows and shrinks with its rows and its error lines.
            connect(static_cast<PWSettingsModal*>(m_modal), &PWSettingsModal::contentResized, this,
                    &SettingsView::layoutPanel);
        }
    }
    if (m_emailSheet) {
        m_emailSheet->refresh();
    }
    if (m_dialog == Dialog::editName) {
        m_save->setDisabled(!vm.canSaveName());
        const auto error = vm.nameError();
        m_nameError->setText(error.value_or(QString()));
        m_nameError->setVisible(error.has_value());
    }
    const bool hosting = m_modal != nullptr;
    if (hosting != m_modalHost->isVisible()) {
        m_modalHost->setVisible(hosting);
    }
    layoutPanel();
    if (hosting) {
        m_modal->show();
        m_modalHost->raise();
        m_close->raise();
        if (m_nameField && !m_nameField->edit()->hasFocus()) {
            m_nameField->edit()->setFocus(Qt::OtherFocusReason);
        } else if (QWidget* focused = QApplication::focusWidget();
                   m_emailSheet && (!focused || !m_modal->isAncestorOf(focused))) {
            m_emailSheet->firstField()->setFocus(Qt::OtherFocusReason);
        }
        if (m_ruleName && !m_modal->isAncestorOf(QApplication::focusWidget())) {
            m_ruleName->setFocus(Qt::OtherFocusReason);
        }
    } else if (QWidget* focused = QApplication::focusWidget();
               isVisible() && (!focused || (focused != this && !isAncestorOf(focused)))) {
        focusShownPage();
    }
}

void SettingsView::focusShownPage() {
    if (QWidget* page = m_pages->currentWidget()) {
        const QList<QWidget*> stops = KeyboardFocus::tabStops(*page);
        if (!stops.isEmpty()) {
            stops.constFirst()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    const auto row = m_navRows.find(m_model->selectedTab());
    if (row != m_navRows.end() && row->second && row->second->isVisible()) {
        row->second->setFocus(Qt::OtherFocusReason);
        return;
    }
    setFocus(Qt::OtherFocusReason);
}

void SettingsView::layoutPanel() {
    const int w = std::max(0, std::min(kMaxWidth, width() - 2 * kMargin));
    const int h = std::max(0, std::min(kMaxHeight, height() - 2 * kMargin));
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    const QSize closeSize = m_close->sizeHint();
    m_close->setGeometry(m_panel->x() + 14, m_panel->y() + 13, closeSize.width(),
                         closeSize.height());
    m_close->raise();
    m_modalHost->setGeometry(m_panel->rect());
    if (m_modal) {
        m_modal->adjustSize();
        const QSize size = m_modal->sizeHint().expandedTo(QSize(440, 0));
        m_modal->setGeometry((w - 440) / 2, std::max(0, (h - size.height()) / 2), 440,
                             size.height());
    }
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_visited) {
        return;
    }
    m_visited = true;
    if (QWidget* top = window(); top != this && top != parentWidget()) {
        m_topLevel = top;
        top->installEventFilter(this);
    }
    raise();
    QWidget* focused = QApplication::focusWidget();
    if (focused && !isAncestorOf(focused) && focused != this) {
        m_previousFocus = focused;
    }
    focusShownPage();
    m_model->appeared();
}

void SettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only a hide of the window itself ends the visit, not the main window being minimised.
    if (isHidden()) {
        m_model->disappeared();
        giveFocusBack();
    }
}

void SettingsView::giveFocusBack() {
    if (m_previousFocus) {
        m_previousFocus->setFocus(Qt::OtherFocusReason);
        m_previousFocus.clear();
    }
}

void SettingsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 77));
    // The panel's soft shadow.
    for (int i = 1; i <= 8; ++i) {
        QPainterPath shade;
        shade.addRoundedRect(QRectF(m_panel->geometry()).adjusted(-i, -i + 5, i, i + 5), 16 + i,
                             16 + i);
        painter.fillPath(shade, QColor(0, 0, 0, 6));
    }
}

void SettingsView::resizeEvent(QResizeEvent*) {
    layoutPanel();
}

void SettingsView::mouseReleaseEvent(QMouseEvent* event) {
    // A click on the backdrop, outside the panel.
    if (event->button() == Qt::LeftButton &&
        !m_panel->geometry().contains(event->position().toPoint())) {
        m_model->backdropClicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SettingsView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Always handled, so Escape never reaches the window behind.
        event->accept();
        m_model->escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    // The main window's own close button stays usable: closing the window ends the visit as
    // the settings' close button does, so the visit is reported, not left open behind it.
    if (watched == m_topLevel && event->type() == QEvent::Close && isVisible()) {
        m_model->closeClicked();
    }
    return QWidget::eventFilter(watched, event);
}

bool SettingsView::focusNextPrevChild(bool next) {
    // Tab cycles inside the window only; while a dialog is open, inside the dialog and the
    // close button.
    QWidget* scope = m_modal ? m_modal : this;
    return cycleFocusWithin(
        *this, next, [&](const QWidget& w) { return scope->isAncestorOf(&w) || &w == m_close; });
}

} // namespace penwick
