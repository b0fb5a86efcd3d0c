// End to end under X (xvfb-run): a Qt text field runs as a program of its own with a word
// selected and the focus; the helper hotkey (Alt+Space) is posted through XTest, and the time
// until the helper panel is mapped with that word captured in its view model is taken. Prints
// each run's time and the median of 20.

#include "editor/core/RichTextCodec.h"
#include "expansion/CrossApplicationPlatform.h"
#include "expansion/ExpansionAssembly.h"
#include "expansion/PWHotkeyManager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "helper/HelperWickCoordinator.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/input/KeyInjector.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "platform/windows/X11FrontmostApplication.h"
#include "support/CrossAppTestUtil.h"
#include "ui/helper/HelperWickPanel.h"
#include "ui/helper/HelperX11Support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace penwick;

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
    for (int i = 0; i < 40; ++i) {
        TemplateContent content;
        content.body = QStringLiteral("Reply body %1").arg(i);
        context.insert(Template::create(QStringLiteral("Reply %1").arg(i), content, 0, 0, i,
                                        replies, std::nullopt));
    }
    context.save();
    HelperWickViewModel model(HelperWickViewModel::Collaborators{context, std::nullopt, defaults,
                                                                 scheduler, notifications});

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
    coordinator.setViewModel(&model);
    coordinator.pasteService = services.pasteService.get();
    TextCaptureService* capture = services.textCapture.get();
    coordinator.textCapture = [capture] { return capture->captureSelectedText(); };
    services.hotkeyManager->start();

    test::OtherApplication field(PENWICK_TEXT_FIELD_HELPER, {QStringLiteral("--line")});
    field.ask(QStringLiteral("set Please check invoice 4711 today"));

    QList<double> times;
    for (int run = 0; run < 20; ++run) {
        if (!test::bringToFront(*windows, quint32(field.windowId()), field.processId())) {
            std::fprintf(stderr, "run %d: the field did not come to the front\n", run);
            return 1;
        }
        field.ask(QStringLiteral("select 13 25"));
        QElapsedTimer timer;
        timer.start();
        platform.injector->tap({VirtualKey::Space, InputModifier::Option});
        const bool shown = test::waitUntil(
            [&] {
                return panel && panel->windowHandle() && panel->windowHandle()->isExposed() &&
                       model.capturedText() == std::optional<QString>(u"invoice 4711"_qs);
            },
            5000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!shown) {
            std::fprintf(stderr, "run %d: the panel did not show with the selection\n", run);
            return 1;
        }
        times.append(ms);
        std::printf("run %2d: %.1f ms\n", run, ms);
        panel->controller().dismissPanel();
        test::waitUntil([&] { return !panel->isVisible(); });
        test::waitUntil([] { return false; }, 100);
    }
    std::sort(times.begin(), times.end());
    const double median = (times[9] + times[10]) / 2;
    std::printf("hotkey to panel mapped with the captured selection: median %.1f ms over %lld runs "
                "(min %.1f, max %.1f)\n",
                median, static_cast<long long>(times.size()), times.first(), times.last());
    coordinator.stop();
    return 0;
}
