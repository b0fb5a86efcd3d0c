#include "app/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

namespace penwick {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Penwick"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/penwick.svg")));
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);

    // The application menu's information group and the Help menu, with the program's own items;
    // none has a keyboard shortcut but Quit.
    QMenu* application = menuBar()->addMenu(QStringLiteral("&Penwick"));
    m_about = application->addAction(QStringLiteral("About Penwick"));
    m_checkForUpdates = application->addAction(QStringLiteral("Check for Updates..."));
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
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        Q_EMIT firstShown();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        Q_EMIT closed();
    }
}

} // namespace penwick
