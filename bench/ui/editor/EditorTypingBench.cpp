// One keystroke in the template editor over a template of 100,000 characters: the key delivered
// to the native editor, the edit reported to the editor's state (dirty, counts, the queued
// automatic save) and the repaint it causes. The goal is under 16 ms a keystroke. Run it on a
// display (xvfb-run -a).

#include "editor/view/WickTextView.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "templates/TemplateStore.h"
#include "ui/editor/NativeTemplatePane.h"
#include "ui/editor/TemplateEditorLayer.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

using namespace penwick;

namespace {

void BM_KeystrokeIn100kTemplate(benchmark::State& state) {
    UserDefaults defaults;
    NotificationCenter notifications;
    QtScheduler scheduler;
    ModelContainer container(WorkspaceManager::modelSchema(), ModelConfiguration::inMemory());
    auto store = std::make_shared<TemplateStore>(container.mainContext(), std::nullopt, defaults,
                                                 notifications);
    auto category = store
                        ->addCategory(QStringLiteral("Long"), QStringLiteral("007AFF"),
                                      QStringLiteral("0062CC"))
                        .record;
    TemplateContent content;
    const QString paragraph =
        QStringLiteral("Thank you for your order; the delivery is scheduled for next week. ");
    while (content.body.size() < 100000) {
        content.body += paragraph;
        if (content.body.size() % 700 < paragraph.size())
            content.body += u'\n';
    }
    auto item = store->addTemplate(category, QStringLiteral("Long"), content).record;
    store->fetchCategories();

    QWidget host;
    host.resize(1000, 700);
    TemplateEditorLayer layer(
        {[store] { return store; }, &scheduler, &SystemClock::instance(), &defaults}, &host);
    host.show();
    layer.openTemplate(item->persistentModelID());
    WickTextView& view = layer.editor()->pane().textView();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(&view, Qt::Key_A);
        QApplication::processEvents();
    }
    layer.editor()->model().state().cancelAutosave();
}
BENCHMARK(BM_KeystrokeIn100kTemplate)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SystemLog::shared().setEchoEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
