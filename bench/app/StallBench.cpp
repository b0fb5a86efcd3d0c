// The longest the main thread stands still while Penwick takes in big or many inputs, beside the
// floor an idle event loop shows in the same run: a 1 ms heartbeat on the main thread records the
// longest gap between its beats during each scenario.
//
//   paste        20 MB of HTML (bold, links, lists) pasted into the template editor
//   capture      the helper panel's capture of the same 20 MB copied in another program
//   import       a TextExpander export of 20,000 snippets into a library on disk
//   links        10,000 invitation links in one request, as a desktop's Open gives them
//
// Each scenario runs to its end (the paste in, the capture read, the import done, the last link
// opened); rounds take turns between them and the idle floor. Medians and the worst round.
//
//   bench_app_stalls [rounds]   (default 3)
//
// Offscreen: needs no display.

#include "app/AppServices.h"
#include "app/AppShell.h"
#include "app/LaunchRequest.h"
#include "editor/core/RichTextCodec.h"
#include "editor/view/EditorViewAssembly.h"
#include "expansion/ExpansionAssembly.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "logging/Log.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/input/RecordingKeyInjector.h"
#include "platform/log/SystemLog.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "templates/TextExpanderImportService.h"
#include "ui/account/AuthGate.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace penwick;

namespace {

// The longest gap between beats of a 1 ms timer while `run` goes on and until `done`.
qint64 longestStall(const std::function<void()>& run, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    QTimer beat;
    beat.setInterval(1);
    qint64 worstAt = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - last > worst)
            worstAt = last;
        worst = std::max(worst, now - last);
        last = now;
    });
    beat.start();
    QApplication::processEvents();
    last = clock.elapsed();
    run();
    // The turn the scenario began in counts too.
    worst = std::max(worst, clock.elapsed() - last);
    while (!done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // A last beat after the end.
    const qint64 end = clock.elapsed() + 20;
    while (clock.elapsed() < end)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (qEnvironmentVariableIsSet("PENWICK_BENCH_WHEN"))
        std::fprintf(stderr, "  worst gap began %lld ms in, of %lld\n", qlonglong(worstAt),
                     qlonglong(clock.elapsed()));
    return worst;
}

struct Html {
    QString html;
    QString plain;
};

Html twentyMegabytes() {
    Html out;
    for (int n = 0; out.html.size() < 20 * 1024 * 1024; ++n) {
        out.html += QStringLiteral("<p>Paragraph %1 with <b>bold words</b> and <a "
                                   "href=\"https://example.com/%1\">a link</a>.</p><ul><li>first "
                                   "item</li><li>second item</li></ul>")
                        .arg(n);
        out.plain += QStringLiteral("Paragraph %1 with bold words and a link.\n\u2022 first "
                                    "item\n\u2022 second item\n")
                         .arg(n);
    }
    return out;
}

QByteArray exportOf(int snippets) {
    QByteArray entries;
    for (int n = 0; n < snippets; ++n) {
        entries += "<dict><key>abbreviation</key><string>rep" + QByteArray::number(n) +
                   "</string><key>label</key><string>Reply " + QByteArray::number(n) +
                   "</string><key>plainText</key><string>Dear customer,\nthank you for "
                   "writing. Reply " +
                   QByteArray::number(n) + ".</string></dict>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>"
           "groupInfo</key><dict><key>groupName</key><string>Imported</string></dict><key>"
           "snippetsTE2</key><array>" +
           entries + "</array></dict></plist>";
}

qint64 paste(const Html& content) {
    QtScheduler& main = QtScheduler::main();
    EditorViewAssembly editor(
        {main, SystemClock::instance(), std::make_shared<PlatformRichTextCodec>()},
        EditorViewAssembly::Preset::full);
    editor.view().resize(800, 600);
    editor.view().show();
    auto* data = new QMimeData;
    data->setHtml(content.html);
    data->setText(content.plain);
    QApplication::clipboard()->setMimeData(data);
    QApplication::processEvents();
    return longestStall([&] { editor.view().paste(); }, [&] { return !editor.view().isPasting(); });
}

qint64 capture(const Html& content) {
    QtScheduler& main = QtScheduler::main();
    UserDefaults defaults;
    NotificationCenter notifications;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform = CrossApplicationPlatform::inMemory();
    ExpansionServices services =
        makeExpansionServices({platform, defaults, main, codec, defaultHtmlConverters(), nullptr,
                               nullptr, &notifications});
    auto& pasteboard = static_cast<InMemoryPasteboard&>(*platform.pasteboard);
    auto& injector = static_cast<RecordingKeyInjector&>(*platform.injector);
    // The other program answers Ctrl+C with its 20 MB selection.
    PasteboardItem copy;
    copy.setString(content.plain);
    copy.set(PasteboardType::Html, content.html.toUtf8());
    injector.setOnTap([&](const RecordingKeyInjector::Tap& tap) {
        if (tap.chord.virtualKey == VirtualKey::C)
            pasteboard.putFromElsewhere(copy);
    });
    bool finished = false;
    qsizetype length = 0;
    const qint64 stall = longestStall(
        [&] {
            spawn([&]() -> Task<void> {
                auto capturing = services.textCapture->captureSelectedText(std::nullopt);
                const auto captured = co_await capturing;
                length = captured ? captured->plainText.size() : -1;
                finished = true;
            });
        },
        [&] { return finished; });
    if (length <= 0)
        std::fprintf(stderr, "capture read nothing (%lld)\n", qlonglong(length));
    return stall;
}

qint64 import(const QString& path) {
    QtScheduler& main = QtScheduler::main();
    UserDefaults defaults;
    NotificationCenter notifications;
    // A library on disk, as the program's own.
    QTemporaryDir folder;
    ModelContainer container(WorkspaceManager::modelSchema(),
                             ModelConfiguration::file(folder.filePath("penwick.store")));
    TemplatesAssembly assembly(main, defaults, notifications);
    auto store = std::make_shared<TemplateStore>(container.mainContext(), std::nullopt, defaults,
                                                 notifications);
    bool finished = false;
    qint64 imported = 0;
    const qint64 stall = longestStall(
        [&] {
            spawn([&]() -> Task<void> {
                try {
                    auto importing =
                        assembly.makeImportService(store)->importFrom(QUrl::fromLocalFile(path));
                    imported = (co_await importing).imported;
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "import failed: %s\n", error.what());
                }
                finished = true;
            });
        },
        [&] { return finished; });
    if (imported != 20'000)
        std::fprintf(stderr, "imported %lld\n", qlonglong(imported));
    return stall;
}

qint64 links() {
    UserDefaults defaults;
    AppEnvironment environment{defaults, SystemClock::instance(), QtScheduler::main()};
    AppServices services{environment, AppBackends::inMemory(environment)};
    AppShell shell{services};
    LaunchRequest request;
    for (int n = 0; n < 10'000; ++n)
        request.urls.append(
            QUrl(QStringLiteral("penwick://invite?org=o%1&id=i%1&token=t%1").arg(n)));
    const qint64 stall =
        longestStall([&] { shell.perform(request); },
                     [&] {
                         const auto& pending = shell.gate()->model().pendingInvite();
                         return pending.has_value() && pending->orgId == QStringLiteral("o9999");
                     });
    return stall;
}

qint64 idle() {
    QElapsedTimer clock;
    clock.start();
    return longestStall([] {}, [&] { return clock.elapsed() > 1000; });
}

double median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PENWICK_TEST", "1");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QApplication app(argc, argv);
    SystemLog::shared().setEchoEnabled(false);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const Html html = twentyMegabytes();
    const QString exportPath = home.filePath("Many.textexpander");
    {
        QFile file(exportPath);
        file.open(QIODevice::WriteOnly);
        file.write(exportOf(20'000));
    }
    std::map<std::string, std::vector<qint64>> stalls;
    const std::vector<std::pair<std::string, std::function<qint64()>>> scenarios = {
        {"idle floor", idle},
        {"paste 20 MB HTML", [&] { return paste(html); }},
        {"capture 20 MB HTML", [&] { return capture(html); }},
        {"import 20,000 snippets", [&] { return import(exportPath); }},
        {"10,000 links", links},
    };
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [name, run] : scenarios) {
            stalls[name].push_back(run());
            std::fprintf(stderr, "round %d  %-24s %5lld ms\n", round + 1, name.c_str(),
                         qlonglong(stalls[name].back()));
        }
    }
    const double floor = median(stalls["idle floor"]);
    std::printf("%-24s %10s %10s %12s\n", "longest main-thread stall", "median", "worst",
                "vs idle floor");
    for (const auto& [name, run] : scenarios) {
        const auto& values = stalls[name];
        std::printf("%-24s %8.0f ms %7lld ms %10.1fx\n", name.c_str(), median(values),
                    qlonglong(*std::max_element(values.begin(), values.end())),
                    floor > 0 ? median(values) / floor : 0.0);
    }
    return 0;
}
