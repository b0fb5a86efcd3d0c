#include "platform/windows/ApplicationIdentity.h"

#include <QHash>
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

// Terminal emulators by WM_CLASS or desktop-file name, with their paste key. The xterm family
// binds Shift+Insert to PRIMARY and nothing to Ctrl+Shift+V in its stock configuration.
const QHash<QString, PasteKey>& terminals() {
    static const QHash<QString, PasteKey> names = [] {
        QHash<QString, PasteKey> table;
        for (const char* name : {"xterm", "uxterm", "urxvt", "rxvt", "rxvt-unicode", "urxvtc", "st",
                                 "st-256color", "aterm", "eterm"}) {
            table.insert(QString::fromLatin1(name), PasteKey::shiftInsert);
        }
        for (const char* name : {"konsole",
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
                                 "terminology",
                                 "tilda",
                                 "guake",
                                 "yakuake",
                                 "sakura",
                                 "termite",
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
            table.insert(QString::fromLatin1(name), PasteKey::controlShiftV);
        }
        return table;
    }();
    return names;
}

// Programs known to be Tk by their WM_CLASS, for sessions where the interpreter registry
// cannot be read.
const QSet<QString>& tkNames() {
    static const QSet<QString> names = {QStringLiteral("tk"), QStringLiteral("wish"),
                                        QStringLiteral("tkinter")};
    return names;
}

std::optional<PasteKey> terminalKeyOf(const ApplicationIdentity& identity) {
    for (const QString& name : namesOf(identity)) {
        if (const auto it = terminals().constFind(name); it != terminals().cend())
            return *it;
    }
    return std::nullopt;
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
    return terminalKeyOf(identity).has_value();
}

PasteKey pasteKeyFor(const ApplicationIdentity& identity) {
    return terminalKeyOf(identity).value_or(PasteKey::controlV);
}

bool mayAskBeforePaste(const ApplicationIdentity& identity) {
    const std::optional<PasteKey> key = terminalKeyOf(identity);
    return key && *key != PasteKey::shiftInsert;
}

bool keepsSelectionOnPaste(const ApplicationIdentity& identity) {
    if (identity.isTk)
        return true;
    for (const QString& name : namesOf(identity)) {
        if (tkNames().contains(name))
            return true;
    }
    return false;
}

bool erasesBySelecting(const ApplicationIdentity& identity) {
    static const QSet<QString> gecko = {QStringLiteral("org.mozilla.firefox"),
                                        QStringLiteral("org.mozilla.firefoxdeveloperedition"),
                                        QStringLiteral("org.mozilla.nightly")};
    const std::optional<QString> id = applicationIdFor(identity);
    return id && gecko.contains(*id);
}

QString pasteKeyName(PasteKey key) {
    switch (key) {
    case PasteKey::shiftInsert:
        return QStringLiteral("Shift+Insert");
    case PasteKey::controlShiftV:
        return QStringLiteral("Ctrl+Shift+V");
    case PasteKey::controlV:
        break;
    }
    return QStringLiteral("Ctrl+V");
}

} // namespace KnownApplications

} // namespace penwick
