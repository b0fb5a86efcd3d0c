#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QSystemTrayIcon;
class QMenu;

namespace penwick {

class MainWindow;

// Owns the main window and the tray item for the life of the process.
class AppShell final : public QObject {
    Q_OBJECT
public:
    AppShell();
    ~AppShell() override;

    void show();
    MainWindow* mainWindow() const { return m_window.get(); }

private:
    void createTrayItem();

    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<QMenu> m_trayMenu;
    QSystemTrayIcon* m_tray = nullptr;
};

} // namespace penwick
