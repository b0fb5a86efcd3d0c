// What the program tells a Linux user about itself, and what it writes about itself: the local
// Google stand-in accepts the address it proposes; an invitation that cannot be loaded says so
// in the user's words, and one that can counts its members in words that agree; while the
// invitation covers the window, the menu commands that would open a hidden overlay are off;
// "Download Logs…" opens in Downloads and holds the last day across a restart; analytics, crash
// reports and the log speak Linux (the distribution from os-release, no Mac words); and every
// file the program keeps about the user is the user's alone.

#include "journey/Journey.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>

namespace penwick::test {
namespace {

class ShellWordsJourney : public Journey {
protected:
    ShellWordsJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    bool choose(const QString& menu, const QString& entry) {
        return desk().raise() && screen().click(MenuItem, menu) && screen().click(MenuItem, entry);
    }
    bool shows(const QString& words, int timeoutMs = 10000) const {
        return waitUntil(
            [&] {
                for (const AccessibleNode& node : screen().showing()) {
                    if (node.name.contains(words) || node.text.contains(words))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }
    // Every name and text a user can see now, one a line.
    QString everythingShown() const {
        QStringList all;
        for (const AccessibleNode& node : screen().showing())
            all << node.name << node.text;
        return all.join(u'\n');
    }
    QString read(const QString& relative) const {
        QFile file(desk().path(relative));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Opens `link` the way the desktop does: a second start that hands it to the running one.
    void open(const QString& link) {
        Penwick opener(desk().home(), {}, {link});
        ASSERT_TRUE(opener.hasQuit(15000)) << "the second start did not hand the link over";
    }
    // A screen reader reads only what is on screen: nothing under a hidden page says it shows.
    void expectOnlyTheScreenShows(const char* where) const {
        QStringList leaks;
        for (const AccessibleNode& node : screen().showingUnderHidden())
            leaks << node.role + QStringLiteral(" '") + node.name + u'\'';
        EXPECT_TRUE(leaks.isEmpty())
            << where << ": " << qPrintable(leaks.join(QStringLiteral(", ")));
    }
    // Runs the console stand-in on this desk's data and returns its answer lines.
    QStringList admin(const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), desk().path(QStringLiteral("data")));
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(ORG_ADMIN_TOOL), arguments);
        waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 20000);
        return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    static QString answer(const QStringList& lines, const QString& name) {
        for (const QString& line : lines) {
            if (line.startsWith(name + u' '))
                return line.section(u' ', 1);
        }
        return {};
    }
    // The words of a Mac that a Linux user must not meet in what the program says or writes.
    static QStringList macWords() {
        return {QStringLiteral("Cmd+"),
                QStringLiteral("\u2318"),
                QStringLiteral("\u2325"),
                QStringLiteral("CGEvent"),
                QStringLiteral("DMG"),
                QStringLiteral("dmg"),
                QStringLiteral("macOS"),
                QStringLiteral("status=-98"),
                QStringLiteral("Firestore"),
                QStringLiteral("Menubar"),
                QStringLiteral("Event tap"),
                QStringLiteral("bundleId"),
                QStringLiteral("Frontmost application"),
                QStringLiteral("Keychain cleanup")};
    }
};

TEST_F(ShellWordsJourney, WordsAndFilesOfTheShell) {
    ASSERT_TRUE(QDir().mkpath(desk().path(QStringLiteral("home/Downloads"))));

    // The local stand-in for Google's page proposes an address; Continue takes it as it is.
    desk().start();
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Continue with Google"), 30000));
    ASSERT_TRUE(screen().find(Text, QStringLiteral("Email")));
    pause(500);
    screenshot(QStringLiteral("1-proposed-address"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000))
        << "the proposed address was refused";

    // From page to page, the pages left behind are not read out.
    expectOnlyTheScreenShows("the library");
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Styles")));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("New Style")));
    expectOnlyTheScreenShows("the styles");
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Templates")));
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings")));
    expectOnlyTheScreenShows("the library again");
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Settings")));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Tools")));
    pause(500);
    expectOnlyTheScreenShows("the settings' Tools tab");
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("General")));
    pause(500);
    expectOnlyTheScreenShows("the settings' General tab");
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Close")));
    ASSERT_TRUE(desk().quit());

    // An organization of one, its owner on another computer, invites this user.
    const QStringList created =
        admin({QStringLiteral("create"), QStringLiteral("Acme Writers"),
               QStringLiteral("acme-writers"), QStringLiteral("owner-elsewhere"),
               QStringLiteral("owner@example.com"), QStringLiteral("bea@example.com")});
    const QString link = answer(created, QStringLiteral("link"));
    ASSERT_FALSE(link.isEmpty()) << qPrintable(created.join('\n'));

    // A link to an invitation that does not exist: the sheet says what failed, in words a user
    // knows, without the database's.
    desk().start();
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000));
    QString missing = link;
    missing.replace(QStringLiteral("journey-invite"), QStringLiteral("no-such-invite"));
    ASSERT_NE(missing, link);
    open(missing);
    ASSERT_TRUE(shows(QStringLiteral("This invitation could not be found")))
        << qPrintable(everythingShown());
    screenshot(QStringLiteral("2-invitation-not-found"));
    for (const char* word : {"Firestore", "Document not found", "tenants/", "operation failed"})
        EXPECT_FALSE(everythingShown().contains(QLatin1String(word))) << word;
    ASSERT_TRUE(screen().click(Button, QStringLiteral("\u2190  Back to Home")));

    // The real one: one member, said so; while it covers the window, Tools ▸ Translate… would
    // open an overlay hidden under it, so it is off, and on again once the sheet is gone.
    open(link);
    ASSERT_TRUE(screen().find(Button, QStringLiteral("\u2713  Accept Invitation"), 15000));
    EXPECT_TRUE(shows(QStringLiteral("1 member"))) << qPrintable(everythingShown());
    EXPECT_FALSE(shows(QStringLiteral("1 members"), 500));
    ASSERT_TRUE(desk().raise() && screen().click(MenuItem, QStringLiteral("Tools")));
    const std::optional<AccessibleNode> translate =
        screen().find(MenuItem, QStringLiteral("Translate"));
    ASSERT_TRUE(translate);
    EXPECT_FALSE(translate->enabled) << "Translate… opens an overlay under the invitation";
    screenshot(QStringLiteral("3-invitation-menus-off"));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Decline")));
    ASSERT_TRUE(screen().waitGone(Button, QStringLiteral("\u2713  Accept Invitation")));
    ASSERT_TRUE(desk().raise() && screen().click(MenuItem, QStringLiteral("Tools")));
    const std::optional<AccessibleNode> translateAgain =
        screen().find(MenuItem, QStringLiteral("Translate"));
    ASSERT_TRUE(translateAgain);
    EXPECT_TRUE(translateAgain->enabled);
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(desk().quit());

    // After a restart the user exports the log: the dialog opens in Downloads, and the file holds
    // what the run before the restart wrote.
    desk().start();
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000));
    ASSERT_TRUE(choose(QStringLiteral("Help"), QStringLiteral("Download Logs")));
    ASSERT_TRUE(shows(QStringLiteral("Penwick-Logs.txt")));
    pause(500);
    screenshot(QStringLiteral("4-download-logs"));
    key(QStringLiteral("Return"));
    const QString exported = desk().path(QStringLiteral("home/Downloads/Penwick-Logs.txt"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(exported); }))
        << "the export was not saved in Downloads";
    const QString text = read(QStringLiteral("home/Downloads/Penwick-Logs.txt"));
    EXPECT_EQ(text.count(QStringLiteral("] [app] App launched")), 3)
        << "the export lacks the runs before the restart";
    EXPECT_TRUE(text.contains(QStringLiteral("Invite load error")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nLinux: ") + QSysInfo::prettyProductName()));
    for (const QString& word : macWords())
        EXPECT_FALSE(text.contains(word)) << "the exported log says " << qPrintable(word);
    ASSERT_TRUE(desk().quit());

    // Analytics name the system as os-release does, and how this build was delivered.
    QJsonObject launched;
    QJsonObject identified;
    for (const QString& line :
         read(QStringLiteral("data/Penwick/Analytics/events.jsonl")).split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString type = event.value(QStringLiteral("event_type")).toString();
        if (type == QLatin1String("App Launched"))
            launched = event.value(QStringLiteral("event_properties")).toObject();
        if (type == QLatin1String("$identify")) {
            // Each identify sets some of the properties.
            const QJsonObject set = event.value(QStringLiteral("user_properties"))
                                        .toObject()
                                        .value(QStringLiteral("$set"))
                                        .toObject();
            for (auto it = set.begin(); it != set.end(); ++it)
                identified.insert(it.key(), it.value());
        }
    }
    ASSERT_FALSE(launched.isEmpty());
    EXPECT_EQ(launched.value(QStringLiteral("macos_version")).toString(),
              QSysInfo::prettyProductName());
    EXPECT_EQ(launched.value(QStringLiteral("distribution_channel")).toString(),
              QStringLiteral("source"));
    ASSERT_FALSE(identified.isEmpty());
    EXPECT_EQ(identified.value(QStringLiteral("device_type")).toString(), QStringLiteral("Linux"));
    EXPECT_EQ(identified.value(QStringLiteral("macos_version")).toString(),
              QSysInfo::prettyProductName());

    // The invitation's error line left a report, labelled the same way.
    const QDir reports(desk().path(QStringLiteral("data/Penwick/CrashReports")));
    const QStringList nonFatal =
        reports.entryList({QStringLiteral("nonfatal-*.json")}, QDir::Files);
    ASSERT_FALSE(nonFatal.isEmpty()) << "the error line left no report";
    const QJsonObject keys =
        QJsonDocument::fromJson(
            read(QStringLiteral("data/Penwick/CrashReports/") + nonFatal[0]).toUtf8())
            .object()
            .value(QStringLiteral("custom_keys"))
            .toObject();
    EXPECT_EQ(keys.value(QStringLiteral("macos_version")).toString(),
              QSysInfo::prettyProductName());
    EXPECT_EQ(keys.value(QStringLiteral("distribution")).toString(), QStringLiteral("source"));

    // Every file and folder the program keeps is the user's alone.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    int files = 0;
    for (const char* root : {"data/Penwick", "config/Penwick", "cache/Penwick"}) {
        QDirIterator walk(desk().path(QString::fromLatin1(root)),
                          QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            ++files;
            EXPECT_EQ(QFile::permissions(path) & others, 0)
                << "others may read " << qPrintable(path.mid(desk().home().size()));
        }
    }
    EXPECT_GT(files, 5);
}

} // namespace
} // namespace penwick::test
