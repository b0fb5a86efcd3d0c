#include "app/MainWindow.h"

#include "app/NoticeBar.h"
#include "hotkeys/PWHotkeyAction.h"
#include "hotkeys/PWHotkeyStore.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWindow>

namespace penwick {

MainWindow::MainWindow(ShellNotices* notices, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Penwick"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/penwick.svg")));
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);

    // The application menu's information group and the Help menu, with the program's own items;
    // none has a keyboard shortcut but Quit.
    m_application = menuBar()->addMenu(QStringLiteral("&Penwick"));
    QMenu* application = m_application;
    m_about = application->addAction(QStringLiteral("About Penwick"));
    m_checkForUpdates = application->addAction(QStringLiteral("Check for Updates..."));
    application->addSeparator();
    // Always there, whatever the desktop does with the global shortcut or the tray.
    m_helper = application->addAction(QStringLiteral("Open HelperWick"));
    m_helper->setObjectName(QStringLiteral("menu_helperWick"));
    m_helper->setProperty(PWHotkeyStore::MenuTagProperty,
                          PWHotkeyActions::menuTag(PWHotkeyAction::toggleHelperWick));
    m_helper->setEnabled(false);
    application->addSeparator();
    m_quit = application->addAction(QStringLiteral("Quit Penwick"));
    m_quit->setShortcut(QKeySequence::Quit);
    m_quit->setShortcutContext(Qt::ApplicationShortcut);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("tools_menu"));
    m_translateTool = tools->addAction(QStringLiteral("Translate…"));
    m_rewriteTool = tools->addAction(QStringLiteral("Reply with AI…"));
    m_translateTool->setEnabled(false);
    m_rewriteTool->setEnabled(false);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    m_whatsNew = help->addAction(QStringLiteral("What's New"));
    m_downloadLogs = help->addAction(QStringLiteral("Download Logs…"));

    m_column = new QWidget(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (notices)
        column->addWidget(new NoticeBar(*notices, m_column));
    setCentralWidget(m_column);
}

void MainWindow::setContent(QWidget* content) {
    delete m_content;
    m_content = content;
    if (content)
        m_column->layout()->addWidget(content);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The first exposure draws the first frame as it is handled: watched from here on.
        if (QWindow* window = windowHandle())
            window->installEventFilter(this);
        Q_EMIT firstShown();
    }
    Q_EMIT visibilityChanged(true);
}

bool MainWindow::event(QEvent* event) {
    if (event->type() != QEvent::UpdateRequest)
        return QMainWindow::event(event);
    // A widget shown after this request was posted (a screen put in front, the signed-in
    // content replacing the gate's) posts its own update behind it; delivered after this
    // repaint, those would draw the whole screen again. Taken in now, one repaint draws it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    // The widgets' repaint: drawn and handed to the display as the request is handled.
    const bool handled = QMainWindow::event(event);
    Q_EMIT framePainted();
    return handled;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    QWindow* window = windowHandle();
    if (!m_painted && watched == window && event->type() == QEvent::Expose && window->isExposed()) {
        m_painted = true;
        window->removeEventFilter(this);
        // Queued: it goes out once the exposure has been drawn and flushed.
        QMetaObject::invokeMethod(this, &MainWindow::firstFramePainted, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::replayAppearance() {
    if (!m_shown)
        return;
    Q_EMIT firstShown();
    Q_EMIT visibilityChanged(isVisible());
    if (m_painted)
        Q_EMIT firstFramePainted();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // A minimised window is still there to come back to; only a window that went counts.
    if (!event->spontaneous())
        Q_EMIT visibilityChanged(false);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        Q_EMIT closed();
    }
}

} // namespace penwick
