// The Debian package as a user meets it. Unpacked into a root of its own with dpkg-deb (the files
// dpkg would install, without touching this machine), its program starts on the sign-in screen
// and, signed in, edits a template in the web editor page it carries inside. Nothing of the source
// or build tree may be what makes it work.

#include "journey/Journey.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace penwick::test {
namespace {

class PackageJourney : public Journey {
protected:
    PackageJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    static void SetUpTestSuite() {
        s_root = new QTemporaryDir;
        QProcess unpack;
        unpack.setProcessChannelMode(QProcess::ForwardedChannels);
        unpack.start(QStringLiteral("dpkg-deb"),
                     {QStringLiteral("-x"), QStringLiteral(PENWICK_DEB), s_root->path()});
        s_unpacked = unpack.waitForFinished(60000) && unpack.exitStatus() == QProcess::NormalExit &&
                     unpack.exitCode() == 0;
    }
    static void TearDownTestSuite() {
        delete s_root;
        s_root = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(s_unpacked) << "dpkg-deb -x " PENWICK_DEB " failed";
        Journey::SetUp();
        desk().setProgram(program());
    }

    static QString program() { return s_root->filePath(QStringLiteral("usr/bin/penwick")); }
    static QString unpacked(const QString& path) { return s_root->filePath(path); }

private:
    static inline QTemporaryDir* s_root = nullptr;
    static inline bool s_unpacked = false;
};

TEST_F(PackageJourney, PackagedBinaryIsTheProgramAndNamesNoBuildPath) {
    QProcess version;
    version.start(program(), {QStringLiteral("--version")});
    ASSERT_TRUE(version.waitForFinished(10000));
    EXPECT_EQ(version.readAllStandardOutput(), QByteArray("Penwick " PENWICK_VERSION_TEXT "\n"));

    // A path compiled in from the trees works here and nowhere else. QStringLiteral keeps its
    // text in UTF-16, a C string in UTF-8.
    QFile binary(program());
    ASSERT_TRUE(binary.open(QIODevice::ReadOnly));
    const QByteArray bytes = binary.readAll();
    for (const char* tree : {PENWICK_SOURCE_TREE, PENWICK_BUILD_TREE}) {
        const QString path = QString::fromUtf8(tree) + u'/';
        const QByteArray utf16(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
        EXPECT_FALSE(bytes.contains(path.toUtf8())) << tree;
        EXPECT_FALSE(bytes.contains(utf16)) << tree << " (UTF-16)";
    }
}

// What the package says of itself: the channel analytics name ("deb", not a source build's
// "source"), the Apertium pairs into English it recommends, and its menu entry's actions, which
// run the packaged `penwick` from the PATH as a desktop's launcher finds it.
TEST_F(PackageJourney, ThePackageNamesItsChannelRecommendsItsPairsAndItsActionsWork) {
    QProcess control;
    control.start(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), QStringLiteral(PENWICK_DEB),
                                               QStringLiteral("Recommends")});
    ASSERT_TRUE(control.waitForFinished(20000));
    const QString recommends = QString::fromUtf8(control.readAllStandardOutput());
    for (const char* pair : {"apertium-mkd-eng", "apertium-hbs-eng"})
        EXPECT_TRUE(recommends.contains(QLatin1String(pair))) << qPrintable(recommends);

    const QString bin = QFileInfo(program()).absolutePath();
    const QStringList onPath{QStringLiteral("PATH=") + bin + u':' + qEnvironmentVariable("PATH")};
    desk().start(onPath);
    ASSERT_TRUE(desk().signIn(QStringLiteral("pat@example.com")));
    const QString entry =
        unpacked(QStringLiteral("usr/share/applications/com.vantu.penwick.desktop"));
    EXPECT_EQ(desk().runDesktopAction(entry, QStringLiteral("toggle-helper"), onPath), 0);
    EXPECT_TRUE(desk().named(QStringLiteral("Template Quick Paste"), 10000))
        << "the entry's action opened no panel";
    screenshot(QStringLiteral("4-packaged-action-panel"));
    EXPECT_EQ(desk().runDesktopAction(entry, QStringLiteral("toggle-helper"), onPath), 0);
    ASSERT_TRUE(desk().quit());

    QFile events(desk().path(QStringLiteral("data/Penwick/Analytics/events.jsonl")));
    ASSERT_TRUE(events.open(QIODevice::ReadOnly)) << "no analytics file";
    bool launched = false;
    for (const QByteArray& line : events.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QStringLiteral("event_type")).toString() != QStringLiteral("App Launched"))
            continue;
        launched = true;
        EXPECT_EQ(event.value(QStringLiteral("event_properties"))
                      .toObject()
                      .value(QStringLiteral("distribution_channel"))
                      .toString(),
                  QStringLiteral("deb"))
            << line.constData();
    }
    EXPECT_TRUE(launched) << "no App Launched event";
}

TEST_F(PackageJourney, UnpackedProgramStartsOnSignInAndEditsInTheWebEditor) {
    desk().start();
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Continue with Google"), 30000))
        << qPrintable(screen().describe());
    screenshot(QStringLiteral("1-sign-in"));

    ASSERT_TRUE(desk().signIn(QStringLiteral("pat@example.com")));
    screenshot(QStringLiteral("2-library"));

    // The web editor (the default) shows the page embedded in the packaged binary: its text takes
    // keys, and the program hears of them through the page's bridge, in the counts below it.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("New Template")));
    const std::optional<AccessibleNode> bold = screen().find(Button, QStringLiteral("Bold"));
    ASSERT_TRUE(bold) << "not the web editor";
    // Keys reach the page only once it has loaded, which nothing on screen tells: each try types
    // over whatever an earlier one left.
    const QRect page(bold->extents.x(), bold->extents.bottom() + 200, 40, 20);
    EXPECT_TRUE(waitUntil(
        [&] {
            clickAt(page);
            key(QStringLiteral("ctrl+a"));
            type(QStringLiteral("Packaged hello"));
            return screen().find(Label, QStringLiteral("14 chars"), 3000).has_value();
        },
        30000));
    EXPECT_TRUE(screen().find(Label, QStringLiteral("Unsaved changes")));
    screenshot(QStringLiteral("3-web-editor"));
}

} // namespace
} // namespace penwick::test
