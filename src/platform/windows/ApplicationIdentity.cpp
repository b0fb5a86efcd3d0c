#include "platform/windows/ApplicationIdentity.h"

#include <QSet>

namespace penwick {

QString ApplicationIdentity::applicationId() const {
    if (const auto known = KnownApplications::applicationIdFor(*this))
        return *known;
    if (!desktopFileId.isEmpty())
        return desktopFileId;
    return wmClass;
}

namespace KnownApplications {

namespace {

QString folded(const QString& name) {
    return name.trimmed().toCaseFolded();
}

// Desktop-file ids (the reverse-DNS ones of Flatpak and GNOME apps included) end the match on
// their last component too, so "org.gnome.Terminal" and "gnome-terminal" both count.
QStringList namesOf(const ApplicationIdentity& identity) {
    QStringList names{folded(identity.wmClass), folded(identity.wmInstance)};
    QString desktop = folded(identity.desktopFileId);
    if (desktop.endsWith(QLatin1String(".desktop")))
        desktop.chop(8);
    if (!desktop.isEmpty()) {
        names.append(desktop);
        names.append(desktop.section(QLatin1Char('.'), -1));
    }
    names.removeAll(QString());
    return names;
}

const QSet<QString>& terminals() {
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char* name : {"xterm",
                                 "uxterm",
                                 "konsole",
                                 "gnome-terminal",
                                 "gnome-terminal-server",
                                 "org.gnome.terminal",
                                 "kgx",
                                 "org.gnome.console",
                                 "console",
                                 "ptyxis",
                                 "org.gnome.ptyxis",
                                 "xfce4-terminal",
                                 "mate-terminal",
                                 "lxterminal",
                                 "qterminal",
                                 "terminator",
                                 "tilix",
                                 "com.gexperts.tilix",
                                 "alacritty",
                                 "kitty",
                                 "wezterm",
                                 "org.wezfurlong.wezterm",
                                 "foot",
                                 "footclient",
                                 "urxvt",
                                 "rxvt",
                                 "rxvt-unicode",
                                 "st",
                                 "st-256color",
                                 "terminology",
                                 "tilda",
                                 "guake",
                                 "yakuake",
                                 "sakura",
                                 "termite",
                                 "eterm",
                                 "aterm",
                                 "hyper",
                                 "tabby",
                                 "ghostty",
                                 "com.mitchellh.ghostty",
                                 "cool-retro-term",
                                 "deepin-terminal",
                                 "contour",
                                 "blackbox",
                                 "com.raggesilver.blackbox",
                                 "terminal",
                                 "io.elementary.terminal",
                                 "warp"}) {
            set.insert(QString::fromLatin1(name));
        }
        return set;
    }();
    return names;
}

} // namespace

const QList<Entry>& entries() {
    // The product's ids of programs it treats apart (style channels, browsers), with the names
    // their Linux builds give their windows.
    static const QList<Entry> table = {
        {"com.tinyspeck.slackmacgap", {"slack"}, "Slack"},
        {"com.google.Chrome", {"google-chrome"}, "Chrome"},
        {"com.google.Chrome.beta", {"google-chrome-beta"}, "Chrome Beta"},
        {"com.google.Chrome.dev", {"google-chrome-unstable", "google-chrome-dev"}, "Chrome Dev"},
        {"com.microsoft.edgemac", {"microsoft-edge"}, "Edge"},
        {"com.microsoft.edgemac.Beta", {"microsoft-edge-beta"}, "Edge Beta"},
        {"com.brave.Browser", {"brave-browser"}, "Brave"},
        {"com.brave.Browser.beta", {"brave-browser-beta"}, "Brave Beta"},
        {"com.brave.Browser.nightly", {"brave-browser-nightly"}, "Brave Nightly"},
        {"com.vivaldi.Vivaldi", {"vivaldi-stable", "vivaldi"}, "Vivaldi"},
        {"com.operasoftware.Opera", {"opera"}, "Opera"},
        {"org.mozilla.firefox", {"firefox", "firefox-esr", "org.mozilla.firefox"}, "Firefox"},
        {"org.mozilla.firefoxdeveloperedition",
         {"firefox-aurora", "firefoxdeveloperedition", "firefox-developer-edition"},
         "Firefox Developer Edition"},
        {"org.mozilla.nightly", {"firefox-nightly", "firefox-trunk"}, "Firefox Nightly"},
        {"com.vantu.penwick", {"penwick"}, "Penwick"},
    };
    return table;
}

std::optional<QString> applicationIdFor(const ApplicationIdentity& identity) {
    const QStringList names = namesOf(identity);
    for (const Entry& entry : entries()) {
        for (const QString& wmClass : entry.wmClasses) {
            if (names.contains(folded(wmClass)) || names.contains(folded(entry.applicationId))) {
                return entry.applicationId;
            }
        }
    }
    return std::nullopt;
}

QStringList wmClassesFor(const QString& applicationId) {
    for (const Entry& entry : entries()) {
        if (entry.applicationId == applicationId)
            return entry.wmClasses;
    }
    return {};
}

bool isTerminal(const ApplicationIdentity& identity) {
    for (const QString& name : namesOf(identity)) {
        if (terminals().contains(name))
            return true;
    }
    return false;
}

} // namespace KnownApplications

} // namespace penwick
