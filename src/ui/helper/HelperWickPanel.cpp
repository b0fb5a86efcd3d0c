#include "ui/helper/HelperWickPanel.h"

#include "helper/HelperWickSearchController.h"
#include "helper/HelperWickViewModel.h"
#include "logging/Log.h"
#include "model/Template.h"
#include "ui/design/PWSearchField.h"
#include "ui/helper/DraftReplyScreen.h"
#include "ui/helper/HelperWickSearchView.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace penwick {

HelperWickPanel::HelperWickPanel(HelperWickViewModel& model,
                                 HelperWickCoordinator::PanelCallbacks callbacks,
                                 const Options& options, QWidget* parent)
    : PWFloatingPanelBase(options, parent), m_model(model), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("helper_wick_panel"));
    setWindowTitle(QStringLiteral("Penwick Helper"));
    setAttribute(Qt::WA_TranslucentBackground);

    // The tools for a captured selection: fix grammar, translate, their status and the copied
    // confirmation.
    auto* tools = new QWidget;
    tools->setObjectName(QStringLiteral("helper_tools"));
    auto* toolsLayout = new QVBoxLayout(tools);
    toolsLayout->setContentsMargins(16, 10, 16, 6);
    auto* toolRow = new QHBoxLayout;
    m_fixGrammar = new QPushButton(QStringLiteral("Fix Grammar"), tools);
    m_fixGrammar->setObjectName(QStringLiteral("helper_fix_grammar"));
    m_fixGrammar->setFocusPolicy(Qt::NoFocus);
    m_languages = new QComboBox(tools);
    m_languages->setObjectName(QStringLiteral("helper_translate_language"));
    m_languages->setFocusPolicy(Qt::NoFocus);
    for (const TranslationLanguage& language : TranslationLanguage::all())
        m_languages->addItem(language.flag + QLatin1Char(' ') + language.name, language.id);
    m_translate = new QPushButton(QStringLiteral("Translate"), tools);
    m_translate->setObjectName(QStringLiteral("helper_translate"));
    m_translate->setFocusPolicy(Qt::NoFocus);
    m_replyToThis = new QPushButton(QStringLiteral("Reply to This"), tools);
    m_replyToThis->setObjectName(QStringLiteral("helper_reply_to_this"));
    m_replyToThis->setFocusPolicy(Qt::NoFocus);
    toolRow->addWidget(m_fixGrammar);
    toolRow->addWidget(m_replyToThis);
    toolRow->addStretch();
    toolRow->addWidget(m_languages);
    toolRow->addWidget(m_translate);
    toolsLayout->addLayout(toolRow);
    m_captured = new QLabel(tools);
    m_captured->setVisible(false);
    m_status = new QLabel(tools);
    m_status->setObjectName(QStringLiteral("helper_tool_status"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    toolsLayout->addWidget(m_status);
    m_copied = new QLabel(QStringLiteral("Copied"), tools);
    m_copied->setObjectName(QStringLiteral("helper_copied_confirmation"));
    m_copied->setVisible(false);
    toolsLayout->addWidget(m_copied);

    QPointer<HelperWickPanel> self(this);
    m_searchController = std::make_unique<HelperWickSearchController>(
        m_model, options.scheduler,
        HelperWickSearchController::Callbacks{
            .onSelect =
                [self](const std::shared_ptr<Template>& chosen) {
                    if (self && chosen && self->m_callbacks.onSelect)
                        self->m_callbacks.onSelect(chosen);
                },
            .onTranslateLanguageSelected =
                [self](const TranslationLanguage& language) {
                    if (self && self->m_callbacks.onTranslateLanguageSelected)
                        self->m_callbacks.onTranslateLanguageSelected(language);
                },
            .onFixGrammarRequested =
                [self] {
                    if (self && self->m_callbacks.onFixGrammarRequested)
                        self->m_callbacks.onFixGrammarRequested();
                },
            .onDraftReplyRequested =
                [self] {
                    if (self && self->m_callbacks.onDraftReplyRequested)
                        self->m_callbacks.onDraftReplyRequested();
                },
            .onDraftReplyCancel =
                [self] {
                    if (self && self->m_callbacks.onDraftReplyCancel)
                        self->m_callbacks.onDraftReplyCancel();
                },
            .onDismiss =
                [self] {
                    if (self)
                        self->controller().handleEscape();
                },
        });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_view = new HelperWickSearchView(*m_searchController, tools, this);
    layout->addWidget(m_view);
    connect(m_view, &HelperWickSearchView::contentResized, this, [this] { refit(); });
    m_view->setDraftReplyScreenFactory(
        [this](QWidget* parent) { return makeDraftReplyScreen(parent); });

    m_notifiers.push_back(m_model.bindableCapturedText().addNotifier([this] { refreshTools(); }));
    m_notifiers.push_back(m_model.bindableToolStatus().addNotifier([this] { refreshTools(); }));
    m_notifiers.push_back(m_model.bindableShowCopiedConfirmation().addNotifier(
        [this] { m_copied->setVisible(m_model.showCopiedConfirmation()); }));
    connect(&m_model, &HelperWickViewModel::fixGrammarStateChanged, this, [this] {
        if (FixGrammarState* state = m_model.fixGrammarState())
            connect(
                state, &FixGrammarState::statusChanged, this, [this] { refreshTools(); },
                Qt::UniqueConnection);
        refreshTools();
    });

    connect(m_fixGrammar, &QPushButton::clicked, this, [this] {
        m_model.activateFixGrammar();
        if (m_callbacks.onFixGrammarRequested)
            m_callbacks.onFixGrammarRequested();
    });
    connect(m_replyToThis, &QPushButton::clicked, this,
            [this] { m_searchController->chooseTool(HelperWickToolType::draftReply); });
    connect(m_translate, &QPushButton::clicked, this, [this] {
        const int index = m_languages->currentIndex();
        const auto& all = TranslationLanguage::all();
        if (index < 0 || index >= all.size())
            return;
        m_model.activateTranslate();
        if (m_callbacks.onTranslateLanguageSelected)
            m_callbacks.onTranslateLanguageSelected(all.at(index));
    });
    refreshTools();
    setFocusProxy(m_view->focusTarget());
    refit();
}

HelperWickPanel::~HelperWickPanel() = default;

QLineEdit* HelperWickPanel::searchField() const {
    return m_view->searchField()->lineEdit();
}

QWidget* HelperWickPanel::makeDraftReplyScreen(QWidget* parent) {
    DraftReplyState* state = m_model.draftReplyState();
    if (!state)
        return nullptr;
    const QPointer<HelperWickPanel> self(this);
    auto* screen =
        new DraftReplyScreen(*state, m_model.capturedText(),
                             DraftReplyScreen::Callbacks{
                                 .onBack =
                                     [self] {
                                         if (!self)
                                             return;
                                         if (self->m_callbacks.onDraftReplyCancel)
                                             self->m_callbacks.onDraftReplyCancel();
                                         self->m_model.deactivateTool();
                                     },
                                 .onRetry =
                                     [self] {
                                         if (self && self->m_callbacks.onDraftReplyRequested)
                                             self->m_callbacks.onDraftReplyRequested();
                                     },
                                 .onCopy =
                                     [self](int index) {
                                         return self && self->m_callbacks.onDraftReplyCopy &&
                                                self->m_callbacks.onDraftReplyCopy(index);
                                     },
                                 .onDismiss =
                                     [self] {
                                         if (self)
                                             self->controller().handleEscape();
                                     },
                             },
                             parent);
    connect(screen, &DraftReplyScreen::pageChanged, this, [this] {
        m_view->adjustSize();
        refit();
    });
    return screen;
}

void HelperWickPanel::refit() {
    // A shown panel grows and shrinks downwards: its top edge stays where it was placed.
    const QPoint topLeft = pos();
    adjustSize();
    if (isVisible())
        move(topLeft);
}

void HelperWickPanel::refreshTools() {
    const QString captured = m_model.capturedText().value_or(QString());
    m_fixGrammar->setEnabled(!captured.isEmpty());
    m_replyToThis->setEnabled(!captured.isEmpty());
    m_translate->setEnabled(!captured.isEmpty());
    m_languages->setEnabled(!captured.isEmpty());
    QString status;
    const HelperWickToolStatus tool = m_model.toolStatus();
    if (tool.kind == HelperWickToolStatus::Kind::translating)
        status = QStringLiteral("Translating…");
    else if (tool.kind == HelperWickToolStatus::Kind::completed ||
             tool.kind == HelperWickToolStatus::Kind::failed)
        status = tool.text;
    if (FixGrammarState* state = m_model.fixGrammarState()) {
        const FixGrammarStatus fix = state->status();
        if (fix.kind == FixGrammarStatus::Kind::processing)
            status = QStringLiteral("Fixing grammar…");
        else
            status = fix.text;
    }
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

// --- The backdrop.

namespace {

class DimmingBackdrop final : public QWidget {
public:
    explicit DimmingBackdrop(const QRect& area)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
        setObjectName(QStringLiteral("helper_dimming_window"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(area);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Black at 35 %: under a compositor the screen reads at 65 % of its brightness.
        painter.fillRect(rect(), QColor(0, 0, 0, 89));
    }
};

} // namespace

ScreenDimmingWindows::ScreenDimmingWindows(std::function<bool()> canBlend, QObject* parent)
    : QObject(parent), m_canBlend(std::move(canBlend)) {}

ScreenDimmingWindows::~ScreenDimmingWindows() {
    for (const auto& window : m_windows)
        delete window.data();
}

void ScreenDimmingWindows::showAll() {
    // Already dimmed: the set stays as it is.
    if (!m_windows.isEmpty())
        return;
    if (!m_canBlend || !m_canBlend()) {
        // Without a compositor a translucent window paints solid black over the screen.
        if (!m_loggedNoBlend)
            Log::info(Log::Category::helperWick,
                      QStringLiteral("No compositing manager: the screens are not dimmed"));
        m_loggedNoBlend = true;
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        Log::warning(Log::Category::helperWick,
                     QStringLiteral("No screens available for dimming window"));
        return;
    }
    for (QScreen* screen : screens) {
        auto* window = new DimmingBackdrop(screen->geometry());
        // Qt would move the window onto another screen; a dim belongs to its own screen only.
        QObject::connect(screen, &QObject::destroyed, window, [window] {
            window->hide();
            window->deleteLater();
        });
        window->show();
        m_windows.append(window);
    }
    Log::debug(Log::Category::helperWick, QStringLiteral("Dimming windows shown"),
               {{QStringLiteral("screens"), QString::number(screens.size())}});
}

void ScreenDimmingWindows::dismissAll() {
    if (m_windows.isEmpty())
        return;
    const qsizetype count = m_windows.size();
    for (const auto& window : std::exchange(m_windows, {})) {
        if (window) {
            window->hide();
            window->deleteLater();
        }
    }
    Log::debug(Log::Category::helperWick, QStringLiteral("Dimming windows dismissed"),
               {{QStringLiteral("count"), QString::number(count)}});
}

int ScreenDimmingWindows::visibleCount() const {
    int count = 0;
    for (const auto& window : m_windows)
        count += window && window->isVisible() ? 1 : 0;
    return count;
}

} // namespace penwick
