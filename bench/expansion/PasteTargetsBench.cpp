// End to end under X (xvfb-run -s "+extension RECORD"), per family of target programs: the
// space that ends ";sig" posted by XTEST until the template's text is in the target, beside its
// floor, the same text put on the clipboard and the target's own paste key posted by XTEST.
// What lies between the two is the expansion's own cost: seeing the key, erasing the keyword,
// owning the clipboard and waiting for the target's fetch. Beside them, what the target itself
// spends on the keys that take a keyword away: over five typed characters, as many Backspaces as
// ";sig " has characters (or, where Shift+Left selects, a selection of them made in one of
// several ways, one after the space that ends a keyword, as an expansion has it) and its paste key,
// posted at once by XTEST with the text already on the clipboard (no expansion runs); each ratio is
// to the paste floor. Where the bench can read what the target holds, a way (or an expansion) that
// leaves anything beside the template is shown as not exact. Starts openbox when no window manager
// runs. Prints each family's medians of 10 runs; a family whose program is missing is skipped.

#include "crossapp/CrossApplicationPlatform.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "expansion/PasteTargets.h"
#include "expansion/SnippetService.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/input/KeyInjector.h"
#include "platform/log/SystemLog.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "platform/windows/X11FrontmostApplication.h"
#include "support/ScreenReader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace penwick;
using namespace penwick::test;

namespace {

const QString body = QStringLiteral("Kind regards, Ann");

// A target as the bench reads it: whether the template's text is there, read without changing
// what the target holds, and how to empty it.
struct Bench {
    std::vector<std::unique_ptr<CellProgram>> programs;
    std::function<quint32()> window;
    std::function<bool()> present;
    std::function<void()> reset;
    KeyChord pasteKey = ctrlV;
    std::shared_ptr<Target> keep;
    // Read on a thread of its own: a read over AT-SPI blocks for as long as the target takes to
    // answer, and on the main thread it would hold up the expansion being timed.
    bool readAside = false;
    // Whether selecting with Shift+Left is editing there (terminals send it to the program).
    bool selects = true;
    // Whether the target holds the template's text and nothing else; unset: not checked.
    std::function<bool()> exact;
};

// A terminal whose shell hands every byte it receives to a file at once.
Bench terminal(const QString& program, const QStringList& execute, const QString& windowClass,
               const QString& folder, KeyChord pasteKey) {
    Bench bench;
    const QString file = folder + "/" + windowClass + ".bytes";
    QFile(file).open(QIODevice::WriteOnly);
    bench.programs.push_back(startProgram(
        program,
        execute +
            QStringList{"sh", "-c", QString("stty -icanon -echo; exec cat >> '%1'").arg(file)},
        {}, false));
    bench.window = [windowClass] { return windowOfClass(windowClass, 20000); };
    bench.present = [file] { return readFile(file).endsWith(body); };
    bench.reset = [file] { QFile(file).resize(0); };
    bench.pasteKey = pasteKey;
    bench.selects = false;
    return bench;
}

// A program that answers "text" on its standard input.
Bench asked(const QString& program, const QStringList& arguments, const QString& windowClass) {
    Bench bench;
    bench.programs.push_back(startProgram(program, arguments, {}, true));
    OtherApplication* app = &bench.programs.back()->app();
    bench.window = [app, windowClass] {
        return windowClass.isEmpty() ? quint32(app->windowId()) : windowOfClass(windowClass, 20000);
    };
    bench.present = [app] { return app->ask("text").endsWith(body); };
    bench.exact = [app] { return app->ask("text").mid(5) == body; };
    bench.reset = [app] { app->ask("set "); };
    return bench;
}

// The process behind `window`, as the window says.
qint64 windowProcess(quint32 window) {
    QProcess pid;
    pid.start("xdotool", {"getwindowpid", QString::number(window)});
    waitUntil([&] { return pid.state() == QProcess::NotRunning; });
    return pid.readAllStandardOutput().trimmed().toLongLong();
}

// A target program read as a screen reader reads its focused text, or with `anywhere` every
// text it shows (Writer's focus is its document, whose paragraphs hold the text).
Bench accessible(std::shared_ptr<Target> target, bool anywhere = false) {
    Bench bench;
    auto reader = std::make_shared<std::unique_ptr<ScreenReader>>();
    bench.window = [target, reader] {
        const quint32 id = target->window();
        if (id)
            *reader = std::make_unique<ScreenReader>(windowProcess(id));
        return id;
    };
    bench.present = [reader, anywhere] {
        if (!*reader)
            return false;
        if (anywhere) {
            const QList<AccessibleNode> nodes = (*reader)->showing();
            return std::any_of(nodes.begin(), nodes.end(),
                               [](const AccessibleNode& node) { return node.text.contains(body); });
        }
        const auto focused = (*reader)->focused();
        return focused && focused->text.contains(body);
    };
    bench.exact = [reader] {
        if (!*reader)
            return false;
        const QList<AccessibleNode> nodes = (*reader)->showing();
        return std::any_of(nodes.begin(), nodes.end(),
                           [](const AccessibleNode& node) { return node.text.trimmed() == body; });
    };
    bench.reset = [] { xdotool({"key", "ctrl+a", "BackSpace"}); };
    bench.keep = target;
    bench.readAside = true;
    return bench;
}

// Firefox on the editable page, which writes what its field holds to a file at each change.
Bench firefox(const QString& folder, Pasteboard& board) {
    Bench bench;
    auto target = std::make_shared<Firefox>(folder, QStringList(), board);
    const QString file = folder + "/field.html";
    bench.window = [target] { return target->window(); };
    bench.present = [file] { return readFile(file).contains("Kind regards</b>, Ann"); };
    bench.exact = [file] {
        QString text = readFile(file);
        text.remove(QRegularExpression("<[^>]*>"));
        return text.replace("&nbsp;", " ").trimmed() == body;
    };
    bench.reset = [] { xdotool({"key", "ctrl+a", "BackSpace"}); };
    bench.keep = target;
    return bench;
}

// Milliseconds on `timer` until `bench` shows the template's text, within five seconds.
std::optional<double> untilPresent(const Bench& bench, const QElapsedTimer& timer) {
    constexpr qint64 limitMs = 5000;
    if (!bench.readAside) {
        if (!waitUntil(bench.present, int(limitMs)))
            return std::nullopt;
        return double(timer.nsecsElapsed()) / 1e6;
    }
    std::optional<double> at;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (timer.elapsed() < limitMs) {
            if (bench.present()) {
                at = double(timer.nsecsElapsed()) / 1e6;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        done.store(true);
    });
    // The event loop runs meanwhile: the expansion goes on.
    waitUntil([&] { return done.load(); }, int(limitMs) + 1000);
    reader.join();
    return at;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SystemLog::shared().setEchoEnabled(false);
    const DisplaySession session = DisplaySession::current();
    if (!session.allowsCrossApplicationInput()) {
        std::fprintf(stderr, "needs an X display (run under xvfb-run)\n");
        return 1;
    }
    std::unique_ptr<CellProgram> windowManager;
    if (!X11FrontmostApplication().hasWindowManager())
        windowManager = startProgram("openbox", {}, {}, false);
    waitUntil([] { return X11FrontmostApplication().hasWindowManager(); });

    QtScheduler scheduler;
    UserDefaults defaults;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform = CrossApplicationPlatform::create(session, scheduler);
    ExpansionServices services = makeExpansionServices(
        {platform, defaults, scheduler, codec, defaultHtmlConverters(), nullptr});
    SnippetService& snippets = *services.snippetService;
    SnippetMatcher::SnippetEntry entry;
    entry.title = QStringLiteral("Signature");
    entry.body = body;
    entry.richBodyHTML = QStringLiteral("<p><b>Kind regards</b>, Ann</p>");
    snippets.store().matcher.cache.insert(QStringLiteral("sig"), entry);
    snippets.start();
    PasteboardItem floorContent;
    floorContent.setString(body);
    floorContent.set(PasteboardType::Html, "<b>Kind regards</b>, Ann");

    QTemporaryDir folder;
    const QString work = folder.path();
    struct Family {
        const char* name;
        const char* program;
        std::function<Bench()> make;
    };
    const Family families[] = {
        {"xterm family (xterm)", "xterm",
         [&] { return terminal("xterm", {"-e"}, "xterm", work, shiftInsert); }},
        {"VTE (xfce4-terminal)", "xfce4-terminal",
         [&] {
             return terminal("xfce4-terminal", {"--disable-server", "-x"}, "xfce4-terminal", work,
                             ctrlShiftV);
         }},
        {"GTK 3 (mousepad)", "mousepad",
         [&] { return accessible(std::make_shared<Mousepad>(work, QStringList()), true); }},
        {"Qt (line edit)", nullptr,
         [&] { return asked(PENWICK_TEXT_FIELD_HELPER, {"--line"}, {}); }},
        {"Tk (entry)", "wish", [&] { return asked("wish", {PENWICK_TK_ENTRY}, "tk_entry.tcl"); }},
        {"LibreOffice Writer", "lowriter",
         [&] {
             return accessible(std::make_shared<Writer>(work, QStringList(), *platform.pasteboard),
                               true);
         }},
        {"Firefox ESR (editable page)", "firefox-esr",
         [&] { return firefox(work, *platform.pasteboard); }},
    };

    constexpr int runs = 10;
    // Over five typed characters: as many Backspaces, or the five selected for the paste to
    // replace, with Shift held over five Lefts (as the expansion posts them into Firefox), with
    // Shift pressed for each, or with one Ctrl+Shift+Left (a word, which no expansion can use:
    // in a right-to-left field Firefox moves it the other way).
    struct Way {
        const char* name;
        QList<std::pair<KeyChord, int>> keys;
        bool selecting;
        // What is typed before them.
        const char* typed = "abcde";
    };
    const std::vector<Way> ways = {
        {"erase+paste", {{{VirtualKey::Delete, {}}, 5}}, false},
        {"S-Left+paste", {{{VirtualKey::LeftArrow, InputModifier::Shift}, 5}}, true},
        {"S-Left each",
         QList<std::pair<KeyChord, int>>(5, {{VirtualKey::LeftArrow, InputModifier::Shift}, 1}),
         true},
        {"CS-Left+paste",
         {{{VirtualKey::LeftArrow, InputModifier::Command | InputModifier::Shift}, 1}},
         true},
        // The keys an expansion makes Firefox handle: the keyword's last key (its space), then
        // Shift held over five Lefts, then the paste key.
        {"spc+S-Left+paste",
         {{{VirtualKey::Space, {}}, 1}, {{VirtualKey::LeftArrow, InputModifier::Shift}, 5}},
         true,
         "abcd"},
    };
    std::printf("%-30s %12s %12s", "target", "expansion", "paste floor");
    for (const Way& way : ways)
        std::printf(" %14s", way.name);
    std::printf("\n");
    // Families named on the command line ("writer", "tk"…, by a word of their name) or all.
    QStringList only = app.arguments().mid(1);
    for (const Family& family : families) {
        if (!only.isEmpty() && std::none_of(only.begin(), only.end(), [&](const QString& word) {
                return QString(family.name).contains(word, Qt::CaseInsensitive);
            }))
            continue;
        if (family.program && QStandardPaths::findExecutable(family.program).isEmpty()) {
            std::printf("%-30s skipped: %s is not installed\n", family.name, family.program);
            continue;
        }
        Bench bench = family.make();
        const quint32 window = bench.window();
        if (!window || !bringToFront(*platform.frontmost, window)) {
            std::printf("%-30s skipped: its window did not come to the front\n", family.name);
            continue;
        }
        QList<double> expansion, floor;
        std::vector<QList<double>> own(ways.size());
        std::vector<bool> wrong(ways.size());
        int expansionWrong = 0;
        for (int run = 0; run < runs; ++run) {
            bench.reset();
            waitUntil([&] { return !bench.present(); }, 3000);
            xdotool({"type", "--delay", "10", ";sig"});
            if (!waitUntil([&] { return snippets.store().matcher.buffer == u"sig"; })) {
                std::fprintf(stderr, "%s: the keyword was not seen\n", family.name);
                break;
            }
            QElapsedTimer timer;
            timer.start();
            platform.injector->tap({VirtualKey::Space, {}});
            const std::optional<double> arrived = untilPresent(bench, timer);
            waitUntil([&] { return !snippets.expander().isExpanding(); });
            if (arrived)
                expansion << *arrived;
            if (arrived && bench.exact && !bench.exact())
                ++expansionWrong;

            bench.reset();
            waitUntil([&] { return !bench.present(); }, 3000);
            // The xterm family pastes PRIMARY on Shift+Insert.
            platform.pasteboard->write(floorContent);
            platform.pasteboard->writePrimary(floorContent);
            timer.restart();
            platform.injector->tap(bench.pasteKey);
            if (const std::optional<double> landed = untilPresent(bench, timer))
                floor << *landed;

            // The target's own cost of each way to take the keyword away before its paste key.
            for (std::size_t way = 0; way < ways.size(); ++way) {
                if ((!bench.selects && ways[way].selecting) || wrong[way])
                    continue;
                bench.reset();
                waitUntil([&] { return !bench.present(); }, 3000);
                xdotool({"type", "--delay", "10", ways[way].typed});
                // The target has handled the typing, as before the space of a keyword.
                waitUntil([] { return false; }, 100);
                platform.pasteboard->write(floorContent);
                platform.pasteboard->writePrimary(floorContent);
                QList<std::pair<KeyChord, int>> keys = ways[way].keys;
                keys.append({bench.pasteKey, 1});
                timer.restart();
                platform.injector->tapInTurn(keys);
                if (const std::optional<double> landed = untilPresent(bench, timer))
                    own[way] << *landed;
                // A way that leaves more than the template there is no way for that program.
                if (bench.exact && !bench.exact())
                    wrong[way] = true;
            }
        }
        const double ratio = median(floor) > 0 ? median(expansion) / median(floor) : 0;
        std::printf("%-30s %9.1f ms %9.1f ms", family.name, median(expansion), median(floor));
        for (std::size_t way = 0; way < ways.size(); ++way) {
            if (wrong[way])
                std::printf(" %14s", "not exact");
            else if (own[way].isEmpty())
                std::printf(" %14s", "-");
            else
                std::printf(" %11.1f ms", median(own[way]));
        }
        std::printf("   ratio %.2fx (%lld and %lld of %d arrived", ratio,
                    qlonglong(expansion.size()), qlonglong(floor.size()), runs);
        for (std::size_t way = 0; way < ways.size(); ++way) {
            if (!own[way].isEmpty())
                std::printf(", %s %.2fx", ways[way].name, median(own[way]) / median(floor));
        }
        if (expansionWrong)
            std::printf(", %d expansions not exact", expansionWrong);
        std::printf(")\n");
        std::fflush(stdout);
    }
    snippets.stop();
    return 0;
}
