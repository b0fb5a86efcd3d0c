#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace penwick {

// Adds the command `penwick --toggle-helper` on Ctrl+Alt+H to the desktop's own shortcut
// settings, GNOME's or KDE's, once the user has agreed: in a Wayland session only the desktop
// sees the keys typed in Wayland windows. The user's other shortcuts are kept.
class DesktopShortcutSetup {
public:
    enum class Desktop { none, gnome, kde };
    // Runs `program` with `arguments` (never through a shell); its exit code, and what it printed
    // in `output`. -1 when it could not be started.
    using Runner =
        std::function<int(const QString& program, const QStringList& arguments, QString* output)>;

    struct Outcome {
        bool added = false;
        // What happened, in the user's words; how to do it by hand when it failed.
        QString message;
    };

    static inline const QString Command = QStringLiteral("penwick --toggle-helper");
    static inline const QString GnomePath =
        QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/penwick/");
    static inline const QString KdeDesktopFile =
        QStringLiteral("com.vantu.penwick.toggle-helper.desktop");

    // `applications`: the folder KDE reads the command's desktop file from.
    DesktopShortcutSetup(Desktop desktop, Runner runner, QString applications);
    // This session's desktop (from XDG_CURRENT_DESKTOP), running the real programs.
    static DesktopShortcutSetup forThisSession();
    static Desktop desktopOf(const QString& currentDesktop);

    Desktop desktop() const { return m_desktop; }
    bool isOffered() const { return m_desktop != Desktop::none; }
    // The button's text and the question asked before anything is changed.
    QString buttonText() const;
    QString consentQuestion() const;
    Outcome add() const;

    // The GNOME list `current` ("@as []", "['/a/']") with `path` added once.
    static QString withPath(const QString& current, const QString& path);

private:
    Outcome addToGnome() const;
    Outcome addToKde() const;

    Desktop m_desktop;
    Runner m_run;
    QString m_applications;
};

} // namespace penwick
