#include "ui/helper/HelperToolsHost.h"

#include "ai/AIService.h"
#include "helper/HelperWickViewModel.h"
#include "kit/PWSearchField.h"
#include "ui/helper/HelperToolFrame.h"
#include "ui/helper/HelperToolWidgets.h"
#include "ui/helper/HelperToolsGrid.h"
#include "ui/helper/SaveAsTemplateForm.h"
#include "ui/helper/TranslateScreen.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace penwick {

namespace {

// The screen of the polish tool, which is not offered yet.
QWidget* makePolishPlaceholder(QWidget* parent) {
    auto* placeholder = new QWidget(parent);
    placeholder->setObjectName(helperWickId(u"state.polish-coming-soon"));
    placeholder->setAccessibleName(QStringLiteral("Polish is coming soon"));
    placeholder->setAccessibleDescription(
        QStringLiteral("This tool is not yet available. Press Escape to go back."));
    auto* layout = new QVBoxLayout(placeholder);
    layout->setContentsMargins(48, 28, 48, 28);
    layout->setSpacing(10);
    layout->addWidget(new HelperIconView(QStringLiteral("Icons/lucide-sparkles"),
                                         QColor(0x7C, 0x3A, 0xED), {28, 28}, placeholder),
                      0, Qt::AlignHCenter);
    layout->addWidget(helperLabel(QStringLiteral("Polish is coming soon"), 14, QFont::DemiBold,
                                  QStringLiteral("1A1A1A"), placeholder),
                      0, Qt::AlignHCenter);
    QLabel* detail = helperLabel(
        QStringLiteral(
            "AI-powered cleanup of your selection. Use Translate or Save as Template for now."),
        12, QFont::Normal, QStringLiteral("6E6E73"), placeholder);
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignCenter);
    // Wrapped inside the 48-point margins of the 680-point panel, never cut.
    detail->setFixedWidth(680 - 2 * 48);
    layout->addWidget(detail);
    return placeholder;
}

} // namespace

HelperToolsHost::HelperToolsHost(HelperWickSearchController& controller, Scheduler& scheduler,
                                 CursorPosition cursor, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_model(controller.viewModel()),
      m_scheduler(scheduler) {
    setObjectName(QStringLiteral("helper_tools"));
    // Takes the keys on a screen without a field of its own (fix grammar, polish).
    setFocusPolicy(Qt::StrongFocus);
    if (!cursor)
        cursor = [] { return QPointF(QCursor::pos()); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_grid = new HelperToolsGrid(controller, scheduler, cursor, this);
    layout->addWidget(m_grid);

    const auto callbacks = [this] { return m_controller.callbacks(); };
    m_fixGrammar = new FixGrammarScreen(m_model, this);
    m_fixGrammar->onBack = [this] { m_model.deactivateTool(); };
    m_fixGrammar->onRetry = [this, callbacks] {
        if (FixGrammarState* state = m_model.fixGrammarState())
            state->setProcessing();
        if (auto request = callbacks().onFixGrammarRequested)
            request();
    };
    m_fixGrammar->onDismiss = [callbacks] {
        if (auto dismiss = callbacks().onDismiss)
            dismiss();
    };
    m_fixGrammar->refresh();
    layout->addWidget(m_fixGrammar);

    m_translate = new TranslateScreen(m_model, cursor, this);
    m_translate->onSelectLanguage = [callbacks](const TranslationLanguage& language) {
        if (auto selected = callbacks().onTranslateLanguageSelected)
            selected(language);
    };
    m_translate->onRetry = [this] { m_model.activateTranslate(); };
    m_translate->onDismiss = [callbacks] {
        if (auto dismiss = callbacks().onDismiss)
            dismiss();
    };
    m_translate->refresh();
    routeKeys(m_translate->searchField()->lineEdit());
    layout->addWidget(m_translate);

    m_saveForm = new SaveAsTemplateForm(m_model, this);
    m_saveForm->onBack = [this] { m_model.deactivateTool(); };
    m_saveForm->onDismiss = [callbacks] {
        if (auto dismiss = callbacks().onDismiss)
            dismiss();
    };
    routeKeys(m_saveForm->nameField());
    routeKeys(m_saveForm->snippetField());
    layout->addWidget(m_saveForm);

    m_polish = makePolishPlaceholder(this);
    layout->addWidget(m_polish);

    auto queue = [this] { queueUpdate(); };
    // The screen follows the tool at once: keys that came in the same batch as the Return that
    // chose it are handled before anything queued, and must find the tool's field.
    m_notifiers.push_back(m_model.bindableActiveTool().addNotifier([this] { updateScreen(); }));
    m_notifiers.push_back(m_model.bindableCapturedText().addNotifier(queue));
    connect(&m_model, &HelperWickViewModel::fixGrammarStateChanged, this, [this] {
        m_fixGrammar->refresh();
        queueUpdate();
    });
    connect(&m_model, &HelperWickViewModel::draftReplyStateChanged, this, queue);
    connect(&m_model, &HelperWickViewModel::saveTemplateStateChanged, this, queue);
    updateScreen();
}

HelperToolsHost::~HelperToolsHost() = default;

void HelperToolsHost::setDraftReplyScreenFactory(ScreenFactory factory) {
    m_draftReplyFactory = std::move(factory);
}

QWidget* HelperToolsHost::shownScreen() const {
    for (QWidget* screen : {static_cast<QWidget*>(m_grid), static_cast<QWidget*>(m_fixGrammar),
                            static_cast<QWidget*>(m_translate), static_cast<QWidget*>(m_saveForm),
                            m_polish, m_draftReply.data()})
        if (screen && !screen->isHidden())
            return screen;
    return nullptr;
}

std::optional<HelperWickSearchController::Key>
HelperToolsHost::navigationKey(const QKeyEvent& event) {
    using Key = HelperWickSearchController::Key;
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_Left:
        return Key::left;
    case Qt::Key_Right:
        return Key::right;
    case Qt::Key_Up:
        return Key::up;
    case Qt::Key_Down:
        return Key::down;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::enter;
    case Qt::Key_Escape:
        return Key::escape;
    default:
        return std::nullopt;
    }
}

void HelperToolsHost::routeKeys(QWidget* field) {
    field->installEventFilter(this);
}

bool HelperToolsHost::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (const auto key = navigationKey(*static_cast<QKeyEvent*>(event)))
            return m_controller.handleKey(*key);
    }
    // A field's own shortcuts must not take Escape or Return before the key map does.
    if (event->type() == QEvent::ShortcutOverride) {
        if (navigationKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HelperToolsHost::keyPressEvent(QKeyEvent* event) {
    if (const auto key = navigationKey(*event)) {
        m_controller.handleKey(*key);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelperToolsHost::queueUpdate() {
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    QTimer::singleShot(0, this, [this] { settle(); });
}

void HelperToolsHost::settle() {
    if (std::exchange(m_updateQueued, false))
        updateScreen();
}

void HelperToolsHost::updateScreen() {
    // The consent screen gives way to the tool once consent is given, and the set-up card once
    // a provider is set up.
    if (AIService* ai = m_model.aiService()) {
        connect(ai, &AIService::hasAcceptedAIConsentChanged, this, &HelperToolsHost::queueUpdate,
                Qt::UniqueConnection);
        connect(ai, &AIService::templateModelChanged, this, &HelperToolsHost::queueUpdate,
                Qt::UniqueConnection);
    }
    const HelperWickContent content = m_controller.content();
    if (content == HelperWickContent::draftReply && !m_draftReply && m_draftReplyFactory) {
        m_draftReply = m_draftReplyFactory(m_controller, this);
        if (m_draftReply)
            static_cast<QVBoxLayout*>(layout())->addWidget(m_draftReply);
    } else if (content != HelperWickContent::draftReply && m_draftReply) {
        // A fresh reply screen for every opening of the tool.
        m_draftReply->deleteLater();
        m_draftReply = nullptr;
    }
    m_grid->setVisible(content == HelperWickContent::toolsGrid);
    m_fixGrammar->setVisible(content == HelperWickContent::fixGrammar);
    m_translate->setVisible(content == HelperWickContent::translate);
    m_saveForm->setVisible(content == HelperWickContent::saveAsTemplate);
    m_polish->setVisible(content == HelperWickContent::polish);
    if (m_draftReply)
        m_draftReply->setVisible(content == HelperWickContent::draftReply);
    if (content == HelperWickContent::fixGrammar)
        m_fixGrammar->refresh();
    if (content == HelperWickContent::translate)
        m_translate->refresh();
    if (content == HelperWickContent::saveAsTemplate)
        m_saveForm->refresh();

    const std::optional<HelperWickContent> previous = std::exchange(m_shown, content);
    if (previous == content)
        return;
    // The reply tool's screen, when the search view hosts it, takes its keys itself.
    const bool toolScreen =
        content == HelperWickContent::fixGrammar || content == HelperWickContent::polish ||
        (content == HelperWickContent::draftReply && m_draftReply) ||
        content == HelperWickContent::translate || content == HelperWickContent::saveAsTemplate;
    // The panel's search field is hidden while a tool is open: the keys come here until the
    // screen's own field takes the focus. Back on the grid the search field has them again.
    QTimer::singleShot(0, this, [this, toolScreen] {
        if (!window()->isActiveWindow())
            return;
        if (toolScreen) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused || !isAncestorOf(focused) || !focused->isVisible())
                setFocus(Qt::OtherFocusReason);
        } else if (window()->focusProxy() && window()->focusProxy()->isVisible()) {
            window()->focusProxy()->setFocus(Qt::OtherFocusReason);
        }
    });
    updateGeometry();
}

} // namespace penwick
