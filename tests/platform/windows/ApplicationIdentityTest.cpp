#include "platform/windows/ApplicationIdentity.h"
#include "platform/windows/DisplaySession.h"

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
        {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         "wayland",
         DisplaySession::Kind::wayland},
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
    EXPECT_TRUE(wayland.unavailableMessage().contains("QT_QPA_PLATFORM=xcb"));
}

} // namespace
