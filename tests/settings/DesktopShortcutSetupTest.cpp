#include "settings/DesktopShortcutSetup.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

// The programs the setup runs, as a list of their command lines, each answering as told.
struct Programs {
    QList<QStringList> ran;
    QString listed = QStringLiteral("['/org/gnome/settings-daemon/plugins/media-keys/"
                                    "custom-keybindings/custom0/']");
    int failingCall = -1;

    DesktopShortcutSetup::Runner runner() {
        return [this](const QString& program, const QStringList& arguments, QString* output) {
            ran.append(QStringList{program} + arguments);
            if (output)
                *output = listed;
            return int(ran.size()) - 1 == failingCall ? 1 : 0;
        };
    }
};

} // namespace

// GNOME: the entry is written whole and then added to the user's list, which keeps the shortcuts
// already there; a refusal is told with the way to do it by hand.
TEST(DesktopShortcutSetup, AddsToGnomeKeepingTheUsersShortcuts) {
    Programs programs;
    const DesktopShortcutSetup setup(DesktopShortcutSetup::Desktop::gnome, programs.runner(), {});
    const DesktopShortcutSetup::Outcome outcome = setup.add();
    EXPECT_TRUE(outcome.added) << outcome.message.toStdString();
    ASSERT_EQ(programs.ran.size(), 5);
    EXPECT_TRUE(programs.ran[2].contains(QStringLiteral("penwick --toggle-helper")));
    const QStringList list = programs.ran.last();
    EXPECT_TRUE(list.last().contains("custom0/") && list.last().contains("penwick/"))
        << list.join(' ').toStdString();

    EXPECT_EQ(DesktopShortcutSetup::withPath("@as []", "/p/"), "['/p/']");
    EXPECT_EQ(DesktopShortcutSetup::withPath("['/a/', '/p/']", "/p/"), "['/a/', '/p/']");

    Programs refusing;
    refusing.failingCall = 2;
    const DesktopShortcutSetup failing(DesktopShortcutSetup::Desktop::gnome, refusing.runner(), {});
    const DesktopShortcutSetup::Outcome refused = failing.add();
    EXPECT_FALSE(refused.added);
    EXPECT_TRUE(refused.message.contains("Custom Shortcuts"));
    EXPECT_EQ(refusing.ran.size(), 3) << "nothing after the refusal, the list untouched";
}

// KDE: the command's own hidden desktop file, and its key in kglobalshortcutsrc.
TEST(DesktopShortcutSetup, AddsToKdeThroughItsShortcutFiles) {
    QTemporaryDir applications;
    Programs programs;
    const DesktopShortcutSetup setup(DesktopShortcutSetup::Desktop::kde, programs.runner(),
                                     applications.path());
    EXPECT_TRUE(setup.add().added);
    QFile entry(applications.filePath(DesktopShortcutSetup::KdeDesktopFile));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains("Exec=penwick --toggle-helper"));
    EXPECT_TRUE(text.contains("NoDisplay=true"));
    ASSERT_EQ(programs.ran.size(), 2);
    EXPECT_EQ(programs.ran[1].first(), "kwriteconfig5");
    EXPECT_EQ(programs.ran[1].last(), "Ctrl+Alt+H,none,HelperWick");
    EXPECT_EQ(DesktopShortcutSetup::desktopOf("ubuntu:GNOME"),
              DesktopShortcutSetup::Desktop::gnome);
    EXPECT_FALSE(DesktopShortcutSetup(DesktopShortcutSetup::Desktop::none, programs.runner(), {})
                     .isOffered());
}
