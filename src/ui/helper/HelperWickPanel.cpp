#include "ui/helper/HelperWickPanel.h"

#include "helper/HelperWickSearchController.h"
#include "helper/HelperWickViewModel.h"
#include "kit/PWSearchField.h"
#include "logging/Log.h"
#include "model/Template.h"
#include "ui/helper/DraftReplyScreen.h"
#include "ui/helper/HelperToolsGrid.h"
#include "ui/helper/HelperToolsHost.h"
#include "ui/helper/HelperWickSearchView.h"

#include <QApplication>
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
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace penwick {

HelperWickPanel::HelperWickPanel(HelperWickViewModel& model,
                                 HelperWickCoordinator::PanelCallbacks callbacks,
                                 const Options& options, QWidget* parent)
    : PWFloatingPanelBase(options, parent), m_model(model), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("helper_wick_panel"));
    setWindowTitle(QStringLiteral("Penwick Helper"));
    setAttribute(Qt::WA_TranslucentBackground);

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
            .onOpenAISettings =
                [self] {
                    if (self && self->m_callbacks.onOpenAISettings)
                        self->m_callbacks.onOpenAISettings();
                },
        });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The tools grid and the open tool's screen, shown by the view over a captured selection.
    m_tools = new HelperToolsHost(*m_searchController, options.scheduler);
    m_view = new HelperWickSearchView(*m_searchController, m_tools, this);
    layout->addWidget(m_view);
    connect(m_view, &HelperWickSearchView::contentResized, this, [this] { refit(); });
    m_view->setDraftReplyScreenFactory(
        [this](QWidget* parent) { return makeDraftReplyScreen(parent); });

    setFocusProxy(m_view->focusTarget());
    refit();
}

HelperWickPanel::~HelperWickPanel() {
    // The view hands the tools host back when it goes; the host watches the view model, which
    // outlives the panel, so it goes too, before the search controller it calls.
    delete m_view;
    m_view = nullptr;
    delete m_tools;
}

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

void HelperWickPanel::settle() {
    // The tools first: the view's rebuild takes the host as it is. A rebuild re-fits the panel
    // through contentResized.
    m_tools->settle();
    m_view->settle();
    if (isVisible())
        return;
    // What a rebuild added while the panel was hidden counts for no layout until the show shows
    // it; shown now, as the show would, it is measured with the rest.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->isHidden() && !child->isWindow() &&
            !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
    }
    // Style sheets set the fonts and margins the sizes come from.
    ensurePolished();
    m_tools->grid()->fitContent();
    // A hidden widget's layout waits for the show to activate, and the show activates each
    // widget's only once its parent has taken a size: a section that grows then asks for a
    // second layout, and a second paint, after the map. Activated now, innermost first, every
    // size is final before the panel is placed and mapped.
    QList<QLayout*> layouts = findChildren<QLayout*>();
    const auto depth = [](const QLayout* layout) {
        int levels = 0;
        for (const QWidget* widget = layout->parentWidget(); widget;
             widget = widget->parentWidget())
            ++levels;
        return levels;
    };
    std::stable_sort(layouts.begin(), layouts.end(),
                     [&](const QLayout* a, const QLayout* b) { return depth(a) > depth(b); });
    for (QLayout* layout : std::as_const(layouts))
        layout->activate();
    // A layout request a widget posted meanwhile would otherwise run after the map and lay the
    // shown panel out again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void HelperWickPanel::refit() {
    // A shown panel grows and shrinks downwards: its top edge stays where it was placed.
    const QPoint topLeft = pos();
    adjustSize();
    if (isVisible())
        move(topLeft);
}

// --- The backdrop.

namespace {

class DimmingBackdrop final : public QWidget {
public:
    explicit DimmingBackdrop(QScreen* screen)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
        setObjectName(QStringLiteral("helper_dimming_window"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Separate X screens share coordinates: the screen is named, not found by position.
        setScreen(screen);
        setGeometry(screen->geometry());
    }

protected:
    void showEvent(QShowEvent* event) override {
        if (const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
            x11 && x11->connection() && !event->spontaneous())
            markFloatingWindow(x11->connection(), quint32(winId()), FloatingWindowRole::panel);
        QWidget::showEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Black at 35 %: under a compositor the screen reads at 65 % of its brightness.
        painter.fillRect(rect(), QColor(0, 0, 0, 89));
    }
};

} // namespace

namespace {
constexpr auto kDimFade = std::chrono::milliseconds(150);
} // namespace

ScreenDimmingWindows::ScreenDimmingWindows(std::function<bool()> canBlend, QObject* parent)
    : QObject(parent), m_canBlend(std::move(canBlend)) {}

ScreenDimmingWindows::ScreenDimmingWindows(Scheduler& scheduler, std::function<bool()> canBlend,
                                           QObject* parent)
    : QObject(parent), m_canBlend(std::move(canBlend)), m_scheduler(&scheduler) {}

ScreenDimmingWindows::~ScreenDimmingWindows() {
    m_fadeIn.reset();
    m_fadesOut.clear();
    for (const auto& window : m_windows)
        delete window.data();
    for (const auto& window : m_fading)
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
        auto* window = new DimmingBackdrop(screen);
        // Qt would move the window onto another screen; a dim belongs to its own screen only.
        QObject::connect(screen, &QObject::destroyed, window, [window] {
            window->hide();
            window->deleteLater();
        });
        if (m_scheduler)
            window->setWindowOpacity(0);
        window->show();
        m_windows.append(window);
    }
    if (m_scheduler) {
        const QList<QPointer<QWidget>> set = m_windows;
        m_fadeIn = std::make_unique<HelperWickTween>(*m_scheduler, 0.0);
        m_fadeIn->start(1.0, kDimFade, QEasingCurve::OutQuad, [set](double opacity) {
            for (const auto& window : set)
                if (window)
                    window->setWindowOpacity(opacity);
        });
    }
    Log::debug(Log::Category::helperWick, QStringLiteral("Dimming windows shown"),
               {{QStringLiteral("screens"), QString::number(screens.size())}});
}

void ScreenDimmingWindows::dismissAll() {
    if (m_windows.isEmpty())
        return;
    const qsizetype count = m_windows.size();
    const QList<QPointer<QWidget>> taken = std::exchange(m_windows, {});
    auto close = [taken] {
        for (const auto& window : taken) {
            if (window) {
                window->hide();
                window->deleteLater();
            }
        }
    };
    if (m_scheduler) {
        // The taken set fades from wherever its fade-in got to; a new set may appear meanwhile.
        const double from = m_fadeIn ? m_fadeIn->value() : 1.0;
        m_fadeIn.reset();
        auto fade = std::make_unique<HelperWickTween>(*m_scheduler, from);
        HelperWickTween* raw = fade.get();
        m_fadesOut.push_back(std::move(fade));
        m_fading.append(taken);
        raw->start(
            0.0, kDimFade, QEasingCurve::InQuad,
            [taken](double opacity) {
                for (const auto& window : taken)
                    if (window)
                        window->setWindowOpacity(opacity);
            },
            [this, raw, close] {
                close();
                std::erase_if(m_fadesOut, [raw](const auto& f) { return f.get() == raw; });
            });
    } else {
        close();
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
