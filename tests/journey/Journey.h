#pragma once

// What every journey needs to drive the real program as a person does: the program started on
// folders of its own, clicks on what the accessibility tree shows, keys typed into the X server,
// a screenshot for each step and the step times printed at the end.

#include "journey/TrayWatcher.h"
#include "support/ScreenReader.h"
#include "support/X11TestUtil.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace penwick::test {

// A loopback stand-in for the AI service (a Python script taking a port and a log file), on a
// port nobody else holds, up once it answers a connection.
class FakeAIService {
public:
    FakeAIService(const QString& script, const QString& log);
    ~FakeAIService();
    // The program's environment entries that point it at this service.
    QStringList environment() const;

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// The program at `program`, on the folders under `home`; `environment` entries ("NAME=value") are
// added to the session's.
class Penwick {
public:
    Penwick(const QString& home, const QStringList& environment, const QStringList& arguments,
            const QString& program = builtProgram());
    // The build tree's program.
    static QString builtProgram();
    ~Penwick();

    qint64 processId() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // Whether the program ended by itself, cleanly, within `timeoutMs`.
    bool hasQuit(int timeoutMs);
    // Whether the program died from signal `signal` within `timeoutMs`.
    bool diedFrom(int signal, int timeoutMs);

private:
    QProcess m_process;
};

// One person at the desktop, with one program's folders. A journey of two accounts has two.
class Desk {
public:
    // Folders under `home`, which must exist.
    explicit Desk(QString home);

    // The program `start` runs: the build tree's unless a journey runs another copy of it.
    void setProgram(QString program) { m_program = std::move(program); }

    void start(const QStringList& environment = {}, const QStringList& arguments = {});
    // The program started once more on these folders, as a launcher or a desktop's shortcut
    // starts it while it runs, waited for until it leaves: its exit code, or -1 when it was
    // still running after `timeoutMs` (then it is ended). `output` gets what it printed.
    int startAgain(const QStringList& arguments, const QStringList& environment = {},
                   QString* output = nullptr, int timeoutMs = 15000);
    // The desktop entry's action `action` (its "[Desktop Action <action>]" Exec line) run on
    // these folders as a desktop's launcher runs it, until it leaves: its exit code, or -1 when
    // the entry has no such action, its program could not start or it was still running after
    // `timeoutMs`. `environment` entries are added to the session's (PATH, for one).
    int runDesktopAction(const QString& desktopFile, const QString& action,
                         const QStringList& environment = {}, int timeoutMs = 15000);
    void stop() {
        m_reader.reset();
        m_penwick.reset();
    }
    bool running() const { return m_penwick && m_penwick->isRunning(); }
    Penwick& program() { return *m_penwick; }
    const ScreenReader& screen() const { return *m_reader; }
    bool hasScreen() const { return bool(m_reader); }
    QString home() const { return m_home; }
    QString path(const QString& relative) const { return m_home + u'/' + relative; }

    // A preference as the program keeps it, written while it is not running.
    void setPreference(const QString& key, const std::optional<bool>& value);
    void setPreference(const QString& key, const QString& value);

    // Signs in with the local stand-in for Google's page as `email` and waits for the library.
    bool signIn(const QString& email);
    // In the native template editor just opened: a template named `name` whose text `body`
    // types into the editor (false when it could not), under `keyword`, saved. `step` is told
    // "written" before the save, for a screenshot.
    bool writeTemplate(const QString& name, const QString& keyword,
                       const std::function<bool()>& body,
                       const std::function<void(const QString&)>& step = {});
    // The same with "Kind regards, Ann" with Ann in bold, a list of "Replies within a day" and
    // "Weekends off", and "Help centre" linked to https://help.example.com; `step` is also told
    // "link" with the link's pop-up open, which the selection's bubble menu opens, or Ctrl+K.
    enum class LinkBy { bubbleMenu, shortcut };
    bool writeSignature(const QString& name, const QString& keyword,
                        const std::function<void(const QString&)>& step = {},
                        LinkBy linkBy = LinkBy::bubbleMenu);
    // Quits from the application menu and waits for the program to end.
    bool quit();
    // Raises and focuses the program's main window, so that clicks land on it.
    bool raise();
    // The program's main window while it shows; 0 when it does not.
    quint64 mainWindow() const;
    // Closes `window` as a window manager's close button does (WM_DELETE_WINDOW).
    static void closeWindow(quint64 window);

    // The showing element of `role` whose name starts with `name` and whose text holds `text`.
    bool showsText(const QString& role, const QString& name, const QString& text,
                   int timeoutMs = 10000) const;
    // The element of `role` and `name` once it has stopped moving (a panel that slides in reports
    // where it is at each frame), and a click on it there.
    std::optional<AccessibleNode> settled(const QString& role, const QString& name,
                                          int timeoutMs = 10000) const;
    bool clickSettled(const QString& role, const QString& name, int timeoutMs = 10000) const;
    // The first showing element, of any role, whose name starts with `name`; waits for it.
    std::optional<AccessibleNode> named(const QString& name, int timeoutMs = 10000) const;
    bool clickNamed(const QString& name, int timeoutMs = 10000) const;
    // Whether a showing element holds `text`, within `timeoutMs`.
    bool holdsText(const QString& text, int timeoutMs = 10000) const;
    // Whether the element with the keyboard focus is named starting with `name`, within
    // `timeoutMs`: a field that takes the focus a moment after its screen shows would lose keys
    // typed before.
    bool hasFocus(const QString& name, int timeoutMs = 5000) const;
    // The names of the showing elements of `role`, in tree order.
    QStringList names(const QString& role) const;

private:
    // `value` as the program stores it ({"bool": true}); an empty one removes the key.
    void writePreference(const QString& key, const QJsonObject& value);

    QString m_home;
    QString m_program;
    std::unique_ptr<Penwick> m_penwick;
    std::unique_ptr<ScreenReader> m_reader;
};

class Journey : public ::testing::Test {
protected:
    // `output`: the folder for this journey's screenshots, emptied before its first case.
    explicit Journey(QString output) : m_output(std::move(output)) {}

    void SetUp() override;
    void TearDown() override;

    // A second desk on folders of its own, for a journey with two accounts.
    Desk& addDesk();

    // Saves the whole screen as <output>/<name>.png, a small PNG.
    void screenshot(const QString& name) const;
    static void type(const QString& text);
    static void key(const QString& keys);
    static void pause(int milliseconds);
    void timing(const QString& what, const QElapsedTimer& timer);

    Desk& desk() { return *m_desks.front(); }
    const Desk& desk() const { return *m_desks.front(); }
    const ScreenReader& screen() const { return m_desks.front()->screen(); }
    QString output() const { return m_output; }

    TrayWatcher m_tray;

private:
    QString m_output;
    QTemporaryDir m_root;
    std::vector<std::unique_ptr<Desk>> m_desks;
    QStringList m_timings;
};

// How journeys type: with xdotool into the X server unless a journey gives another keyboard (a
// Wayland session's). `type` types a text, `key` presses xdotool's chords ("ctrl+b Return").
struct JourneyKeyboard {
    std::function<void(const QString&)> type;
    std::function<void(const QString&)> key;
};
void setJourneyKeyboard(JourneyKeyboard keyboard);

// For the other programs of a journey: on the X display too, whatever the test process uses.
// The session's assistive technologies are on, as they are for Penwick itself: another program
// describes its caret on the accessibility bus whatever an earlier session left in the settings.
inline QStringList otherProgramEnvironment() {
    return {QStringLiteral("QT_QPA_PLATFORM=xcb"),
            QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")};
}

// Every secret the session's keyring holds for Penwick: each stored value, and each string of a
// value that is a JSON document (the tokens of a saved session).
QStringList keyringSecrets();

inline const QString Button = QStringLiteral("push button");
inline const QString ListItem = QStringLiteral("list item");
inline const QString Text = QStringLiteral("text");
inline const QString Label = QStringLiteral("label");
inline const QString MenuItem = QStringLiteral("menu item");

} // namespace penwick::test
