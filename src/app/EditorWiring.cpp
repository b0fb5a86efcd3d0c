#include "app/EditorWiring.h"

#include "app/AppServices.h"
#include "app/AppShell.h"
#include "app/MainWindow.h"
#include "logging/Log.h"
#include "model/WorkspaceManager.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorLifecycle.h"
#include "webeditor/view/WebEditorAssembly.h"
#include "webeditor/view/WebEngineLoader.h"

#include <QPointer>

namespace penwick {

namespace {

// How long the web editor's engine outlives the main window.
Duration webEngineReleaseDelay(const QProcessEnvironment& environment) {
    bool ok = false;
    const double value =
        environment.value(QStringLiteral("PENWICK_WEB_ENGINE_RELEASE_SECONDS")).toDouble(&ok);
    return ok && value >= 0 ? seconds(value) : WebEditorLifecycle::DefaultReleaseDelay;
}

} // namespace

EditorShellWiring::EditorShellWiring(AppServices& services)
    : m_services(services),
      m_webEditor(std::make_unique<WebEditorLifecycle>(
          [this] {
              noteEngineFiles();
              return WebEditorAssembly::makeHost(m_services.environment.mainThread,
                                                 WebEngineLoader::module());
          },
          services.environment.mainThread, WebEditorLifecycle::DefaultPrewarmDelay,
          webEngineReleaseDelay(services.environment.processEnvironment),
          [this](std::function<void()> done) {
              noteEngineFiles();
              WebEngineLoader::load(m_services.environment.mainThread, std::move(done));
          })) {}

EditorShellWiring::~EditorShellWiring() = default;

TemplateEditorLayer::Services EditorShellWiring::layerServices() const {
    WorkspaceManager& workspaces = *m_services.workspace.manager;
    const AppEnvironment& environment = m_services.environment;
    return {[&workspaces] { return TemplatesAssembly::currentStore(workspaces); },
            &environment.mainThread,
            &environment.clock,
            &environment.defaults,
            [web = m_webEditor.get()] { return web->host(); },
            [web = QPointer<WebEditorLifecycle>(m_webEditor.get())](bool wanted) {
                if (web)
                    web->setEditorsWanted(wanted);
            }};
}

void EditorShellWiring::followWindow(MainWindow& window) {
    QObject::connect(&window, &MainWindow::visibilityChanged, m_webEditor.get(),
                     &WebEditorLifecycle::setWindowVisible);
    // A released engine's code stays loaded, resident for nothing: its pages go back to the
    // file cache, and come back from there when the engine is made again.
    QObject::connect(m_webEditor.get(), &WebEditorLifecycle::engineIdle, m_webEditor.get(), [this] {
        if (!m_engineFiles)
            return;
        m_services.environment.mainThread.postAfter(
            HeapTrimDelay, [this, web = QPointer<WebEditorLifecycle>(m_webEditor.get())] {
                if (!web || web->currentHost())
                    return;
                const qint64 released = m_engineFiles->release();
                Log::info(Log::Category::editor, QStringLiteral("Web engine's pages let go"),
                          {{QStringLiteral("megabytes"), QString::number(released >> 20)}});
            });
    });
}

void EditorShellWiring::noteEngineFiles() {
    if (!m_engineFiles)
        m_engineFiles.emplace();
}

} // namespace penwick
