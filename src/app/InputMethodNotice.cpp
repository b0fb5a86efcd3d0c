#include "app/InputMethodNotice.h"

#include <QDir>
#include <QFileInfo>

namespace penwick {

namespace {

QString howToSwitchOn(const QString& desktop) {
    if (desktop == QLatin1String("gnome")) {
        return QStringLiteral("open Settings ▸ Keyboard ▸ Input Sources, choose “+”, then "
                              "Other ▸ “Penwick”, and pick it from the input-source menu in the "
                              "top bar");
    }
    if (desktop == QLatin1String("kde")) {
        return QStringLiteral("in System Settings ▸ Keyboard ▸ Virtual Keyboard choose “IBus "
                              "Wayland”, then pick “Penwick” from the IBus menu in the tray");
    }
    if (desktop == QLatin1String("fcitx")) {
        return QStringLiteral("add “Penwick” to your input methods in Fcitx5's settings "
                              "(fcitx5-configtool, or Configure in the Fcitx5 menu in the tray), "
                              "then pick it from that menu");
    }
    return QStringLiteral("pick “Penwick” from the IBus menu in the tray, or run "
                          "“ibus engine penwick-us” (penwick- and your keyboard layout)");
}

QString withoutIt(const DisplaySession& session) {
    const QString helper =
        QStringLiteral("HelperWick opens from any program with the command “penwick "
                       "--toggle-helper” on a shortcut of your desktop's keyboard settings "
                       "(Settings ▸ Shortcuts in Penwick can add it).");
    if (session.kind == DisplaySession::Kind::xwayland) {
        return QStringLiteral("Until then snippets expand only in X11 (XWayland) programs. ") +
               helper;
    }
    return QStringLiteral("Until then snippets do not expand. ") + helper;
}

} // namespace

QString InputMethodNotice::desktopOf(const std::function<QString(const char*)>& environment,
                                     bool fcitx5Runs) {
    bool ibusNamed = false;
    for (const char* variable : {"GTK_IM_MODULE", "QT_IM_MODULE", "XMODIFIERS"}) {
        const QString value = environment(variable);
        if (value.contains(QLatin1String("fcitx"), Qt::CaseInsensitive))
            return QStringLiteral("fcitx");
        ibusNamed = ibusNamed || value.contains(QLatin1String("ibus"), Qt::CaseInsensitive);
    }
    if (fcitx5Runs && !ibusNamed)
        return QStringLiteral("fcitx");
    const QString desktop = environment("XDG_CURRENT_DESKTOP");
    if (desktop.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return QStringLiteral("gnome");
    if (desktop.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return QStringLiteral("kde");
    return {};
}

bool InputMethodNotice::isInstalled(const std::function<QString(const char*)>& environment,
                                    bool fcitx5Runs) {
    if (desktopOf(environment, fcitx5Runs) == QLatin1String("fcitx")) {
        // Fcitx5 reads addon descriptions from fcitx5/addon in each data folder, the user's
        // first.
        const QString home = environment("HOME");
        QString dataHome = environment("XDG_DATA_HOME");
        if (dataHome.isEmpty() && !home.isEmpty())
            dataHome = home + QStringLiteral("/.local/share");
        QString dataDirs = environment("XDG_DATA_DIRS");
        if (dataDirs.isEmpty())
            dataDirs = QStringLiteral("/usr/local/share:/usr/share");
        QStringList folders = dataDirs.split(u':', Qt::SkipEmptyParts);
        if (!dataHome.isEmpty())
            folders.prepend(dataHome);
        for (const QString& folder : std::as_const(folders)) {
            if (QFileInfo(QDir(folder).filePath(QStringLiteral("fcitx5/addon/penwick.conf")))
                    .isFile())
                return true;
        }
        return false;
    }
    QStringList folders = environment("IBUS_COMPONENT_PATH").split(u':', Qt::SkipEmptyParts);
    folders.append(QStringLiteral("/usr/share/ibus/component"));
    for (const QString& folder : std::as_const(folders)) {
        if (QFileInfo(QDir(folder).filePath(QStringLiteral("penwick.xml"))).isFile())
            return true;
    }
    return false;
}

QString InputMethodNotice::text(const DisplaySession& session, State state, const QString& desktop,
                                const QString& layout) {
    if (!session.isWaylandSession())
        return {};
    switch (state) {
    case State::active:
        return QStringLiteral("Snippets and suggestions work in this Wayland session through "
                              "Penwick's input method%1. Programs that take no input method "
                              "(some terminals) are reached only if they run under XWayland. "
                              "HelperWick opens with “penwick --toggle-helper” on a shortcut "
                              "of your desktop's keyboard settings (Settings ▸ Shortcuts in "
                              "Penwick can add it).")
            .arg(layout.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(layout));
    case State::installed:
        return QStringLiteral("To expand snippets in the programs of this Wayland session, "
                              "switch on Penwick's input method: ") +
               howToSwitchOn(desktop) + QStringLiteral(". ") + withoutIt(session);
    case State::missing:
        break;
    }
    return QStringLiteral("Penwick's input method is not installed, so snippets cannot reach "
                          "the programs of this Wayland session. Install Penwick's package (or "
                          "run “make run” in its source folder), restart %1, then ")
               .arg(desktop == QLatin1String("fcitx") ? QStringLiteral("Fcitx5 (fcitx5 -r)")
                                                      : QStringLiteral("IBus")) +
           howToSwitchOn(desktop) + QStringLiteral(". ") + withoutIt(session);
}

QString InputMethodNotice::name(State state) {
    switch (state) {
    case State::active:
        return QStringLiteral("active");
    case State::installed:
        return QStringLiteral("installed");
    case State::missing:
        break;
    }
    return QStringLiteral("missing");
}

} // namespace penwick
