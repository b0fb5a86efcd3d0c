#pragma once

// The programs the paste matrices paste into, each as a user has it: real, unmodified Debian
// programs started on the cell's own folders, and what each holds read back the way the program
// itself gives it out (a terminal's line, a saved file, the field's own answer, or for the rich
// targets the HTML they copy of their whole text). The clipboard managers beside them, too.

#include "foundation/UserDefaults.h"
#include "hotkeys/PWHotkeyAction.h"
#include "hotkeys/PWHotkeyStore.h"
#include "platform/input/PWKeyCombo.h"
#include "platform/input/VirtualKeys.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardItem.h"
#include "support/CrossAppTestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace penwick::test {

inline QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// `pid` and every process below it, as /proc tells them: a program started through a launcher
// (LibreOffice's oosplash) leaves the real one behind when only the launcher is ended.
inline QList<qint64> processTree(qint64 pid) {
    QList<qint64> tree{pid};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 child = entry.toLongLong(&number);
            if (!number)
                continue;
            // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
            const QString stat = readFile(QStringLiteral("/proc/%1/stat").arg(child));
            const QStringList fields =
                stat.mid(stat.lastIndexOf(u')') + 2).split(u' ', Qt::SkipEmptyParts);
            if (fields.size() > 1 && fields[1].toLongLong() == tree[i] && !tree.contains(child))
                tree.append(child);
        }
    }
    return tree;
}

// The visible window whose WM_CLASS instance is `instance`. xdotool's search gives up at once
// when a window it looks at goes away meanwhile (a clipboard manager's come and go), so it is
// asked again until the time is up.
inline quint32 windowOfClass(const QString& instance, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    quint32 id = 0;
    while (!id && timer.elapsed() < timeoutMs)
        id =
            visibleWindowOfClass(instance, int(std::max<qint64>(500, timeoutMs - timer.elapsed())));
    return id;
}

// The window the window manager has made active, as xdotool reads it; 0 for none.
inline quint32 activeWindow() {
    QProcess active;
    active.start("xdotool", {"getactivewindow"});
    waitUntil([&] { return active.state() == QProcess::NotRunning; });
    return active.readAllStandardOutput().trimmed().toUInt();
}

// `window` activated as a user's click does, and seen active.
inline bool activateAndWait(quint32 window) {
    xdotool({"windowactivate", "--sync", QString::number(window)});
    return waitUntil([&] { return activeWindow() == window; });
}

// Openbox's stock configuration holds Alt+Space: the user has chosen Ctrl+Alt+H for the helper
// panel, kept in the preferences Penwick reads from `preferencesFile`.
inline void chooseCtrlAltHForThePanel(const QString& preferencesFile) {
    QDir().mkpath(QFileInfo(preferencesFile).absolutePath());
    UserDefaults preferences(preferencesFile);
    const PWKeyCombo combo{qint64(VirtualKey::H), PWKeyCombo::Command | PWKeyCombo::Option};
    preferences.setValue(PWHotkeyStore::DefaultsKey,
                         QVariantMap{{PWHotkeyActions::rawValue(PWHotkeyAction::toggleHelperWick),
                                      QString::fromUtf8(combo.toJson())}});
    preferences.flush();
}

// A program started for the cell; ended with everything it started.
class CellProgram {
public:
    CellProgram(const QString& program, const QStringList& arguments,
                const QStringList& environment, bool waitForReady)
        : m_app(std::make_unique<OtherApplication>(program, arguments, environment, waitForReady)) {
    }
    ~CellProgram() {
        const QList<qint64> tree = processTree(m_app->processId());
        for (qsizetype i = 1; i < tree.size(); ++i)
            ::kill(pid_t(tree[i]), SIGTERM);
        m_app.reset();
    }
    OtherApplication& app() { return *m_app; }

private:
    std::unique_ptr<OtherApplication> m_app;
};

inline std::unique_ptr<CellProgram> startProgram(const QString& program,
                                                 const QStringList& arguments,
                                                 const QStringList& environment,
                                                 bool waitForReady) {
    return std::make_unique<CellProgram>(program, arguments, environment, waitForReady);
}

// The program a cell pastes into: its window, what its field holds now, and how to empty it.
class Target {
public:
    virtual ~Target() = default;
    virtual quint32 window() = 0;
    // The text typed and pasted since the field was last emptied.
    virtual QString text() = 0;
    virtual void clear() = 0;
};

// A terminal running a shell loop that appends each line it reads to a file: Return hands the
// line over, so text() ends the line. The loop then clears the screen and shows that line on
// its first row, where a user selects it with the mouse.
class Terminal final : public Target {
public:
    // `oneCommand`: the terminal takes the command to run as one argument (Tilix's -e).
    Terminal(const QString& program, QStringList arguments, const QString& windowClass,
             const QString& folder, const QStringList& environment, bool oneCommand = false)
        : m_out(folder + "/lines.txt"), m_class(windowClass) {
        const QString script = folder + "/loop.sh";
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(QString("while IFS= read -r line; do printf '%s\\n' \"$line\" >> '%1'; "
                           "printf '\\033[H\\033[2J%s\\n' \"$line\"; done\n")
                       .arg(m_out)
                       .toUtf8());
        file.close();
        if (oneCommand)
            arguments << "sh " + script;
        else
            arguments << "sh" << script;
        m_program = startProgram(program, arguments, environment, false);
    }
    // Every line handed over since the terminal started (or the lines were cleared).
    QStringList lines() const { return readFile(m_out).split('\n', Qt::SkipEmptyParts); }
    void clearLines() { QFile(m_out).resize(0); }
    quint32 window() override { return windowOfClass(m_class, 20000); }
    QString text() override {
        const int lines = readFile(m_out).count('\n');
        xdotool({"key", "Return"});
        waitUntil([&] { return readFile(m_out).count('\n') > lines; });
        return readFile(m_out).section('\n', -2, -2);
    }
    void clear() override {}
    // The last line handed over.
    QString lastLine() const { return readFile(m_out).section('\n', -2, -2); }
    // Selects the last line handed over, as a triple click on the first row does.
    void selectLastLine() {
        const QString id = QString::number(window());
        xdotool({"mousemove", "--window", id, "12", "8"});
        xdotool({"click", "--repeat", "3", "--delay", "60", "1"});
    }

private:
    QString m_out;
    QString m_class;
    std::unique_ptr<CellProgram> m_program;
};

// Mousepad on a file of its own: Ctrl+S writes what the field holds.
class Mousepad final : public Target {
public:
    Mousepad(const QString& folder, const QStringList& environment)
        : m_file(folder + "/document.txt") {
        QFile(m_file).open(QIODevice::WriteOnly);
        m_program = startProgram("mousepad", {m_file}, environment, false);
    }
    quint32 window() override { return windowOfClass("mousepad", 20000); }
    QString text() override {
        const QString before = readFile(m_file);
        xdotool({"key", "ctrl+s"});
        // Saved once the file changes; an unchanged field saves the same text.
        waitUntil([&] { return readFile(m_file) != before; }, 3000);
        return readFile(m_file);
    }
    void clear() override {
        xdotool({"key", "ctrl+a", "BackSpace"});
        text();
    }

private:
    QString m_file;
    std::unique_ptr<CellProgram> m_program;
};

// A program that answers "text" and "set" on its standard input: the Qt field and the Tk entry.
class AskedField final : public Target {
public:
    // `windowClass`: the WM_CLASS instance that finds its window, where the program cannot
    // name the window the window manager frames.
    AskedField(const QString& program, const QStringList& arguments, const QStringList& environment,
               const QString& windowClass = {})
        : m_program(startProgram(program, arguments, environment, true)), m_class(windowClass) {}
    quint32 window() override {
        return m_class.isEmpty() ? quint32(m_program->app().windowId())
                                 : windowOfClass(m_class, 20000);
    }
    QString text() override { return m_program->app().ask("text").mid(5); }
    void clear() override { m_program->app().ask("set "); }
    bool set(const QString& text) { return m_program->app().ask("set " + text) == "ok"; }
    bool select(int from, int to) {
        return m_program->app().ask(QString("select %1 %2").arg(from).arg(to)) == "ok";
    }

private:
    std::unique_ptr<CellProgram> m_program;
    QString m_class;
};

// A target that keeps formatting: what it holds is read as the HTML it copies of its whole
// text (Ctrl+A, Ctrl+C), the way another program would receive it. That replaces the
// clipboard, so a cell checks the user's clipboard first.
class RichTarget : public Target {
public:
    explicit RichTarget(Pasteboard& board) : m_board(board) {}
    QString text() override { return copyAll() ? m_board.string().value_or(QString()) : QString(); }
    QString html() {
        return copyAll() ? QString::fromUtf8(m_board.data(PasteboardType::Html).value_or(""))
                         : QString();
    }
    void clear() override { xdotool({"key", "ctrl+a", "BackSpace"}); }
    // What the program says it holds by a way of its own, for a failure's message; empty where
    // it has none.
    virtual QString ownReport() const { return {}; }
    // Whether the program, in front, takes typed keys yet: a word typed into it comes back whole
    // in its copy. A program just started (Writer after its tip) drops the first keys.
    bool takesKeys() {
        return waitUntil(
            [&] {
                xdotool({"type", "--delay", "20", "ready"});
                const bool took = text().contains("ready");
                clear();
                return took;
            },
            30000);
    }

private:
    // On a loaded machine a copy asked for once has come to nothing (Firefox beside CopyQ, just
    // after an expansion's failure): it is asked for again when none came.
    bool copyAll() {
        const qint64 before = m_board.changeCount();
        bool copied = false;
        for (int attempt = 0; attempt < 2 && !copied; ++attempt) {
            xdotool({"key", "ctrl+a", "ctrl+c"});
            copied = waitUntil([&] { return m_board.changeCount() != before; }, 3000);
        }
        xdotool({"key", "ctrl+End"});
        return copied;
    }
    Pasteboard& m_board;
};

// Firefox ESR on a loopback page whose one field is editable (a contenteditable, or with
// `textarea` a textarea), on a profile of its own. The profile only skips the first-run pages
// that would stand in front of the page.
class Firefox final : public RichTarget {
public:
    Firefox(const QString& folder, const QStringList& environment, Pasteboard& board,
            bool textarea = false)
        : RichTarget(board), m_folder(folder) {
        QDir(folder).mkpath("profile");
        QFile prefs(folder + "/profile/user.js");
        prefs.open(QIODevice::WriteOnly);
        prefs.write("user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                    "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                    "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                    "user_pref(\"app.update.enabled\", false);\n");
        prefs.close();
        const quint16 port = freePort();
        m_page = startProgram(
            "python3",
            QStringList{PENWICK_EDITABLE_PAGE, QString::number(port), folder + "/field.html"} +
                (textarea ? QStringList{"textarea"} : QStringList()),
            environment, false);
        QStringList env = environment;
        env << "MOZ_DISABLE_CONTENT_SANDBOX=1";
        m_program = startProgram("firefox-esr",
                                 {"--no-remote", "--new-instance", "--profile", folder + "/profile",
                                  QString("http://127.0.0.1:%1/").arg(port)},
                                 env, false);
    }
    // The page writes its field's HTML to a file at each change.
    QString ownReport() const override { return readFile(m_folder + "/field.html"); }
    quint32 window() override {
        const quint32 id = windowOfClass("Navigator", 40000);
        // The page has loaded once its field is there to type into: its title says so.
        waitUntil([&] { return windowName(id).startsWith("Editable page"); }, 30000);
        return id;
    }

private:
    static quint16 freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }
    static QString windowName(quint32 id) {
        QProcess name;
        name.start("xdotool", {"getwindowname", QString::number(id)});
        waitUntil([&] { return name.state() == QProcess::NotRunning; });
        return QString::fromUtf8(name.readAllStandardOutput()).trimmed();
    }
    QString m_folder;
    std::unique_ptr<CellProgram> m_page;
    std::unique_ptr<CellProgram> m_program;
};

// LibreOffice Writer (GTK 3, accessible) on an empty document of its own; the tip it shows at
// its first start is closed as a user closes it.
class Writer final : public RichTarget {
public:
    Writer(const QString& folder, const QStringList& environment, Pasteboard& board)
        : RichTarget(board) {
        const QString document = folder + "/document.fodt";
        QFile file(document);
        file.open(QIODevice::WriteOnly);
        file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text><text:p/></office:text></office:body>
</office:document>
)");
        file.close();
        QStringList env = environment;
        env << "SAL_USE_VCLPLUGIN=gtk3";
        m_program = startProgram("lowriter", {"--norestore", document}, env, false);
    }

    quint32 window() override {
        const quint32 id = windowOfClass("libreoffice", 60000);
        if (const quint32 tip = windowOfClass("soffice", 15000)) {
            xdotool({"windowactivate", "--sync", QString::number(tip)});
            xdotool({"key", "Escape"});
            waitUntil([&] { return windowOfClass("soffice", 500) == 0; }, 10000);
        }
        return id;
    }

private:
    std::unique_ptr<CellProgram> m_program;
};

// How a target pastes, to take that key away for a forced failure.
inline const KeyChord ctrlV{VirtualKey::V, InputModifier::Command};
inline const KeyChord ctrlShiftV{VirtualKey::V, InputModifier::Command | InputModifier::Shift};
inline const KeyChord shiftInsert{VirtualKey::Help, InputModifier::Shift};

struct TargetRow {
    const char* name;
    std::function<std::unique_ptr<Target>(const QString& folder, const QStringList& env,
                                          Pasteboard& board)>
        make;
    KeyChord pasteKey;
    // Holds formatting: read back as HTML.
    bool rich = false;
};

inline const std::vector<TargetRow>& pasteTargets() {
    static const std::vector<TargetRow> rows = {
        {"xterm",
         [](const QString& folder, const QStringList& env, Pasteboard&) {
             return std::make_unique<Terminal>("xterm", QStringList{"-e"}, "xterm", folder, env);
         },
         shiftInsert},
        {"urxvt",
         [](const QString& folder, const QStringList& env, Pasteboard&) {
             return std::make_unique<Terminal>("urxvt", QStringList{"-e"}, "urxvt", folder, env);
         },
         shiftInsert},
        {"xfce4_terminal",
         [](const QString& folder, const QStringList& env, Pasteboard&) {
             // Its own process, not a window of another one the session may have.
             return std::make_unique<Terminal>("xfce4-terminal",
                                               QStringList{"--disable-server", "-x"},
                                               "xfce4-terminal", folder, env);
         },
         ctrlShiftV},
        {"mousepad",
         [](const QString& folder, const QStringList& env, Pasteboard&) {
             return std::make_unique<Mousepad>(folder, env);
         },
         ctrlV},
        {"qt_field",
         [](const QString&, const QStringList& env, Pasteboard&) {
             return std::make_unique<AskedField>(PENWICK_TEXT_FIELD_HELPER, QStringList{"--line"},
                                                 env);
         },
         ctrlV},
        {"tk_entry",
         [](const QString&, const QStringList& env, Pasteboard&) {
             // Tk names its windows after the script.
             return std::make_unique<AskedField>("wish", QStringList{PENWICK_TK_ENTRY}, env,
                                                 "tk_entry.tcl");
         },
         ctrlV},
        {"writer",
         [](const QString& folder, const QStringList& env, Pasteboard& board) {
             return std::make_unique<Writer>(folder, env, board);
         },
         ctrlV, true},
        {"firefox",
         [](const QString& folder, const QStringList& env, Pasteboard& board) {
             return std::make_unique<Firefox>(folder, env, board);
         },
         ctrlV, true},
        {"firefox_textarea",
         [](const QString& folder, const QStringList& env, Pasteboard& board) {
             return std::make_unique<Firefox>(folder, env, board, true);
         },
         ctrlV},
    };
    return rows;
}

inline const TargetRow* pasteTarget(const QString& name) {
    for (const TargetRow& row : pasteTargets())
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

struct ManagerRow {
    const char* name;
    QStringList command; // empty: no manager
};

inline const std::vector<ManagerRow>& clipboardManagers() {
    static const std::vector<ManagerRow> rows = {
        {"none", {}},
        {"copyq", {"copyq"}},
        {"clipman", {"xfce4-clipman"}},
    };
    return rows;
}

// One cell of a matrix: a target beside a manager.
struct PasteCell {
    const TargetRow* target;
    const ManagerRow* manager;
    // As ctest names the cell.
    std::string name() const { return std::string(target->name) + "_" + manager->name; }
};

// Each of `targets` (every target when none is named) beside each manager.
inline std::vector<PasteCell> pasteCells(const QStringList& targets = {}) {
    std::vector<PasteCell> out;
    for (const TargetRow& target : pasteTargets())
        if (targets.isEmpty() || targets.contains(QLatin1String(target.name)))
            for (const ManagerRow& manager : clipboardManagers())
                out.push_back({&target, &manager});
    return out;
}

// The manager of `row` started on the cell's folders and seen to fetch what `board` puts on the
// clipboard; none for the row without one. `started` is false when it never fetched.
inline std::unique_ptr<CellProgram> startClipboardManager(const ManagerRow& row,
                                                          const QStringList& environment,
                                                          Pasteboard& board, bool& started) {
    started = true;
    if (row.command.isEmpty())
        return nullptr;
    auto manager = startProgram(row.command.first(), row.command.mid(1), environment, false);
    started = waitUntil(
        [&] {
            const qint64 before = board.deliveryCount();
            PasteboardItem probe;
            probe.setString("probe");
            board.write(probe);
            return waitUntil([&] { return board.deliveryCount() > before; }, 1000);
        },
        30000);
    board.clear();
    return manager;
}

} // namespace penwick::test
