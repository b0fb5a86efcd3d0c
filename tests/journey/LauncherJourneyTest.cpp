// `penwick --toggle-helper`, as a desktop's shortcut runs it: with Penwick running, the launcher
// hands the command over itself and the program is never started for it; what it cannot settle
// (an argument it does not know, no Penwick running, a lock left by one that died) the program
// answers as it always did. The launcher runs from a copy whose "penwick-app" beside it marks
// each start before it becomes the real program.

#include "journey/Journey.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace penwick::test {
namespace {

class LauncherJourney : public Journey {
protected:
    LauncherJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    void SetUp() override {
        Journey::SetUp();
        const QString folder = desk().path(QStringLiteral("launcher"));
        QDir().mkpath(folder);
        m_launcher = folder + QStringLiteral("/penwick");
        ASSERT_TRUE(QFile::copy(Penwick::builtProgram(), m_launcher));
        const QString program =
            QFileInfo(Penwick::builtProgram()).absolutePath() + QStringLiteral("/penwick-app");
        QFile wrapper(folder + QStringLiteral("/penwick-app"));
        ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
        wrapper.write(QStringLiteral("#!/bin/sh\necho \"$$\" >> '%1'\nexec '%2' \"$@\"\n")
                          .arg(marker(), program)
                          .toUtf8());
        wrapper.close();
        const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        ASSERT_TRUE(wrapper.setPermissions(executable));
        ASSERT_TRUE(QFile::setPermissions(m_launcher, executable));
        desk().setProgram(m_launcher);
    }

    QString marker() const { return desk().path(QStringLiteral("program-starts")); }
    QString launcher() const { return m_launcher; }
    // How many times the program itself was started through the launcher.
    int programStarts() const {
        QFile file(marker());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
    QString log() const {
        QFile file(desk().path(QStringLiteral("penwick.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString lockPath() const { return desk().path(QStringLiteral("data/Penwick/penwick.lock")); }

    // The launcher copy run on the desk's folders as a shortcut runs it, until it leaves: its
    // exit code (-1 when it did not leave in time).
    int launch(const QStringList& arguments, QString* output = nullptr) {
        QProcess command;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("PENWICK_TEST"));
        environment.insert(QStringLiteral("HOME"), desk().path(QStringLiteral("home")));
        for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                           {"XDG_DATA_HOME", "data"},
                                           {"XDG_CACHE_HOME", "cache"},
                                           {"XDG_RUNTIME_DIR", "runtime"}})
            environment.insert(QString::fromLatin1(name), desk().path(QString::fromLatin1(folder)));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        command.setProcessEnvironment(environment);
        command.setProcessChannelMode(QProcess::MergedChannels);
        command.start(m_launcher, arguments);
        const bool left = command.waitForFinished(15000);
        if (!left) {
            command.kill();
            command.waitForFinished(3000);
        }
        if (output)
            *output = QString::fromUtf8(command.readAll());
        return left && command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    }

    bool panelShows() const {
        return desk().named(QStringLiteral("Template Quick Paste"), 10000).has_value();
    }
    bool panelGone() const {
        return screen().waitGone(QStringLiteral("filler"), QStringLiteral("Template Quick Paste"));
    }

private:
    QString m_launcher;
};

TEST_F(LauncherJourney, TheCommandReachesTheRunningPenwickWithoutStartingTheProgram) {
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    ASSERT_EQ(programStarts(), 1);
    const QString command = QStringLiteral("HelperWick command {action=toggle-helper}");

    QString said;
    EXPECT_EQ(launch({QStringLiteral("--toggle-helper")}, &said), 0) << qPrintable(said);
    EXPECT_TRUE(said.isEmpty()) << qPrintable(said);
    ASSERT_TRUE(panelShows()) << "the command opened no panel";
    screenshot(QStringLiteral("1-panel-from-the-launcher"));
    EXPECT_EQ(launch({QStringLiteral("--toggle-helper")}), 0);
    ASSERT_TRUE(panelGone()) << "the command did not close the panel";
    EXPECT_EQ(log().count(command), 2);
    EXPECT_EQ(programStarts(), 1) << "the launcher started the program for a command";

    // An argument the launcher does not know is the program's to answer: it starts, hands it
    // over, and the running Penwick shows its window.
    Desk::closeWindow(desk().mainWindow());
    ASSERT_TRUE(waitUntil([&] { return desk().mainWindow() == 0; }));
    EXPECT_EQ(launch({QStringLiteral("--frobnicate")}, &said), 0) << qPrintable(said);
    EXPECT_EQ(programStarts(), 2);
    EXPECT_TRUE(waitUntil([&] { return desk().mainWindow() != 0; })) << "no window came back";
    EXPECT_EQ(log().count(QStringLiteral("App launched")), 1) << "a second Penwick ran";

    // Stopped, Penwick does not answer: the command says so as the program does, and leaves.
    ASSERT_EQ(::kill(pid_t(desk().program().processId()), SIGSTOP), 0);
    EXPECT_EQ(launch({QStringLiteral("--toggle-helper")}, &said), 1);
    ::kill(pid_t(desk().program().processId()), SIGCONT);
    EXPECT_TRUE(said.contains(QStringLiteral("runs on this data folder but does not answer")))
        << qPrintable(said);
    EXPECT_EQ(programStarts(), 2);
    // Once going again it acts on the command it was sent, once: nothing sent it twice.
    ASSERT_TRUE(panelShows()) << "the command sent to the stopped Penwick was lost";
    EXPECT_EQ(log().count(command), 3);
    EXPECT_EQ(launch({QStringLiteral("--close-helper")}), 0);
    EXPECT_TRUE(panelGone());
    EXPECT_TRUE(desk().quit());
}

// The desktop entry `make run` installs for the build tree, as a menu or dock runs its actions:
// the build tree's program is on no PATH, so every action names it in full.
TEST_F(LauncherJourney, TheActionsOfTheDesktopEntryMakeRunInstallsWork) {
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), desk().path(QStringLiteral("data")));
    install.setProcessEnvironment(environment);
    install.start(QStringLiteral(PENWICK_SOURCE_TREE "/scripts/install-desktop-entry.sh"),
                  {launcher()});
    ASSERT_TRUE(install.waitForFinished(20000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();
    const QString entry =
        desk().path(QStringLiteral("data/applications/com.vantu.penwick.desktop"));
    ASSERT_TRUE(QFile::exists(entry));

    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    EXPECT_EQ(desk().runDesktopAction(entry, QStringLiteral("toggle-helper")), 0)
        << "the entry's \"Open or Close HelperWick\" did not run";
    ASSERT_TRUE(panelShows()) << "the entry's action opened no panel";
    EXPECT_EQ(desk().runDesktopAction(entry, QStringLiteral("toggle-helper")), 0);
    ASSERT_TRUE(panelGone());
    Desk::closeWindow(desk().mainWindow());
    ASSERT_TRUE(waitUntil([&] { return desk().mainWindow() == 0; }));
    EXPECT_EQ(desk().runDesktopAction(entry, QStringLiteral("show-window")), 0);
    EXPECT_TRUE(waitUntil([&] { return desk().mainWindow() != 0; }))
        << "the entry's \"Show Penwick\" showed no window";
    EXPECT_EQ(programStarts(), 1) << "an action started a second program";
    EXPECT_TRUE(desk().quit());
}

TEST_F(LauncherJourney, WithNoPenwickRunningTheCommandStartsTheProgram) {
    // What a Penwick that died left behind: its lock, naming a socket nobody listens on.
    QDir().mkpath(QFileInfo(lockPath()).absolutePath());
    QFile lock(lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QStringLiteral(R"({"pid":%1,"socket":"%2"})")
                   .arg(::getpid())
                   .arg(desk().path(QStringLiteral("runtime/gone.socket")))
                   .toUtf8());
    lock.close();

    desk().start({}, {QStringLiteral("--toggle-helper")});
    ASSERT_TRUE(waitUntil([&] { return log().contains(QStringLiteral("App launched")); }, 30000))
        << "the program did not start";
    EXPECT_EQ(programStarts(), 1);
    // Signed out, the command shows the window, where the user signs in.
    EXPECT_TRUE(waitUntil([&] { return desk().mainWindow() != 0; }, 20000));
    screenshot(QStringLiteral("2-started-by-the-command"));
    EXPECT_TRUE(desk().quit());

    // With nothing left behind at all, the same.
    QFile::remove(lockPath());
    desk().start({}, {QStringLiteral("--toggle-helper")});
    EXPECT_TRUE(waitUntil([&] { return desk().mainWindow() != 0; }, 30000));
    EXPECT_EQ(programStarts(), 2);
    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
