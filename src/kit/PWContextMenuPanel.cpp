#include "kit/PWContextMenuPanel.h"

#include "foundation/QtScheduler.h"
#include "kit/KeyboardFocus.h"
#include "kit/KitPainter.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"
#include "logging/Log.h"
#include "platform/input/InputObserver.h"
#include "platform/input/X11InputObserver.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace penwick {

namespace {

// The window of one menu: frameless, above other windows, never focused or activated, and
// outside the window manager's placement so it opens exactly where it is put.
class MenuPanelWindow final : public QWidget {
public:
    MenuPanelWindow(const QString& menuLabel, PWPopoverMenuView* view)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11NetWmWindowTypePopupMenu);
        setAccessibleName(menuLabel);
        setWindowTitle(menuLabel);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(view);
        m_cornerRadius = view->style().cornerRadius;
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, view->style().fill);
        setPalette(palette);
        setAutoFillBackground(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The content is clipped to the card's rounded shape.
        const QPolygon shape =
            KitPainter::roundedRect(QRectF(rect()), m_cornerRadius).toFillPolygon().toPolygon();
        setMask(QRegion(shape));
    }

private:
    qreal m_cornerRadius = 0;
};

ScreenArea areaOf(const QScreen* screen) {
    return ScreenArea{screen->geometry(), screen->availableGeometry()};
}

void fade(QWidget* window, qreal to, std::chrono::milliseconds duration, QEasingCurve curve) {
    auto* animation = new QPropertyAnimation(window, "windowOpacity", window);
    animation->setDuration(int(duration.count()));
    animation->setStartValue(window->windowOpacity());
    animation->setEndValue(to);
    animation->setEasingCurve(curve);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool isLeftOrRight(Qt::MouseButton button) {
    return button == Qt::LeftButton || button == Qt::RightButton;
}

} // namespace

PWContextMenuPanel::Environment PWContextMenuPanel::Environment::system() {
    Environment environment;
    environment.scheduler = &QtScheduler::main();
    environment.screens = [] {
        QList<ScreenArea> areas;
        for (const QScreen* screen : QGuiApplication::screens())
            areas.append(areaOf(screen));
        return areas;
    };
    environment.mainScreen = []() -> std::optional<ScreenArea> {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return areaOf(screen);
        return std::nullopt;
    };
    environment.pointer = [] { return QCursor::pos(); };
    // Menus never take the focus, so the window they open over is still the active one.
    environment.window = []() -> std::optional<QRect> {
        if (const QWidget* window = QApplication::activeWindow())
            return window->geometry();
        return std::nullopt;
    };
    environment.pressObserver = []() -> std::unique_ptr<InputObserver> {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        return std::make_unique<X11InputObserver>(QStringLiteral("penwick-menu"));
    };
    return environment;
}

PWContextMenuPanel& PWContextMenuPanel::shared() {
    // Kept for the life of the process, past the application object, so it is never destroyed.
    static PWContextMenuPanel* const panel = new PWContextMenuPanel(Environment::system());
    return *panel;
}

PWContextMenuPanel::PWContextMenuPanel(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)) {}

PWContextMenuPanel::~PWContextMenuPanel() {
    removeEventMonitors();
    // Windows still fading out are the panel's too; their pending completion finds them gone.
    for (const QPointer<QWidget>& window : std::as_const(m_fading))
        delete window.data();
    delete m_panel.data();
}

void PWContextMenuPanel::show(const QString& menuLabel, std::optional<QRect> anchor,
                              const MenuContent& content) {
    close();

    const QList<QWidget*> items = content ? content() : QList<QWidget*>{};
    auto* view = new PWPopoverMenuView(menuLabel, items);
    auto* window = new MenuPanelWindow(menuLabel, view);
    // Measured twice: laid out at its first size, content can ask for more (long rows); what it
    // asks for then is the panel's size. Not adjustSize(), which caps windows at a part of the
    // screen.
    window->ensurePolished();
    window->layout()->activate();
    window->resize(window->sizeHint());
    window->layout()->activate();
    const QSize size = window->sizeHint().expandedTo(window->minimumSizeHint());
    window->resize(size);

    const QList<ScreenArea> screens =
        m_environment.screens ? m_environment.screens() : QList<ScreenArea>{};
    const std::optional<ScreenArea> mainScreen =
        m_environment.mainScreen ? m_environment.mainScreen() : std::nullopt;
    const std::optional<QRect> host = m_environment.window ? m_environment.window() : std::nullopt;
    const QPoint origin =
        anchor
            ? MenuPlacement::below(*anchor, size, screens, mainScreen, host)
            : MenuPlacement::atPointer(m_environment.pointer ? m_environment.pointer() : QPoint(),
                                       size, screens, mainScreen, host);
    window->move(origin);
    window->setWindowOpacity(0);
    window->show();
    fade(window, 1, fadeInDuration, QEasingCurve::OutQuad);

    m_panel = window;
    m_menu = view;
    m_typed.clear();
    // Opened from the keyboard (a key on a menu button, the Menu key on a card): the keys go on
    // in the menu at once.
    if (KeyboardFocus::keyboardInUse())
        view->setCurrentToStart();
    installEventMonitors();
}

PWPopoverMenuView* PWContextMenuPanel::menu() const {
    return m_watching ? m_menu.data() : nullptr;
}

void PWContextMenuPanel::close() {
    if (!m_panel)
        return;
    // The keyboard was in the menu: the focus it never took is told again, wherever it is now.
    if (m_watching && m_menu && m_menu->currentRow()) {
        m_menu->setCurrentRow(nullptr);
        m_environment.scheduler->post([] { KeyboardFocus::announceFocus(); });
    }
    m_menu = nullptr;
    const QPointer<QWidget> fading = m_panel;
    fade(fading, 0, fadeOutDuration, QEasingCurve::InQuad);
    if (!m_fading.contains(fading))
        m_fading.append(fading);
    const QPointer<PWContextMenuPanel> self(this);
    m_environment.scheduler->postAfter(fadeOutDuration, [self, fading] {
        if (!fading)
            return;
        fading->hide();
        fading->deleteLater();
        if (!self)
            return;
        self->m_fading.removeAll(fading);
        if (self->m_panel == fading)
            self->m_panel = nullptr;
    });
    removeEventMonitors();
}

void PWContextMenuPanel::installEventMonitors() {
    if (m_watching)
        return;
    m_watching = true;
    qApp->installEventFilter(this);

    std::unique_ptr<InputObserver> observer =
        m_environment.pressObserver ? m_environment.pressObserver() : nullptr;
    if (!observer)
        return;
    const quint64 session = ++m_session;
    try {
        // Runs on the observer's thread; the press is judged on the main thread.
        observer->start([this, session](const InputEvent& event) {
            if (event.kind != InputEvent::Kind::ButtonDown ||
                (event.button != 1 && event.button != 3))
                return;
            const QPoint position = event.position;
            QMetaObject::invokeMethod(
                this, [this, session, position] { onPressElsewhere(session, position); },
                Qt::QueuedConnection);
        });
        m_observer = std::move(observer);
    } catch (const std::exception& error) {
        // Said once: the session will not change its mind for the next menu.
        if (!m_reportedNoWatch)
            Log::info(Log::Category::ui,
                      QStringLiteral("Menu panel cannot watch other applications"),
                      {{QStringLiteral("reason"), QString::fromUtf8(error.what())}});
        m_reportedNoWatch = true;
    }
}

void PWContextMenuPanel::removeEventMonitors() {
    if (!m_watching)
        return;
    m_watching = false;
    ++m_session;
    if (qApp)
        qApp->removeEventFilter(this);
    if (m_observer) {
        m_observer->stop();
        m_observer.reset();
    }
}

void PWContextMenuPanel::onPressElsewhere(quint64 session, QPoint position) {
    if (!m_watching || session != m_session || !m_panel)
        return;
    // The recording reports device pixels; windows are placed in device-independent ones.
    const qreal ratio = qApp->devicePixelRatio();
    const QPoint logical = ratio == 1.0 ? position
                                        : QPoint(int(std::lround(position.x() / ratio)),
                                                 int(std::lround(position.y() / ratio)));
    // Presses on the menu itself are its rows' business; this application's own presses
    // elsewhere close it through the event filter as well, which is harmless.
    if (m_panel->frameGeometry().contains(logical))
        return;
    close();
}

bool PWContextMenuPanel::isMenuKey(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool PWContextMenuPanel::handleKey(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    PWPopoverMenuView* view = m_menu.data();
    switch (key.key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // The focus moves on; a menu over the old place would take the next Return.
        close();
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (view)
            view->moveCurrent(key.key() == Qt::Key_Up ? -1 : 1);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (view)
            key.key() == Qt::Key_Home ? view->moveToFirst() : view->moveToLast();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!view || !view->currentRow() || key.isAutoRepeat())
            return view && view->currentRow();
        view->activateCurrent();
        return true;
    default:
        break;
    }
    // Type-ahead once the keyboard is in the menu; before, letters go on to the field under it.
    const QString text = key.text();
    if (!view || !view->currentRow() || text.isEmpty() || !text.at(0).isPrint() ||
        text.at(0).isSpace())
        return false;
    // Letters typed within a second of each other spell one label's start.
    const MonoTime now = m_environment.scheduler->now();
    if (m_typed.isEmpty() || now - m_typedAt > std::chrono::seconds(1))
        m_typed.clear();
    m_typedAt = now;
    const QString typed = m_typed + text;
    if (view->moveToPrefix(typed)) {
        m_typed = typed;
        return true;
    }
    // A new first letter starts over.
    m_typed = text;
    return view->moveToPrefix(text);
}

bool PWContextMenuPanel::isInsidePanel(QObject* receiver) const {
    if (!m_panel)
        return false;
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window() == m_panel;
    if (auto* window = qobject_cast<QWindow*>(receiver))
        return window == m_panel->windowHandle();
    return false;
}

bool PWContextMenuPanel::eventFilter(QObject* watched, QEvent* event) {
    if (!m_watching)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (!isLeftOrRight(press->button()))
            return false;
        if (!qobject_cast<QWidget*>(watched) && !qobject_cast<QWindow*>(watched))
            return false;
        if (!isInsidePanel(watched))
            close();
        // The press goes on to its target either way.
        return false;
    }
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isMenuKey(*key))
            return false;
        // Claimed so no shortcut takes it; the key press that follows goes to the menu.
        key->accept();
        return true;
    }
    case QEvent::KeyPress:
        return handleKey(*static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

} // namespace penwick
