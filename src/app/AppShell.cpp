#include "app/AppShell.h"

#include "app/MainWindow.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace penwick {

AppShell::AppShell() : m_window(std::make_unique<MainWindow>()) {
    createTrayItem();
}

AppShell::~AppShell() = default;

void AppShell::show() {
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void AppShell::createTrayItem() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return; // Desktops without a tray still have the main window and its menus.
    }
    m_trayMenu = std::make_unique<QMenu>();
    m_trayMenu->addAction(QStringLiteral("Open Penwick"), this, [this] { show(); });
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(QStringLiteral("Quit Penwick"), qApp, &QApplication::quit);
    m_tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/wick-icon-menubar.svg")), this);
    m_tray->setToolTip(QStringLiteral("Penwick"));
    m_tray->setContextMenu(m_trayMenu.get());
    m_tray->show();
}

} // namespace penwick
