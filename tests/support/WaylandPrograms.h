#pragma once

// Programs a user types into in a Wayland test session, each started as the desktop starts it
// (unmodified, with the session's environment) and read back the way the program gives its text
// out: mousepad saves its file, the Qt field answers on its standard input, xterm and foot run a
// shell loop that writes each line it reads to a file.

#include "support/CrossAppTestUtil.h"
#include "support/WaylandSession.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <tuple>

namespace penwick::test {

// A program started in the session: ended, with what it started, when this goes.
class SessionProgram {
public:
    SessionProgram(const WaylandSession& session, const QString& program,
                   const QStringList& arguments, Surface surface, bool answers)
        : m_app(std::make_unique<OtherApplication>(program, arguments,
                                                   session.environmentList(surface), answers)) {}
    virtual ~SessionProgram() {
        if (m_app->isRunning())
            ::kill(pid_t(m_app->processId()), SIGTERM);
    }
    OtherApplication& app() { return *m_app; }

private:
    std::unique_ptr<OtherApplication> m_app;
};

// A program whose text a test reads back, and the app id (or X class) its window has.
class SessionTarget {
public:
    explicit SessionTarget(WaylandSession& session) : m_session(session) {}
    virtual ~SessionTarget() = default;
    virtual QString appId() const = 0;
    // What the field holds now.
    virtual QString text() = 0;
    // Empties the field.
    virtual void clear() = 0;
    virtual bool running() = 0;

    // Waits until the program is in front and takes typed keys: a word typed into it comes back
    // whole. A program just started drops keys for a while after its window has the focus
    // (mousepad until it has loaded its file), as it does for a person who types at once.
    bool takesKeys(int timeoutMs = 30000) {
        if (!m_session.waitForFocus(appId(), timeoutMs))
            return false;
        // Keys pass through the input method on their way, so a word takes a moment to arrive;
        // it is typed again only when none of it came. Then the field is emptied.
        return waitUntil(
                   [&] {
                       m_session.type(QStringLiteral("ready"));
                       const bool took =
                           waitUntil([&] { return text().contains(QLatin1String("ready")); }, 5000);
                       clear();
                       return took;
                   },
                   timeoutMs) &&
               // A program still starting may drop the keys that empty it too.
               waitUntil(
                   [&] {
                       if (text().isEmpty())
                           return true;
                       clear();
                       return text().isEmpty();
                   },
                   10000);
    }

protected:
    WaylandSession& m_session;
};

// Mousepad on a file of its own; Ctrl+S writes what it holds.
class SessionMousepad final : public SessionTarget {
public:
    SessionMousepad(WaylandSession& session, const QString& file, Surface surface)
        : SessionTarget(session), m_file(file) {
        QFile(m_file).open(QIODevice::WriteOnly);
        m_program = std::make_unique<SessionProgram>(session, QStringLiteral("mousepad"),
                                                     QStringList{m_file}, surface, false);
        m_appId =
            surface == Surface::XWayland ? QStringLiteral("Mousepad") : QStringLiteral("mousepad");
    }
    QString appId() const override { return m_appId; }
    bool running() override { return m_program->app().isRunning(); }
    QString text() override {
        // Saved once the file is written anew. Mousepad does not write a document it holds
        // unchanged, so that wait ends sooner.
        const FileStamp before = stamp();
        m_session.key(QStringLiteral("ctrl+s"));
        waitUntil([&] { return stamp() != before; }, 2000);
        return contents();
    }
    void clear() override {
        m_session.key(QStringLiteral("ctrl+a BackSpace"));
        waitUntil([&] { return text().isEmpty(); }, 5000);
    }

private:
    using FileStamp = std::tuple<ino_t, time_t, long>;
    FileStamp stamp() const {
        struct stat status {};
        if (::stat(QFile::encodeName(m_file).constData(), &status) != 0)
            return {};
        return {status.st_ino, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    }
    QString contents() const {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString m_file;
    QString m_appId;
    std::unique_ptr<SessionProgram> m_program;
};

// The tests' Qt field (penwick_text_field_helper), which answers "text" and the other commands
// of TextFieldHelper.cpp.
class SessionQtField final : public SessionTarget {
public:
    SessionQtField(WaylandSession& session, const QString& helper, Surface surface,
                   const QStringList& arguments = {QStringLiteral("--plain")})
        : SessionTarget(session),
          m_program(std::make_unique<SessionProgram>(session, helper, arguments, surface, true)),
          m_appId(QFileInfo(helper).fileName()) {}
    QString appId() const override { return m_appId; }
    bool running() override { return m_program->app().isRunning(); }
    QString text() override { return ask(QStringLiteral("text")).mid(5); }
    void clear() override { ask(QStringLiteral("set ")); }
    QString ask(const QString& command) { return m_program->app().ask(command); }

private:
    std::unique_ptr<SessionProgram> m_program;
    QString m_appId;
};

// A terminal running a shell loop that appends each line it reads to a file of `folder`: Return
// hands the line over, so text() ends the line. `program` runs the loop given after `lead`.
class SessionLineTerminal : public SessionTarget {
public:
    SessionLineTerminal(WaylandSession& session, const QString& folder, const QString& program,
                        const QStringList& lead, Surface surface, const QString& appId,
                        const QString& fileName)
        : SessionTarget(session), m_out(QDir(folder).filePath(fileName)), m_appId(appId) {
        QFile(m_out).open(QIODevice::WriteOnly);
        const QString loop =
            QStringLiteral("while IFS= read -r line; do printf '%s\\n' \"$line\" >> '%1'; done")
                .arg(m_out);
        m_program = std::make_unique<SessionProgram>(
            session, program, lead + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), loop},
            surface, false);
    }
    QString appId() const override { return m_appId; }
    bool running() override { return m_program->app().isRunning(); }
    QString text() override {
        const int lines = lineCount();
        m_session.key(QStringLiteral("Return"));
        waitUntil([&] { return lineCount() > lines; }, 5000);
        return readLines().section('\n', -2, -2);
    }
    // Each line is handed over whole; nothing stays in the field.
    void clear() override {}
    // Every line handed over so far.
    QString lines() const { return readLines(); }

private:
    QString readLines() const {
        QFile file(m_out);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int lineCount() const { return int(readLines().count('\n')); }
    QString m_out;
    QString m_appId;
    std::unique_ptr<SessionProgram> m_program;
};

// xterm under XWayland.
class SessionXterm final : public SessionLineTerminal {
public:
    SessionXterm(WaylandSession& session, const QString& folder)
        : SessionLineTerminal(session, folder, QStringLiteral("xterm"), {QStringLiteral("-e")},
                              Surface::XWayland, QStringLiteral("XTerm"),
                              QStringLiteral("lines.txt")) {}
};

// foot on Wayland, which takes an input method only through text-input-v3.
class SessionFoot final : public SessionLineTerminal {
public:
    SessionFoot(WaylandSession& session, const QString& folder)
        : SessionLineTerminal(session, folder, QStringLiteral("foot"), {}, Surface::Wayland,
                              QStringLiteral("foot"), QStringLiteral("foot.txt")) {}
};

} // namespace penwick::test
