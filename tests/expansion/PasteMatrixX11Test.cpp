// The paste matrix: snippet expansion into real, unmodified Debian programs under Xvfb with a
// stock openbox, each once without and once with a real clipboard manager in its stock
// configuration. Per cell: the keyword becomes exactly the template's plain body (in a rich
// target, LibreOffice Writer or Firefox on an editable page, the template keeps its bold, list
// and link, and its first paragraph continues the line the keyword was typed on), the user's
// clipboard (text and image) is back afterwards, and a paste the target never receives (its
// paste key taken by a grab) is reported as a failure with the typed keyword back.
//
// A cell is one row of the target table and one of the manager table, run alone on a display
// of its own (ctest runs cells side by side; CMakeLists.txt names them), so a rich target is
// one more row.
#include "expansion/SnippetTestSupport.h"

#include "expansion/PasteTargets.h"
#include "foundation/QtScheduler.h"
#include "platform/input/X11KeyGrabber.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "platform/windows/X11FrontmostApplication.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <memory>

using namespace penwick;
using namespace penwick::test;

namespace {

// The signature a rich target receives: bold, a list and a link.
const QString richSignature =
    "<p><b>Kind regards</b>, Ann</p><ul><li><p>first point</p></li><li><p>second "
    "point</p></li></ul><p>See <a href=\"https://example.com/\">the site</a></p>";

// What a rich target holds, as its copied HTML reads.
struct RichContent {
    QStringList paragraphs;
    QStringList bold;
    QStringList listItems;
    QStringList links;
};

RichContent readRich(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    RichContent out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text().replace(QChar(0xa0), u' ').trimmed();
        if (text.isEmpty())
            continue;
        out.paragraphs << text;
        if (block.textList())
            out.listItems << text;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().fontWeight() >= QFont::Bold)
                out.bold << fragment.text();
            if (fragment.charFormat().isAnchor())
                out.links << fragment.charFormat().anchorHref();
        }
    }
    return out;
}

// A plain text as the user reads it: no-break spaces as spaces, no line end after the last line.
QString readable(QString text) {
    text.replace(QChar(0xa0), u' ');
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// A desktop of the test's own: folders, openbox, and the expansion services as the program
// builds them, with a template whose keyword is "sig".
class PasteDesk : public ::testing::Test {
protected:
    // `richBody`: the signature's HTML, as the web editor stores it.
    void startDesk(const QString& richBody = "<p><b>Kind regards</b>, Ann</p>") {
        ASSERT_TRUE(home.isValid());
        // Stock configurations: every program starts on empty folders of the cell's own.
        for (const char* folder : {"config", "data", "cache", "work"})
            QDir(home.path()).mkpath(folder);
        environment = {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.filePath("config"),
                       "XDG_DATA_HOME=" + home.filePath("data"),
                       "XDG_CACHE_HOME=" + home.filePath("cache")};
        windowManager = startProgram("openbox", {"--config-file", "/etc/xdg/openbox/rc.xml"},
                                     environment, false);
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
        snippets().store().matcher.cache["sig"].richBodyHTML = richBody;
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
    std::unique_ptr<CellProgram> windowManager;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<CellProgram> manager;
    std::unique_ptr<Target> target;
    QStringList notices;
};

class PasteMatrix : public PasteDesk, public ::testing::WithParamInterface<PasteCell> {
protected:
    void SetUp() override {
        const TargetRow& row = *GetParam().target;
        startDesk(row.rich ? richSignature : QString("<p><b>Kind regards</b>, Ann</p>"));
        bool fetches = false;
        manager =
            startClipboardManager(*GetParam().manager, environment, *platform.pasteboard, fetches);
        ASSERT_TRUE(fetches) << GetParam().manager->name << " never fetched the clipboard";
        target = row.make(home.filePath("work"), environment, *platform.pasteboard);
        // A program read by copying from it drops the first keys while it starts.
        if (dynamic_cast<RichTarget*>(target.get())) {
            ASSERT_NO_FATAL_FAILURE(bringTargetToFront());
            ASSERT_TRUE(richTarget().takesKeys()) << row.name << " never took typed keys";
        }
    }

    void bringTargetToFront() { bringToFront(target->window()); }
    RichTarget& richTarget() { return static_cast<RichTarget&>(*target); }
};

TEST_P(PasteMatrix, SnippetExpandsAndAFailedPasteIsAFailure) {
    const bool rich = GetParam().target->rich;
    // The user's clipboard: text and an image, copied in another program.
    OtherApplication copier(PENWICK_TEXT_FIELD_HELPER, {"--line"}, environment);
    ASSERT_EQ(copier.ask("copyimage before the snippet"), "ok");
    ASSERT_TRUE(
        waitUntil([&] { return platform.pasteboard->string() == QString("before the snippet"); }));
    bringTargetToFront();
    // A rich target was left empty by its check that it takes keys.
    if (!rich)
        target->clear();

    // A rich target gets the keyword after words on the same line.
    const QString before = rich ? "Thanks " : "x";
    ASSERT_EQ(xdotool({"type", "--delay", "40", before + ";sig "}), 0);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Snippet expanded successfully"); }, 20000))
        << log.lines().join('\n').toStdString();
    ASSERT_TRUE(expansionDone());
    // The clipboard first: a rich target is read by copying from it.
    EXPECT_TRUE(waitUntil([&] { return copier.ask("clipboard").endsWith("|before the snippet"); }))
        << copier.ask("clipboard").toStdString();
    EXPECT_TRUE(copier.ask("clipboard").contains("image/png"));
    if (rich) {
        const QString html = richTarget().html();
        const RichContent held = readRich(html);
        // The text takes the target's own style: none of the editor's font, size or colour
        // (Writer read them from the RTF as sans-serif, 13 pt and #1D1D1F).
        for (const char* foreign : {"sans-serif", "1d1d1f", "13pt", "font-size: 13px"})
            EXPECT_FALSE(html.contains(QLatin1String(foreign), Qt::CaseInsensitive))
                << foreign << " in " << html.toStdString();
        // The first paragraph continues the typed line; bold, the list and the link survive.
        const auto seen = [](const QStringList& list) { return list.join(" | ").toStdString(); };
        EXPECT_EQ(seen(held.paragraphs),
                  "Thanks Kind regards, Ann | first point | second point | See the site");
        EXPECT_EQ(seen(held.bold), "Kind regards");
        EXPECT_EQ(seen(held.listItems), "first point | second point");
        EXPECT_EQ(seen(held.links), "https://example.com/");
    } else {
        EXPECT_EQ(target->text(), "x" + body());
    }
    EXPECT_TRUE(notices.isEmpty());
    // Firefox had the keyword selected for the paste to replace: one undo gives it back.
    if (QString(GetParam().target->name).startsWith("firefox")) {
        ASSERT_EQ(xdotool({"key", "ctrl+z"}), 0);
        QString undone;
        EXPECT_TRUE(waitUntil(
            [&] { return (undone = readable(target->text())) == before + ";sig "; }, 10000))
            << undone.toStdString();
    }

    // The paste key never reaches the target: a failure, said as one, the keyword kept.
    target->clear();
    // Typed into only once it is empty: keys that come while Writer still erases are lost.
    if (rich) {
        ASSERT_TRUE(waitUntil([&] { return readable(target->text()).isEmpty(); }));
    }
    X11KeyGrabber thief;
    ASSERT_EQ(thief.grab(GetParam().target->pasteKey), KeyGrabber::GrabResult::grabbed);
    log.clear();
    // Words before it, so that Writer's autocorrect has no first letter of a sentence to change.
    const QString kept = rich ? "Thanks ;sig " : "y;sig ";
    ASSERT_EQ(xdotool({"type", "--delay", "40", kept}), 0);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Snippet was not pasted"); }, 20000))
        << log.lines().join('\n').toStdString();
    ASSERT_TRUE(expansionDone());
    thief.ungrab(GetParam().target->pasteKey);
    EXPECT_FALSE(log.contains("Snippet expanded successfully"));
    EXPECT_TRUE(log.contains("Paste target did not fetch the content in time", "helperWick"));
    EXPECT_EQ(notices.size(), 1);
    // The keys typed back have passed the server once the expansion is over, but a loaded target
    // may answer a question before it has handled them: read until they are in.
    QString held;
    EXPECT_TRUE(waitUntil([&] { return (held = readable(target->text())) == kept; }, 10000))
        << "copied: \"" << held.toStdString() << "\"; its own report: \""
        << (rich ? richTarget().ownReport().toStdString() : std::string()) << "\"\n"
        << log.lines().join('\n').toStdString();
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

// The stock terminals of Debian's desktops, each unmodified, given a template of several lines
// with a list and a link. Some ask before they take such text: xfce4-terminal with a dialog for
// any text of several lines, Tilix with one for text that runs sudo, rxvt-unicode at its bottom
// line for control characters (a line end is one). The user answers as a user does, with the
// keyboard; the text lands, and only then does the user's clipboard come back. Answered No in a
// dialog, the paste is said to be refused and nothing lands; the text waits on the clipboard.
struct TerminalRow {
    const char* name;
    const char* program;
    QStringList arguments;
    const char* windowClass;
    // The question: none, a window of its own, or a line inside the terminal's.
    enum class Asks { nothing, inDialog, inWindow } asks = Asks::nothing;
    bool oneCommand = false;
};

const std::vector<TerminalRow>& terminalRows() {
    using Asks = TerminalRow::Asks;
    static const std::vector<TerminalRow> rows = {
        {"xterm", "xterm", {"-e"}, "xterm"},
        {"urxvt", "urxvt", {"-e"}, "urxvt", Asks::inWindow},
        {"xfce4_terminal",
         "xfce4-terminal",
         {"--disable-server", "-x"},
         "xfce4-terminal",
         Asks::inDialog},
        {"gnome_terminal", "gnome-terminal", {"--wait", "--"}, "gnome-terminal-server"},
        {"konsole", "konsole", {"-e"}, "konsole"},
        {"tilix", "tilix", {"-e"}, "tilix", Asks::inDialog, true},
        {"terminator", "terminator", {"-x"}, "terminator"},
        {"kitty", "kitty", {}, "kitty"},
        {"alacritty", "alacritty", {"-e"}, "Alacritty"},
    };
    return rows;
}

const QString stepsBody = "Kind regards, Ann\n• first point\n• run sudo apt update\nSee "
                          "https://example.com/";
const QString stepsHtml =
    "<p><b>Kind regards</b>, Ann</p><ul><li><p>first point</p></li><li><p>run sudo apt "
    "update</p></li></ul><p>See <a href=\"https://example.com/\">https://example.com/</a></p>";

class TerminalPaste : public PasteDesk, public ::testing::WithParamInterface<TerminalRow> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startDesk());
        ModelContext& context = test::mainContext(*container);
        test::makeTemplate(context, test::makeCategory(context), "Steps", stepsBody, "steps",
                           std::nullopt);
        snippets().store().rebuildCache();
        snippets().store().matcher.cache["steps"].richBodyHTML = stepsHtml;
        const TerminalRow& row = GetParam();
        terminal = std::make_unique<Terminal>(row.program, row.arguments, row.windowClass,
                                              home.filePath("work"), environment, row.oneCommand);
        window = terminal->window();
        ASSERT_NE(window, 0u) << row.name << " never showed";
        QProcess pid;
        pid.start("xdotool", {"getwindowpid", QString::number(window)});
        waitUntil([&] { return pid.state() == QProcess::NotRunning; });
        windowProcess = pid.readAllStandardOutput().trimmed().toLongLong();
    }

    // A window of the terminal's own other than its main one is in front: its question.
    bool questionShows() {
        return waitUntil(
            [&] {
                const auto front = platform.frontmost->frontmost();
                const quint32 active = activeWindow();
                return front && active && active != window && front->processId == windowProcess;
            },
            10000);
    }
    // The keyword typed at the terminal's prompt, the question answered with `answer`.
    void expand(const QString& answer) {
        bringToFront(window);
        ASSERT_EQ(xdotool({"type", "--delay", "40", ";steps "}), 0);
        if (GetParam().asks == TerminalRow::Asks::inDialog) {
            ASSERT_TRUE(questionShows()) << "no question from " << GetParam().name << "\n"
                                         << log.lines().join('\n').toStdString();
            ASSERT_EQ(xdotool({"key", answer}), 0);
        } else if (GetParam().asks == TerminalRow::Asks::inWindow) {
            // Its question is on its own bottom line, asked once it has the text.
            ASSERT_TRUE(waitUntil([&] { return !snippets().expander().isExpanding(); }, 20000));
            ASSERT_EQ(xdotool({"type", answer == "Return" ? "y" : "n"}), 0);
        }
        ASSERT_TRUE(expansionDone());
    }

    std::unique_ptr<Terminal> terminal;
    quint32 window = 0;
    qint64 windowProcess = 0;
};

TEST_P(TerminalPaste, ATemplateOfSeveralLinesLandsOnceTheTerminalTookItAndTheClipboardComesBack) {
    OtherApplication copier(PENWICK_TEXT_FIELD_HELPER, {"--line"}, environment);
    ASSERT_EQ(copier.ask("copy before the snippet"), "ok");
    ASSERT_TRUE(
        waitUntil([&] { return platform.pasteboard->string() == QString("before the snippet"); }));

    if (GetParam().asks == TerminalRow::Asks::inDialog) {
        // No to the question (first: Tilix asks no more once it was told yes): a paste refused,
        // said as one; nothing lands, and the text waits on the clipboard.
        ASSERT_NO_FATAL_FAILURE(expand("Escape"));
        EXPECT_TRUE(waitUntil([&] {
            return log.contains("Paste refused in the target's confirmation");
        })) << log.lines().join('\n').toStdString();
        EXPECT_FALSE(log.contains("Snippet expanded successfully"));
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices.first().contains("was cancelled: the text is on the clipboard"))
            << notices.first().toStdString();
        EXPECT_TRUE(terminal->lines().isEmpty()) << terminal->lines().join(" | ").toStdString();
        EXPECT_TRUE(copier.ask("clipboard").endsWith("|" + QString(stepsBody).replace('\n', "\\n")))
            << copier.ask("clipboard").toStdString();
        // What the refused paste left at the prompt goes, and the user's clipboard is theirs.
        terminal->text();
        terminal->clearLines();
        notices.clear();
        log.clear();
        ASSERT_EQ(copier.ask("copy before the snippet"), "ok");
        ASSERT_TRUE(waitUntil(
            [&] { return platform.pasteboard->string() == QString("before the snippet"); }));
    }

    ASSERT_NO_FATAL_FAILURE(expand("Return"));
    ASSERT_TRUE(waitUntil([&] { return log.contains("Snippet expanded successfully"); }, 20000))
        << log.lines().join('\n').toStdString();
    // Each line the terminal took is a line its program read; the last waits at the prompt.
    EXPECT_TRUE(waitUntil([&] { return terminal->lines().size() == 3; }))
        << terminal->lines().join(" | ").toStdString();
    EXPECT_EQ(terminal->lines(), stepsBody.split('\n').mid(0, 3));
    EXPECT_EQ(terminal->text(), "See https://example.com/");
    EXPECT_TRUE(waitUntil([&] { return copier.ask("clipboard").endsWith("|before the snippet"); }))
        << copier.ask("clipboard").toStdString();
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPaste, ::testing::ValuesIn(terminalRows()),
                         [](const ::testing::TestParamInfo<TerminalRow>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Cells, PasteMatrix, ::testing::ValuesIn(pasteCells()),
                         [](const ::testing::TestParamInfo<PasteCell>& info) {
                             return info.param.name();
                         });

} // namespace
