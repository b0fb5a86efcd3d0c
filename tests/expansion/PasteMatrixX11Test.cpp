// The paste matrix: snippet expansion into real, unmodified Debian programs under Xvfb with a
// stock openbox, each once without and once with a real clipboard manager in its stock
// configuration. Per cell: the keyword becomes exactly the template's plain body, the user's
// clipboard (text and image) is back afterwards, and a paste the target never receives (its
// paste key taken by a grab) is reported as a failure with the typed keyword back.
//
// A cell is one row of the target table and one of the manager table, run alone on a display
// of its own (ctest runs cells side by side; CMakeLists.txt names them), so a rich target is
// one more row.
#include "expansion/SnippetTestSupport.h"

#include "foundation/QtScheduler.h"
#include "platform/input/X11KeyGrabber.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "platform/windows/X11FrontmostApplication.h"
#include "support/CrossAppTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace penwick;
using test::OtherApplication;
using test::waitUntil;
using test::xdotool;

namespace {

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A program started for the cell, on the cell's own folders.
std::unique_ptr<OtherApplication> start(const QString& program, const QStringList& arguments,
                                        const QStringList& environment, bool waitForReady) {
    return std::make_unique<OtherApplication>(program, arguments, environment, waitForReady);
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
// line over, so text() ends the line.
class Terminal final : public Target {
public:
    Terminal(const QString& program, QStringList arguments, const QString& windowClass,
             const QString& folder, const QStringList& environment)
        : m_out(folder + "/lines.txt"), m_class(windowClass) {
        const QString loop =
            QString("while IFS= read -r line; do printf '%s\\n' \"$line\" >> '%1'; done")
                .arg(m_out);
        arguments << "sh"
                  << "-c" << loop;
        m_program = start(program, arguments, environment, false);
    }
    quint32 window() override { return test::visibleWindowOfClass(m_class, 20000); }
    QString text() override {
        const int lines = readFile(m_out).count('\n');
        xdotool({"key", "Return"});
        waitUntil([&] { return readFile(m_out).count('\n') > lines; });
        return readFile(m_out).section('\n', -2, -2);
    }
    void clear() override {}

private:
    QString m_out;
    QString m_class;
    std::unique_ptr<OtherApplication> m_program;
};

// Mousepad on a file of its own: Ctrl+S writes what the field holds.
class Mousepad final : public Target {
public:
    Mousepad(const QString& folder, const QStringList& environment)
        : m_file(folder + "/document.txt") {
        QFile(m_file).open(QIODevice::WriteOnly);
        m_program = start("mousepad", {m_file}, environment, false);
    }
    quint32 window() override { return test::visibleWindowOfClass("mousepad", 20000); }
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
    std::unique_ptr<OtherApplication> m_program;
};

// A program that answers "text" and "set" on its standard input: the Qt field and the Tk entry.
class AskedField final : public Target {
public:
    // `windowClass`: the WM_CLASS instance that finds its window, where the program cannot
    // name the window the window manager frames.
    AskedField(const QString& program, const QStringList& arguments, const QStringList& environment,
               const QString& windowClass = {})
        : m_program(start(program, arguments, environment, true)), m_class(windowClass) {}
    quint32 window() override {
        return m_class.isEmpty() ? quint32(m_program->windowId())
                                 : test::visibleWindowOfClass(m_class, 20000);
    }
    QString text() override { return m_program->ask("text").mid(5); }
    void clear() override { m_program->ask("set "); }
    bool set(const QString& text) { return m_program->ask("set " + text) == "ok"; }
    bool select(int from, int to) {
        return m_program->ask(QString("select %1 %2").arg(from).arg(to)) == "ok";
    }

private:
    std::unique_ptr<OtherApplication> m_program;
    QString m_class;
};

struct TargetRow {
    const char* name;
    std::function<std::unique_ptr<Target>(const QString& folder, const QStringList& env)> make;
    // How the target pastes, to take that key away for the forced failure.
    KeyChord pasteKey;
};

const KeyChord ctrlV{VirtualKey::V, InputModifier::Command};
const KeyChord ctrlShiftV{VirtualKey::V, InputModifier::Command | InputModifier::Shift};
const KeyChord shiftInsert{VirtualKey::Help, InputModifier::Shift};

const std::vector<TargetRow>& targets() {
    static const std::vector<TargetRow> rows = {
        {"xterm",
         [](const QString& folder, const QStringList& env) {
             return std::make_unique<Terminal>("xterm", QStringList{"-e"}, "xterm", folder, env);
         },
         shiftInsert},
        {"urxvt",
         [](const QString& folder, const QStringList& env) {
             return std::make_unique<Terminal>("urxvt", QStringList{"-e"}, "urxvt", folder, env);
         },
         shiftInsert},
        {"xfce4_terminal",
         [](const QString& folder, const QStringList& env) {
             // Its own process, not a window of another one the session may have.
             return std::make_unique<Terminal>("xfce4-terminal",
                                               QStringList{"--disable-server", "-x"},
                                               "xfce4-terminal", folder, env);
         },
         ctrlShiftV},
        {"mousepad",
         [](const QString& folder, const QStringList& env) {
             return std::make_unique<Mousepad>(folder, env);
         },
         ctrlV},
        {"qt_field",
         [](const QString&, const QStringList& env) {
             return std::make_unique<AskedField>(PENWICK_TEXT_FIELD_HELPER, QStringList{"--line"},
                                                 env);
         },
         ctrlV},
        {"tk_entry",
         [](const QString&, const QStringList& env) {
             // Tk names its windows after the script.
             return std::make_unique<AskedField>("wish", QStringList{PENWICK_TK_ENTRY}, env,
                                                 "tk_entry.tcl");
         },
         ctrlV},
    };
    return rows;
}

struct ManagerRow {
    const char* name;
    QStringList command; // empty: no manager
};

const std::vector<ManagerRow>& managers() {
    static const std::vector<ManagerRow> rows = {
        {"none", {}},
        {"copyq", {"copyq"}},
        {"clipman", {"xfce4-clipman"}},
    };
    return rows;
}

struct Cell {
    const TargetRow* target;
    const ManagerRow* manager;
};

std::vector<Cell> cells() {
    std::vector<Cell> out;
    for (const TargetRow& target : targets())
        for (const ManagerRow& manager : managers())
            out.push_back({&target, &manager});
    return out;
}

// A desktop of the test's own: folders, openbox, and the expansion services as the program
// builds them, with a template whose keyword is "sig".
class PasteDesk : public ::testing::Test {
protected:
    void startDesk() {
        ASSERT_TRUE(home.isValid());
        // Stock configurations: every program starts on empty folders of the cell's own.
        for (const char* folder : {"config", "data", "cache", "work"})
            QDir(home.path()).mkpath(folder);
        environment = {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.filePath("config"),
                       "XDG_DATA_HOME=" + home.filePath("data"),
                       "XDG_CACHE_HOME=" + home.filePath("cache")};
        windowManager =
            start("openbox", {"--config-file", "/etc/xdg/openbox/rc.xml"}, environment, false);
        ASSERT_TRUE(waitUntil([&] { return X11FrontmostApplication().hasWindowManager(); }))
            << "openbox did not start";

        const DisplaySession session = DisplaySession::current();
        ASSERT_TRUE(session.allowsCrossApplicationInput());
        platform = CrossApplicationPlatform::create(session, scheduler);
        services = std::make_unique<ExpansionServices>(
            makeExpansionServices({platform, defaults, scheduler, codec, defaultHtmlConverters(),
                                   nullptr, nullptr, &notifications}));
        services->pasteService->tellUser = [this](const QString& notice) {
            notices.append(notice);
        };
        container = test::makeContainer();
        ModelContext& context = test::mainContext(*container);
        test::makeTemplate(context, test::makeCategory(context), "Signature", "Kind regards, Ann",
                           "sig", std::nullopt);
        snippets().store().configure(&context, std::nullopt, {});
        snippets().store().matcher.cache["sig"].richBodyHTML = "<p><b>Kind regards</b>, Ann</p>";
        snippets().start();
        ASSERT_TRUE(snippets().isRunning());
    }

    void TearDown() override {
        if (services)
            snippets().stop();
        target.reset();
        manager.reset();
    }

    SnippetService& snippets() { return *services->snippetService; }
    QString body() { return snippets().store().matcher.cache.value("sig").body; }

    bool expansionDone() {
        return waitUntil([&] { return !snippets().expander().isExpanding(); }, 20000);
    }
    void bringToFront(quint32 window) {
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(test::bringToFront(*platform.frontmost, window));
    }

    QTemporaryDir home;
    QStringList environment;
    test::LogCapture log;
    QtScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    PlatformRichTextCodec codec;
    std::unique_ptr<OtherApplication> windowManager;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<OtherApplication> manager;
    std::unique_ptr<Target> target;
    QStringList notices;
};

class PasteMatrix : public PasteDesk, public ::testing::WithParamInterface<Cell> {
protected:
    void SetUp() override {
        startDesk();
        startManager();
        target = GetParam().target->make(home.filePath("work"), environment);
    }

    // Started, and seen to fetch what the program puts on the clipboard.
    void startManager() {
        const ManagerRow& row = *GetParam().manager;
        if (row.command.isEmpty())
            return;
        manager = start(row.command.first(), row.command.mid(1), environment, false);
        Pasteboard& board = *platform.pasteboard;
        const bool fetches = waitUntil(
            [&] {
                const qint64 before = board.deliveryCount();
                PasteboardItem probe;
                probe.setString("probe");
                board.write(probe);
                return waitUntil([&] { return board.deliveryCount() > before; }, 1000);
            },
            30000);
        ASSERT_TRUE(fetches) << row.name << " never fetched the clipboard";
        board.clear();
    }

    void bringTargetToFront() { bringToFront(target->window()); }
};

TEST_P(PasteMatrix, SnippetExpandsAndAFailedPasteIsAFailure) {
    // The user's clipboard: text and an image, copied in another program.
    OtherApplication copier(PENWICK_TEXT_FIELD_HELPER, {"--line"}, environment);
    ASSERT_EQ(copier.ask("copyimage before the snippet"), "ok");
    ASSERT_TRUE(
        waitUntil([&] { return platform.pasteboard->string() == QString("before the snippet"); }));
    bringTargetToFront();
    target->clear();

    ASSERT_EQ(xdotool({"type", "--delay", "40", "x;sig "}), 0);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Snippet expanded successfully"); }, 20000))
        << log.lines().join('\n').toStdString();
    ASSERT_TRUE(expansionDone());
    EXPECT_EQ(target->text(), "x" + body());
    const QString clipboard = copier.ask("clipboard");
    EXPECT_TRUE(clipboard.endsWith("|before the snippet")) << clipboard.toStdString();
    EXPECT_TRUE(clipboard.contains("image/png")) << clipboard.toStdString();
    EXPECT_TRUE(notices.isEmpty());

    // The paste key never reaches the target: a failure, said as one, the keyword kept.
    target->clear();
    X11KeyGrabber thief;
    ASSERT_EQ(thief.grab(GetParam().target->pasteKey), KeyGrabber::GrabResult::grabbed);
    log.clear();
    ASSERT_EQ(xdotool({"type", "--delay", "40", "y;sig "}), 0);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Snippet was not pasted"); }, 20000))
        << log.lines().join('\n').toStdString();
    ASSERT_TRUE(expansionDone());
    thief.ungrab(GetParam().target->pasteKey);
    EXPECT_FALSE(log.contains("Snippet expanded successfully"));
    EXPECT_TRUE(log.contains("Paste target did not fetch the content in time", "helperWick"));
    EXPECT_EQ(notices.size(), 1);
    // The keyword typed back is keys on their way: the target reads them when it gets to them.
    EXPECT_TRUE(waitUntil([&] { return target->text() == "y;sig "; }))
        << target->text().toStdString();
}

// Tk pastes beside its selection: a tool's result meant to replace the selection deletes it
// first while the entry still has it selected, so the result replaces it.
class TkReplace : public PasteDesk {
protected:
    void SetUp() override { startDesk(); }
};

TEST_F(TkReplace, AResultReplacesTheSelectionTkStillHolds) {
    AskedField tk("wish", {PENWICK_TK_ENTRY}, environment, "tk_entry.tcl");
    bringToFront(tk.window());
    const auto front = platform.frontmost->frontmost();
    ASSERT_TRUE(front);
    EXPECT_TRUE(front->isTk) << "known by its interpreter, whatever its WM_CLASS";
    PasteService& paste = *services->pasteService;
    auto pasteResult = [&](bool deleteFirst) {
        const quint64 ticket = paste.beginPaste();
        paste.copyPlainText("the text");
        if (deleteFirst) {
            EXPECT_TRUE(paste.deleteSelectionBeforePaste("teh text"));
        }
        paste.simulatePaste();
        std::optional<bool> landed;
        auto wait = [&]() -> QCoro::Task<void> {
            landed = co_await paste.finishPaste(ticket, AfterPaste::restoreClipboard);
        };
        auto waiting = wait();
        waitUntil([&] { return landed.has_value(); }, 10000);
        return landed.value_or(false);
    };

    // What the bare paste does: the result goes beside the selection.
    ASSERT_TRUE(tk.set("teh text here"));
    ASSERT_TRUE(tk.select(0, 8));
    ASSERT_TRUE(pasteResult(false));
    EXPECT_EQ(tk.text(), "teh textthe text here");

    ASSERT_TRUE(tk.set("teh text here"));
    ASSERT_TRUE(tk.select(0, 8));
    ASSERT_TRUE(pasteResult(true));
    EXPECT_EQ(tk.text(), "the text here");

    // Nothing selected any more: nothing is deleted.
    ASSERT_TRUE(tk.set("teh text here"));
    platform.pasteboard->writePrimary(PasteboardItem());
    const quint64 ticket = paste.beginPaste();
    EXPECT_FALSE(paste.deleteSelectionBeforePaste("teh text"));
    paste.abandonPaste(ticket);
}

INSTANTIATE_TEST_SUITE_P(Cells, PasteMatrix, ::testing::ValuesIn(cells()),
                         [](const ::testing::TestParamInfo<Cell>& info) {
                             return std::string(info.param.target->name) + "_" +
                                    info.param.manager->name;
                         });

} // namespace
