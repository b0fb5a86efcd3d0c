#include "platform/windows/ApplicationIdentity.h"
#include "platform/windows/DesktopEntry.h"
#include "platform/windows/DisplaySession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QHash>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

ApplicationIdentity identity(const QString& instance, const QString& wmClass,
                             const QString& desktop = {}) {
    ApplicationIdentity id;
    id.wmInstance = instance;
    id.wmClass = wmClass;
    id.desktopFileId = desktop;
    return id;
}

TEST(KnownApplications, MapsWindowsOntoTheProductsApplicationIds) {
    struct Case {
        ApplicationIdentity window;
        QString applicationId;
    };
    const Case cases[] = {
        {identity("slack", "Slack"), "com.tinyspeck.slackmacgap"},
        {identity("google-chrome", "Google-chrome"), "com.google.Chrome"},
        {identity("Navigator", "firefox"), "org.mozilla.firefox"},
        {identity("Navigator", "firefox-esr"), "org.mozilla.firefox"},
        {identity("brave-browser", "Brave-browser"), "com.brave.Browser"},
        {identity("", "", "org.mozilla.firefox"), "org.mozilla.firefox"},
        // Unknown programs are known by their desktop-file id, else by their class.
        {identity("gedit", "Gedit", "org.gnome.gedit"), "org.gnome.gedit"},
        {identity("libreoffice", "libreoffice-writer"), "libreoffice-writer"},
        {identity("", ""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.wmClass.toStdString());
        EXPECT_EQ(c.window.applicationId(), c.applicationId);
    }
    EXPECT_EQ(KnownApplications::wmClassesFor("com.tinyspeck.slackmacgap"), QStringList{"slack"});
    EXPECT_TRUE(KnownApplications::wmClassesFor("com.apple.Safari").isEmpty());
}

TEST(KnownApplications, RecognisesTerminalsByClassInstanceOrDesktopId) {
    EXPECT_TRUE(KnownApplications::isTerminal(identity("xterm", "XTerm")));
    EXPECT_TRUE(KnownApplications::isTerminal(identity("pwterm", "XTerm")));
    EXPECT_TRUE(KnownApplications::isTerminal(identity("gnome-terminal-server", "Gnome-terminal")));
    EXPECT_TRUE(KnownApplications::isTerminal(identity("konsole", "konsole")));
    EXPECT_TRUE(KnownApplications::isTerminal(identity("Alacritty", "Alacritty")));
    EXPECT_TRUE(KnownApplications::isTerminal(identity("", "", "org.gnome.Terminal.desktop")));
    EXPECT_TRUE(KnownApplications::isTerminal(identity("", "", "org.wezfurlong.wezterm")));
    EXPECT_FALSE(KnownApplications::isTerminal(identity("gedit", "Gedit")));
    EXPECT_FALSE(KnownApplications::isTerminal(identity("slack", "Slack")));
    EXPECT_FALSE(KnownApplications::isTerminal(identity("", "")));
}

TEST(DisplaySession, AllowsCrossApplicationInputOnlyOnX11) {
    struct Case {
        QHash<QString, QString> environment;
        QString platform;
        DisplaySession::Kind kind;
    };
    const Case cases[] = {
        {{{"DISPLAY", ":0"}}, "xcb", DisplaySession::Kind::x11},
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         "xcb",
         DisplaySession::Kind::xwayland},
        {{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}},
         "xcb",
         DisplaySession::Kind::xwayland},
        // Drawn as a Wayland client, Penwick still reaches XWayland's windows.
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         "wayland",
         DisplaySession::Kind::xwayland},
        {{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}},
         "wayland-egl",
         DisplaySession::Kind::xwayland},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, "wayland", DisplaySession::Kind::wayland},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, "offscreen", DisplaySession::Kind::wayland},
        {{{"DISPLAY", ":0"}}, "offscreen", DisplaySession::Kind::none},
        {{}, "xcb", DisplaySession::Kind::none},
    };
    for (const Case& c : cases) {
        const DisplaySession session = DisplaySession::detect(
            [&](const char* name) { return c.environment.value(QString::fromLatin1(name)); },
            c.platform);
        SCOPED_TRACE(session.name().toStdString());
        EXPECT_EQ(session.kind, c.kind);
        const bool on =
            c.kind == DisplaySession::Kind::x11 || c.kind == DisplaySession::Kind::xwayland;
        EXPECT_EQ(session.allowsCrossApplicationInput(), on);
        EXPECT_EQ(session.unavailableMessage().isEmpty(), on);
    }
    DisplaySession wayland{DisplaySession::Kind::wayland};
    EXPECT_TRUE(wayland.unavailableMessage().contains("Wayland"));
    EXPECT_TRUE(wayland.unavailableMessage().contains("input method"));
}

// Penwick asks for X11 in a Wayland session that runs XWayland unless someone chose a platform.
TEST(DisplaySession, AWaylandSessionPrefersXWayland) {
    struct Case {
        QHash<QString, QString> environment;
        std::optional<QByteArray> platform;
    };
    const Case cases[] = {
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, QByteArray("xcb")},
        {{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}, QByteArray("xcb")},
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}},
         std::nullopt},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt}, // no XWayland to ask for
        {{{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.keys().join(',').toStdString());
        EXPECT_EQ(DisplaySession::preferredQtPlatform([&](const char* name) {
                      return c.environment.value(QString::fromLatin1(name));
                  }),
                  c.platform);
    }
}

// The desktop file names the program, found by desktop-file id or by WM_CLASS in any case; the
// known table and WM_CLASS stand in when there is none.
TEST(DesktopEntry, NamesAProgramFromItsDesktopFile) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath("applications"));
    QFile file(home.filePath("applications/penwick-test-writer.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=Test Writer\nExec=true\n"
               "Icon=accessories-text-editor\n");
    file.close();
    // Read once by GLib, at its first use in this process.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_DIRS", home.filePath("none").toUtf8());

    ApplicationIdentity byClass;
    byClass.wmClass = "Penwick-Test-Writer";
    const auto entry = desktopEntryFor(byClass);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "penwick-test-writer");
    EXPECT_EQ(entry->name, "Test Writer");
    EXPECT_EQ(entry->iconName, "accessories-text-editor");
    EXPECT_EQ(displayNameFor(byClass), "Test Writer");

    ApplicationIdentity slack;
    slack.wmClass = "Slack";
    EXPECT_FALSE(desktopEntryFor(slack));
    EXPECT_EQ(displayNameFor(slack), "Slack");
    ApplicationIdentity nameless;
    EXPECT_EQ(displayNameFor(nameless), "unknown");
}

} // namespace
