#include "settings/DesktopShortcutSetup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace penwick {

namespace {

const QString Schema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString GnomeBinding = QStringLiteral("<Control><Alt>h");
const QString KdeBinding = QStringLiteral("Ctrl+Alt+H");

int runProgram(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return -1;
    process.waitForFinished(10000);
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

DesktopShortcutSetup::DesktopShortcutSetup(Desktop desktop, Runner runner, QString applications)
    : m_desktop(desktop), m_run(std::move(runner)), m_applications(std::move(applications)) {}

DesktopShortcutSetup DesktopShortcutSetup::forThisSession() {
    return DesktopShortcutSetup(
        desktopOf(qEnvironmentVariable("XDG_CURRENT_DESKTOP")), runProgram,
        QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
}

DesktopShortcutSetup::Desktop DesktopShortcutSetup::desktopOf(const QString& currentDesktop) {
    if (currentDesktop.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return Desktop::gnome;
    if (currentDesktop.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return Desktop::kde;
    return Desktop::none;
}

QString DesktopShortcutSetup::buttonText() const {
    return m_desktop == Desktop::kde ? QStringLiteral("Add to KDE's Shortcuts…")
                                     : QStringLiteral("Add to GNOME's Shortcuts…");
}

QString DesktopShortcutSetup::consentQuestion() const {
    const QString where = m_desktop == Desktop::kde ? QStringLiteral("KDE's shortcut settings")
                                                    : QStringLiteral("GNOME's keyboard settings");
    return QStringLiteral("Penwick will add the shortcut Ctrl+Alt+H, which runs “%1”, to %2. "
                          "Your other shortcuts stay as they are. Add it?")
        .arg(Command, where);
}

QString DesktopShortcutSetup::withPath(const QString& current, const QString& path) {
    QStringList paths;
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    for (auto it = quoted.globalMatch(current); it.hasNext();)
        paths.append(it.next().captured(1));
    if (!paths.contains(path))
        paths.append(path);
    QStringList items;
    for (const QString& each : std::as_const(paths))
        items.append(QLatin1Char('\'') + each + QLatin1Char('\''));
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

DesktopShortcutSetup::Outcome DesktopShortcutSetup::add() const {
    switch (m_desktop) {
    case Desktop::gnome:
        return addToGnome();
    case Desktop::kde:
        return addToKde();
    case Desktop::none:
        break;
    }
    return {
        false,
        QStringLiteral("Give “%1” a shortcut in your desktop's keyboard settings.").arg(Command)};
}

DesktopShortcutSetup::Outcome DesktopShortcutSetup::addToGnome() const {
    const Outcome byHand{false, QStringLiteral("The shortcut could not be added. In Settings ▸ "
                                               "Keyboard ▸ View and Customize Shortcuts ▸ Custom "
                                               "Shortcuts, add “%1” yourself.")
                                    .arg(Command)};
    QString current;
    if (m_run(QStringLiteral("gsettings"),
              {QStringLiteral("get"), Schema, QStringLiteral("custom-keybindings")}, &current) != 0)
        return byHand;
    const QString item = Schema + QStringLiteral(".custom-keybinding:") + GnomePath;
    const QList<QStringList> writes = {
        {QStringLiteral("set"), item, QStringLiteral("name"), QStringLiteral("HelperWick")},
        {QStringLiteral("set"), item, QStringLiteral("command"), Command},
        {QStringLiteral("set"), item, QStringLiteral("binding"), GnomeBinding},
        // The list last: GNOME binds the key once the entry is complete.
        {QStringLiteral("set"), Schema, QStringLiteral("custom-keybindings"),
         withPath(current, GnomePath)},
    };
    for (const QStringList& write : writes) {
        if (m_run(QStringLiteral("gsettings"), write, nullptr) != 0)
            return byHand;
    }
    return {true, QStringLiteral("Added to GNOME's keyboard shortcuts: Ctrl+Alt+H opens "
                                 "HelperWick from any program.")};
}

DesktopShortcutSetup::Outcome DesktopShortcutSetup::addToKde() const {
    const Outcome byHand{false, QStringLiteral("The shortcut could not be added. In System "
                                               "Settings ▸ Keyboard ▸ Shortcuts ▸ Add New ▸ "
                                               "Command or Script, add “%1” yourself.")
                                    .arg(Command)};
    // The command as KDE keeps a custom shortcut's: a desktop file of its own, hidden from menus.
    if (m_applications.isEmpty() || !QDir().mkpath(m_applications))
        return byHand;
    QFile entry(QDir(m_applications).filePath(KdeDesktopFile));
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return byHand;
    entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=HelperWick\nExec=%1\n"
                               "NoDisplay=true\nStartupNotify=false\n"
                               "X-KDE-GlobalAccel-CommandShortcut=true\n")
                    .arg(Command)
                    .toUtf8());
    entry.close();
    const QStringList common = {QStringLiteral("--file"), QStringLiteral("kglobalshortcutsrc"),
                                QStringLiteral("--group"), KdeDesktopFile, QStringLiteral("--key")};
    if (m_run(QStringLiteral("kwriteconfig5"),
              common +
                  QStringList{QStringLiteral("_k_friendly_name"), QStringLiteral("HelperWick")},
              nullptr) != 0 ||
        m_run(QStringLiteral("kwriteconfig5"),
              common + QStringList{QStringLiteral("_launch"),
                                   KdeBinding + QStringLiteral(",none,HelperWick")},
              nullptr) != 0)
        return byHand;
    return {true, QStringLiteral("Added to KDE's shortcuts: Ctrl+Alt+H opens HelperWick from any "
                                 "program once you sign in again.")};
}

} // namespace penwick
