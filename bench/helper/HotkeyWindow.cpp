// The floor of the helper panel benches: the smallest Qt Widgets program that answers a global
// hotkey (Alt+Space, grabbed on the root window as Penwick grabs it; --ctrl-alt-g: Ctrl+Alt+G) by
// showing a window with a focused search field. Its own X connection holds the grab; stdin takes
// "grab" and "ungrab", so the bench can hand the key back and forth, and "hide"; each command is
// answered with "ok". --menu: also a main window whose menu (Program ▸ Show Search, Alt+P) shows
// the same window, as Penwick's menu shows its panel. --listen PATH: also shows it when a line
// "show" comes in on the Unix socket at PATH (penwick_bench_show_command writes it), as Penwick
// shows its panel for `penwick --toggle-helper`.

#include <QApplication>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// NumLock (Mod2) and CapsLock (Lock) must not stop the key.
constexpr unsigned kIgnored[] = {0, Mod2Mask, LockMask, Mod2Mask | LockMask};

class Grab {
public:
    explicit Grab(bool ctrlAltG) : m_display(XOpenDisplay(nullptr)) {
        m_root = DefaultRootWindow(m_display);
        m_code = XKeysymToKeycode(m_display, ctrlAltG ? XK_g : XK_space);
        m_modifiers = ctrlAltG ? ControlMask | Mod1Mask : Mod1Mask;
    }
    ~Grab() { XCloseDisplay(m_display); }
    int fd() const { return ConnectionNumber(m_display); }
    void set(bool grabbed) {
        for (unsigned extra : kIgnored) {
            if (grabbed)
                XGrabKey(m_display, m_code, m_modifiers | extra, m_root, False, GrabModeAsync,
                         GrabModeAsync);
            else
                XUngrabKey(m_display, m_code, m_modifiers | extra, m_root);
        }
        XSync(m_display, False);
    }
    // Whether a press of the hotkey came in.
    bool pressed() {
        bool seen = false;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            seen = seen || event.type == KeyPress;
        }
        return seen;
    }

private:
    Display* m_display;
    Window m_root = 0;
    KeyCode m_code = 0;
    unsigned m_modifiers = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Hotkey window"));
    auto* field = new QLineEdit(&window);
    field->setPlaceholderText(QStringLiteral("Search"));
    (new QVBoxLayout(&window))->addWidget(field);
    window.resize(680, 420);
    const auto showWindow = [&] {
        window.show();
        window.activateWindow();
        field->setFocus();
    };
    QMainWindow menus;
    if (app.arguments().contains(QStringLiteral("--menu"))) {
        menus.setWindowTitle(QStringLiteral("Hotkey window menus"));
        QMenu* program = menus.menuBar()->addMenu(QStringLiteral("&Program"));
        program->addAction(QStringLiteral("About"));
        program->addAction(QStringLiteral("Settings"));
        program->addSeparator();
        QObject::connect(program->addAction(QStringLiteral("Show Search")), &QAction::triggered,
                         showWindow);
        menus.resize(400, 300);
        menus.show();
    }

    QLocalServer commandSocket;
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--listen"));
        at >= 0 && at + 1 < app.arguments().size()) {
        QLocalServer::removeServer(app.arguments().at(at + 1));
        if (!commandSocket.listen(app.arguments().at(at + 1)))
            return 1;
        QObject::connect(&commandSocket, &QLocalServer::newConnection, [&] {
            while (QLocalSocket* client = commandSocket.nextPendingConnection()) {
                QObject::connect(client, &QLocalSocket::readyRead, [&, client] {
                    if (client->readAll().startsWith("show") && !window.isVisible())
                        showWindow();
                });
                QObject::connect(client, &QLocalSocket::disconnected, client,
                                 &QObject::deleteLater);
            }
        });
    }

    Grab grab(app.arguments().contains(QStringLiteral("--ctrl-alt-g")));
    QSocketNotifier keys(grab.fd(), QSocketNotifier::Read);
    QObject::connect(&keys, &QSocketNotifier::activated, [&] {
        if (!grab.pressed() || window.isVisible())
            return;
        showWindow();
    });
    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            app.quit();
            return;
        }
        if (line == "grab" || line == "ungrab")
            grab.set(line == "grab");
        else if (line == "hide")
            window.hide();
        std::printf("ok\n");
        std::fflush(stdout);
    });
    std::printf("ready 0\n");
    std::fflush(stdout);
    return app.exec();
}
