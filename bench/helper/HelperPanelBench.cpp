// End to end under X (xvfb-run): the helper hotkey (Alt+Space) posted through XTest over an
// xterm (nothing to capture) and over a Qt text field with a word selected, with 10,000
// templates in the library, timed to the panel's window mapped as the X server reports it (a
// MapNotify on the root window) and to its search field holding the keyboard focus. The floor is
// a small Qt program answering the same hotkey with a window and a focused field, timed the same
// way over the same xterm in the same run; rounds of the two take turns. Prints the first
// opening (of a panel built ahead, as the program does once signed in; --cold: built on the key),
// the medians and the ratio over the terminal.

#include "crossapp/CrossApplicationPlatform.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "helper/HelperWickCoordinator.h"
#include "hotkeys/PWHotkeyManager.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/accessibility/AtspiReader.h"
#include "platform/input/KeyInjector.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "platform/windows/X11FrontmostApplication.h"
#include "support/CrossAppTestUtil.h"
#include "support/X11WindowManager.h"
#include "ui/helper/HelperWickPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QWindow>

#include <xcb/xcb.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace penwick;

namespace {

constexpr int kTemplates = 10000;
constexpr int kRounds = 9;

// Map notifications of top-level windows, as the X server sends them to whoever watches the
// root, each stamped on arrival by a thread of its own: the panel lives in this process, and a
// check made between turns of its event loop would count the panel's own work after the map.
class MapWatch {
public:
    MapWatch() : m_connection(xcb_connect(nullptr, nullptr)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_reader = std::thread([this] {
            // Ends when the connection is shut down.
            while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    const std::lock_guard lock(m_mutex);
                    if (!m_mappedAt)
                        m_mappedAt = std::chrono::steady_clock::now();
                }
                free(event);
            }
        });
    }
    ~MapWatch() {
        // Wakes the reader: a shut-down connection ends its wait.
        ::shutdown(xcb_get_file_descriptor(m_connection), SHUT_RDWR);
        m_reader.join();
        xcb_disconnect(m_connection);
    }
    void clear() {
        const std::lock_guard lock(m_mutex);
        m_mappedAt.reset();
    }
    // When a top-level window was first mapped since the last clear().
    std::optional<std::chrono::steady_clock::time_point> mappedAt() {
        const std::lock_guard lock(m_mutex);
        return m_mappedAt;
    }

private:
    xcb_connection_t* m_connection;
    std::mutex m_mutex;
    std::optional<std::chrono::steady_clock::time_point> m_mappedAt;
    std::thread m_reader;
};

// This process's proportional set size, in MB.
double ownPssMB() {
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

struct Opening {
    std::chrono::steady_clock::time_point tapped;
    double mapped = 0;
    double focused = 0;
};

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// Taps the hotkey and waits for a window to be mapped and then for `focused`.
std::optional<Opening> open(KeyInjector& injector, MapWatch& watch,
                            const std::function<bool()>& focused) {
    watch.clear();
    Opening opening;
    opening.tapped = std::chrono::steady_clock::now();
    injector.tap({VirtualKey::Space, InputModifier::Option});
    if (!test::waitUntil([&] { return watch.mappedAt().has_value(); }, 5000))
        return std::nullopt;
    opening.mapped =
        std::chrono::duration<double, std::milli>(*watch.mappedAt() - opening.tapped).count();
    if (!test::waitUntil(focused, 5000))
        return std::nullopt;
    opening.focused = msSince(opening.tapped);
    return opening;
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
    std::unique_ptr<test::WindowManager> windowManager;
    if (!X11FrontmostApplication().hasWindowManager())
        windowManager = std::make_unique<test::WindowManager>();

    QtScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform = CrossApplicationPlatform::create(session, scheduler);
    ExpansionServices services = makeExpansionServices(
        {platform, defaults, scheduler, codec, defaultHtmlConverters(), nullptr});

    ModelContainer container(WorkspaceManager::modelSchema(), ModelConfiguration::inMemory());
    ModelContext& context = container.mainContext();
    auto replies = TemplateCategory::create(QStringLiteral("Replies"), QStringLiteral("34C759"),
                                            QStringLiteral("2EAD4F"), false, 0, std::nullopt);
    context.insert(replies);
    for (int i = 0; i < kTemplates; ++i) {
        TemplateContent content;
        content.body = QStringLiteral("Thanks for reaching out about order %1.").arg(i);
        auto item = Template::create(QStringLiteral("Reply %1").arg(i), content, 0, 0, i, replies,
                                     std::nullopt);
        item->setUsageCount(i % 40);
        context.insert(item);
    }
    context.save();

    FrontmostApplicationSource* windows = platform.frontmost.get();
    QPointer<HelperWickPanel> panel;
    HelperWickCoordinator coordinator(
        {windows,
         QCoreApplication::applicationPid(),
         scheduler,
         defaults,
         notifications,
         [&](HelperWickViewModel& vm, const HelperWickCoordinator::PanelCallbacks& calls) {
             panel = new HelperWickPanel(vm, calls,
                                         {scheduler, Log::Category::helperWick,
                                          PWFloatingPanelBase::Focus::takesFocus, windows});
             return HelperWickCoordinator::PanelParts{std::unique_ptr<QObject>(panel.data()),
                                                      &panel->controller()};
         },
         nullptr,
         [] { return true; },
         {},
         {},
         {}},
        services.hotkeyManager.get());
    // Built by the coordinator, as the program's is: ahead of the first opening, or on its key.
    coordinator.makeViewModel = [&] {
        auto built = std::make_unique<HelperWickViewModel>(HelperWickViewModel::Collaborators{
            context, std::nullopt, defaults, scheduler, notifications});
        built->fetchTemplates();
        return built;
    };
    const auto captured = [&] {
        const HelperWickViewModel* model = coordinator.viewModel();
        return model ? model->capturedText() : std::nullopt;
    };
    coordinator.pasteService = services.pasteService.get();
    TextCaptureService* capture = services.textCapture.get();
    coordinator.textCapture = [capture](auto front) { return capture->captureSelectedText(front); };

    test::OtherApplication field(PENWICK_TEXT_FIELD_HELPER, {QStringLiteral("--line")});
    field.ask(QStringLiteral("set Please check invoice 4711 today"));
    test::OtherApplication terminal(QStringLiteral("xterm"),
                                    {QStringLiteral("-T"), QStringLiteral("bench-terminal")}, {},
                                    false);
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                  QStringLiteral("bench-terminal")});
    search.waitForFinished(10000);
    const quint32 terminalWindow = QString::fromUtf8(search.readAll()).trimmed().toUInt();
    test::OtherApplication floor(PENWICK_HOTKEY_WINDOW, {});
    if (!terminalWindow || !floor.isRunning()) {
        std::fprintf(stderr, "the terminal or the floor program did not start\n");
        return 1;
    }

    // As the program does once signed in and idle: the panel is built ahead, unseen. Without
    // --cold the first opening times that panel; with it, one built on the key.
    const bool cold = QCoreApplication::arguments().contains(QStringLiteral("--cold"));
    if (!cold) {
        const double pssBefore = ownPssMB();
        QElapsedTimer building;
        building.start();
        coordinator.prepare();
        if (auto* atspi = dynamic_cast<AtspiReader*>(platform.accessibility.get())) {
            bool done = false;
            spawn([atspi, &done]() -> Task<void> {
                co_await atspi->prepare();
                done = true;
            });
            test::waitUntil([&] { return done; }, 5000);
        }
        std::printf("  built ahead in %.1f ms, PSS +%.1f MB\n",
                    double(building.nsecsElapsed()) / 1e6, ownPssMB() - pssBefore);
    }

    // With the session's accessibility switch on, the text field describes itself on the bus and
    // its selection is known before the copy; off (a stock desktop's default), it is not there
    // to ask. The switch is the user's, kept between sessions: the figures over the field
    // depend on it.
    if (auto* atspi = dynamic_cast<AtspiReader*>(platform.accessibility.get())) {
        std::optional<AccessibilitySwitch> state;
        spawn([atspi, &state]() -> Task<void> {
            Task<AccessibilitySwitch> asking = atspi->accessibilitySwitch();
            state = co_await asking;
        });
        test::waitUntil([&] { return state.has_value(); }, 5000);
        std::printf("  accessibility switch of the session: %s\n",
                    state == AccessibilitySwitch::on    ? "on"
                    : state == AccessibilitySwitch::off ? "off"
                                                        : "no bus");
    }

    MapWatch watch;
    KeyInjector& injector = *platform.injector;
    // The panel's window active with a line edit of it holding the focus: keys typed now are
    // the search's.
    const auto panelFocused = [&] {
        const auto* focus = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return panel && panel->isVisible() && focus && focus->window() == panel->window();
    };
    const auto closePanel = [&] {
        panel->controller().dismissPanel();
        test::waitUntil([&] { return !panel->isVisible(); });
    };
    const auto front = [&](quint32 window, qint64 process) {
        if (!test::bringToFront(*windows, window, process)) {
            std::fprintf(stderr, "a window did not come to the front\n");
            std::exit(1);
        }
    };

    std::vector<double> terminalMapped, terminalFocused, fieldMapped, fieldCaptured, fieldFocused,
        floorMapped;
    std::optional<Opening> first;
    int fieldUnfocused = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Penwick holds the key.
        services.hotkeyManager->start();
        // The grab goes out through the grabber's own connection: let it land before the key.
        test::waitUntil([] { return false; }, 300);
        front(terminalWindow, terminal.processId());
        const auto overTerminal = open(injector, watch, panelFocused);
        if (!overTerminal) {
            std::fprintf(stderr, "round %d: the panel did not open over the terminal\n", round);
            return 1;
        }
        if (round == 0)
            first = overTerminal;
        else {
            terminalMapped.push_back(overTerminal->mapped);
            terminalFocused.push_back(overTerminal->focused);
        }
        closePanel();
        front(quint32(field.windowId()), field.processId());
        field.ask(QStringLiteral("select 13 25"));
        const auto overField = open(injector, watch, [&] {
            return panel && panel->isVisible() &&
                   captured() == std::optional<QString>(u"invoice 4711"_qs);
        });
        if (overField) {
            if (test::waitUntil(panelFocused, 1000))
                fieldFocused.push_back(msSince(overField->tapped));
            else
                ++fieldUnfocused;
        }
        if (!overField) {
            const auto* focus = QApplication::focusWidget();
            std::fprintf(stderr,
                         "round %d: the panel did not open with the selection (shown %d, "
                         "captured %d, focus %s)\n",
                         round, int(panel && panel->isVisible()), int(captured().has_value()),
                         focus ? focus->metaObject()->className() : "none");
            return 1;
        }
        fieldMapped.push_back(overField->mapped);
        fieldCaptured.push_back(overField->focused);
        closePanel();
        services.hotkeyManager->stop();

        // The floor holds it.
        floor.ask(QStringLiteral("grab"));
        front(terminalWindow, terminal.processId());
        const auto plain = open(injector, watch, [] { return true; });
        if (!plain) {
            std::fprintf(stderr, "round %d: the floor's window did not show\n", round);
            return 1;
        }
        floorMapped.push_back(plain->mapped);
        floor.ask(QStringLiteral("hide"));
        floor.ask(QStringLiteral("ungrab"));
    }
    coordinator.stop();

    const double terminalMedian = median(terminalMapped);
    const double floorMedian = median(floorMapped);
    std::printf("helper panel, %d templates, medians of %d rounds (ms)\n", kTemplates, kRounds - 1);
    std::printf("  first opening over a terminal (%s): mapped %.1f, search focused %.1f\n",
                cold ? "built on the key" : "built ahead", first->mapped, first->focused);
    std::printf("  over a terminal:   mapped %.1f, search focused %.1f\n", terminalMedian,
                median(terminalFocused));
    std::printf("  over a text field: mapped %.1f, selection captured %.1f, search focused %.1f; "
                "search field without the focus after 1 s in %d of %d openings\n",
                median(fieldMapped), median(fieldCaptured), median(fieldFocused), fieldUnfocused,
                kRounds);
    std::printf("  floor (Qt window on the same hotkey) over the terminal: mapped %.1f\n",
                floorMedian);
    std::printf("hotkey over a terminal to panel mapped: %.1f ms, floor %.1f ms, ratio %.2fx "
                "(goal: within 2x and 50 ms)\n",
                terminalMedian, floorMedian, floorMedian > 0 ? terminalMedian / floorMedian : 0);
    return 0;
}
