// Organizations as two people meet them, each with their own Penwick on one embedded backend:
// Ann's organization exists (made with the program's organization service by the stand-in for a
// team's console, since the program has no screen that creates one), Bea receives its invitation
// link, opens it, accepts, and holds the same organization key as Ann; when Bea signs out the key
// leaves her keyring.

#include "journey/Journey.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

namespace penwick::test {
namespace {

class OrganizationsJourney : public Journey {
protected:
    OrganizationsJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    // Runs the console stand-in on `owner`'s desk and returns its answer lines.
    QStringList admin(const Desk& owner, const QStringList& arguments) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), owner.path(QStringLiteral("data")));
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(ORG_ADMIN_TOOL), arguments);
        waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 20000);
        const QString errors = QString::fromUtf8(tool.readAllStandardError());
        if (!errors.isEmpty())
            std::printf("console: %s\n", qPrintable(errors));
        return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    QString answer(const QStringList& lines, const QString& name) {
        for (const QString& line : lines) {
            if (line.startsWith(name + u' '))
                return line.section(u' ', 1);
        }
        return {};
    }

    // The account id the program logged when `desk` signed in.
    static QString signedInUser(const Desk& desk) {
        QFile log(desk.path(QStringLiteral("penwick.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        const QRegularExpression signedIn(QStringLiteral("sign-in succeeded \\{.*userId=([^,}]+)"));
        QString user;
        for (const QString& line : QString::fromUtf8(log.readAll()).split('\n')) {
            const QRegularExpressionMatch match = signedIn.match(line);
            if (match.hasMatch())
                user = match.captured(1);
        }
        return user;
    }
};

TEST_F(OrganizationsJourney, AnInvitationAcceptedSharesTheKeyAndSignOutTakesItAway) {
    Desk& ann = desk();
    Desk& bea = addDesk();
    ann.start();
    ASSERT_TRUE(ann.signIn(QStringLiteral("ann@example.com")));
    const QString annId = signedInUser(ann);
    ASSERT_FALSE(annId.isEmpty());
    ASSERT_TRUE(ann.quit());
    // One embedded database for both: Bea's program opens Ann's. (Each keeps its own sign-in
    // files, which also hold who is signed in on that computer.)
    const QString documents = QStringLiteral("data/Penwick/cloud/documents.sqlite");
    ASSERT_TRUE(QFile::exists(ann.path(documents)));
    ASSERT_TRUE(QDir().mkpath(bea.path(QStringLiteral("data/Penwick/cloud"))));
    ASSERT_TRUE(QFile::link(ann.path(documents), bea.path(documents)));

    const QStringList created =
        admin(ann, {QStringLiteral("create"), QStringLiteral("Acme Writers"),
                    QStringLiteral("acme-writers"), annId, QStringLiteral("ann@example.com"),
                    QStringLiteral("bea@example.com")});
    const QString orgId = answer(created, QStringLiteral("org"));
    const QString link = answer(created, QStringLiteral("link"));
    const QString key = answer(created, QStringLiteral("key"));
    ASSERT_FALSE(orgId.isEmpty()) << qPrintable(created.join('\n'));
    ASSERT_EQ(key.size(), 64);

    // Bea signs in on her own desk, then opens the link: the desktop starts Penwick with it,
    // and that start hands it to her running program.
    QElapsedTimer joining;
    joining.start();
    bea.start();
    ASSERT_TRUE(bea.signIn(QStringLiteral("bea@example.com")));
    const QString beaId = signedInUser(bea);
    ASSERT_FALSE(beaId.isEmpty());
    ASSERT_NE(beaId, annId);
    {
        Penwick opener(bea.home(), {}, {link});
        ASSERT_TRUE(opener.hasQuit(15000)) << "the second start did not hand the link over";
    }
    const std::optional<AccessibleNode> accept =
        bea.screen().find(Button, QStringLiteral("\u2713  Accept Invitation"), 15000);
    ASSERT_TRUE(accept) << "no invitation shows";
    EXPECT_TRUE(bea.named(QStringLiteral("Acme Writers"), 2000) ||
                bea.holdsText(QStringLiteral("Acme Writers"), 2000))
        << "the invitation does not name the organization";
    screenshot(QStringLiteral("1-invitation"));
    clickAt(accept->extents);
    ASSERT_TRUE(bea.screen().waitGone(Button, QStringLiteral("\u2713  Accept Invitation"), 15000));
    pause(1500);
    timing(QStringLiteral("sign-in, open the link and join"), joining);
    screenshot(QStringLiteral("2-joined"));

    // Both members hold the same organization key.
    EXPECT_EQ(answer(admin(ann, {QStringLiteral("key"), orgId, annId}), QStringLiteral("key")),
              key);
    EXPECT_EQ(answer(admin(ann, {QStringLiteral("key"), orgId, beaId}), QStringLiteral("key")),
              key);

    // Bea signs out from the settings: the sign-in screen shows and the organization key leaves
    // her keyring (Ann's stays).
    ASSERT_TRUE(bea.raise());
    ASSERT_TRUE(bea.screen().click(Button, QStringLiteral("Settings")));
    ASSERT_TRUE(bea.screen().click(Button, QStringLiteral("Profile")));
    std::optional<AccessibleNode> signOut;
    ASSERT_TRUE(waitUntil([&] {
        for (const AccessibleNode& node : bea.screen().showing()) {
            if (node.name == QLatin1String("Sign Out") && !node.extents.isEmpty())
                signOut = node;
        }
        return signOut.has_value();
    })) << "no Sign Out in the settings";
    clickAt(signOut->extents);
    ASSERT_TRUE(bea.screen().find(Button, QStringLiteral("Continue with Google"), 15000));
    screenshot(QStringLiteral("3-signed-out"));
    EXPECT_TRUE(waitUntil([&] {
        return answer(admin(ann, {QStringLiteral("key"), orgId, beaId}), QStringLiteral("key")) ==
               QLatin1String("none");
    })) << "the key stayed after signing out";
    EXPECT_EQ(answer(admin(ann, {QStringLiteral("key"), orgId, annId}), QStringLiteral("key")),
              key);
    // A Google account keeps no password for the session, so no password backup of the key was
    // made when Bea joined; the key-recovery screen has nothing to restore from.
    EXPECT_EQ(
        answer(admin(ann, {QStringLiteral("backup"), orgId, beaId}), QStringLiteral("backup")),
        QStringLiteral("no"));
    EXPECT_TRUE(bea.quit());
}

} // namespace
} // namespace penwick::test
