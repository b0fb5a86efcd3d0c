#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace penwick {

// Qt ends the process (SIGABRT) when the platform it was asked for cannot be opened, so a start
// that cannot reach its display (none set, one gone or refused) died before it could hand its
// request to the running Penwick or say why it cannot run. The program asks for its display
// platform with "offscreen" behind it, which Qt takes instead; a start that came up on it hands
// over or leaves with a reason, and never runs as the instance.
class DisplayFallback {
public:
    using Environment = std::function<QString(const char*)>;

    // Before the application is made: asks for the platforms `platformsFor` gives, and holds Qt's
    // platform warnings, which would tell of the display that the fallback stands in for.
    DisplayFallback(int argc, char** argv);
    // Once the application is made: whether it came up without its display. Puts
    // QT_QPA_PLATFORM back for the programs this one starts, and passes the held warnings on
    // when the display was reached.
    bool settle();
    // Why a start without its display cannot run, and what to do.
    QString reason() const;

    // The QT_QPA_PLATFORM to make the application with: the display platform chosen (Qt's
    // default "xcb" where nothing chose one), then offscreen. None when the choice is no
    // display's, already has offscreen, is left to Qt in a Wayland session, or is made on the
    // command line ("-platform", which Qt honours as given).
    static std::optional<QByteArray> platformsFor(const Environment& environment, int argc,
                                                  char** argv);
    // The reason for `platforms`, naming the display variable of its first platform.
    static QString reasonFor(const QByteArray& platforms, const Environment& environment);

private:
    std::optional<QByteArray> m_platforms;
    QByteArray m_chosen;
    bool m_wasSet = false;
};

} // namespace penwick
