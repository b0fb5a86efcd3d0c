#pragma once

#include <QMainWindow>

class QAction;
class QMenu;

namespace penwick {

class ShellNotices;

// The one main window: 1120×720 by default, never smaller than 880×480, with the application
// Tools and Help menus, and the shell's notices above its content. What the commands do belongs
// to the shell, which connects their actions.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{1120, 720};
    static constexpr QSize kMinimumSize{880, 480};

    // `notices` (may be null) shows above the content.
    explicit MainWindow(ShellNotices* notices = nullptr, QWidget* parent = nullptr);

    // The window's content, below the notices; the window owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // The Penwick menu.
    QMenu* applicationMenu() const { return m_application; }
    QAction* aboutAction() const { return m_about; }
    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction* quitAction() const { return m_quit; }
    // The Penwick menu's "Open HelperWick" / "Close HelperWick", tagged for the hotkey's menu
    // item, so it shows the current shortcut.
    QAction* helperAction() const { return m_helper; }
    QAction* whatsNewAction() const { return m_whatsNew; }
    QAction* downloadLogsAction() const { return m_downloadLogs; }
    // The Tools menu: the translate and rewrite tools, enabled while signed in.
    QAction* translateToolAction() const { return m_translateTool; }
    QAction* rewriteToolAction() const { return m_rewriteTool; }

    // Whether its first frame has been drawn.
    bool firstFrameWasPainted() const { return m_painted; }
    // For what starts listening once the window is already on screen (put there ahead of the
    // shell): sends again, in their order, the signals its showing and its first frame sent.
    void replayAppearance();

Q_SIGNALS:
    // The window was shown for the first time (before it is mapped or drawn).
    void firstShown();
    // The window's first frame is drawn and on screen; sent from the next turn of the loop.
    void firstFramePainted();
    // A later frame (a repaint of what changed) is drawn and handed to the display; each time.
    void framePainted();
    // The user closed the window.
    void closed();
    // Shown (true) or hidden (false), each time.
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* m_application = nullptr;
    QAction* m_about = nullptr;
    QAction* m_checkForUpdates = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_helper = nullptr;
    QWidget* m_column = nullptr;
    QWidget* m_content = nullptr;
    QAction* m_whatsNew = nullptr;
    QAction* m_downloadLogs = nullptr;
    QAction* m_translateTool = nullptr;
    QAction* m_rewriteTool = nullptr;
    bool m_shown = false;
    bool m_painted = false;
};

} // namespace penwick
