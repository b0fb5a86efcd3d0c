#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace penwick {

// What a start of Penwick asks of the running one: the commands a desktop's own shortcuts run
// (`penwick --toggle-helper`) and the links it was given. The same requests arrive as the actions
// of the freedesktop Application interface.
struct LaunchRequest {
    enum class Action { toggleHelper, openHelper, closeHelper, showWindow };

    QList<Action> actions;
    // "penwick:" and https links, in the order given.
    QList<QUrl> urls;

    // Options and links of a command line (without the program's name). Other arguments are
    // ignored.
    static LaunchRequest parse(const QStringList& arguments);
    // The arguments less those that `parse` takes as a request: what a start afresh may be given
    // again without repeating the commands and links of the start before.
    static QStringList withoutRequests(const QStringList& arguments);
    // The command-line option of `action` ("--toggle-helper").
    static QString option(Action action);
    // Its name as an action of the Application interface ("toggle-helper"), and back.
    static QString actionName(Action action);
    static std::optional<Action> actionNamed(const QString& name);

    // Only a helper command: the main window stays where it is.
    bool onlyHelperActions() const;
    bool isEmpty() const { return actions.isEmpty() && urls.isEmpty(); }
    friend bool operator==(const LaunchRequest&, const LaunchRequest&) = default;
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::LaunchRequest)
